// What a search puts in a record, and the neighbour table the MAC may come from.

#include <gtest/gtest.h>

#include "DeviceRecordCodec.h"
#include "common/net/NeighbourTable.h"
#include "searchlib/RecordFill.h"

namespace searchlib {
namespace {

// Wraps exactly width bytes of the char array in a span and copies kovra::fieldText's result, so
// the width passed must be the field's own size: 48 for the name and location fields, 16 for
// firmware and model as used below.
std::string text(const char* field, std::size_t width) {
    return std::string(kovra::fieldText(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(field), width)));
}

FoundDevice readDevice() {
    FoundDevice device;
    device.xaddrs = {*parseServiceUrl("http://169.254.1.1/onvif/device_service"),
                     *parseServiceUrl("http://10.0.0.9:8080/onvif/device_service")};
    device.service = device.xaddrs[1];
    device.mac = {2, 0, 0, 0, 0, 9};
    DeviceNetworkInterface eth0;
    eth0.addresses = {{{192, 168, 9, 9}, 24}, {{10, 0, 0, 9}, 20}};
    device.interfaces = std::vector<DeviceNetworkInterface>{eth0};
    // Two gateways and three DNS servers, while the record has room for one gateway and two DNS
    // entries. The test expects the first gateway and the first two servers in listed order.
    device.gateways = std::vector<common::Ipv4>{{10, 0, 0, 1}, {10, 0, 0, 2}};
    device.dns = DnsInformation{false, {{10, 0, 0, 53}, {9, 9, 9, 9}, {1, 1, 1, 1}}};
    // RTSP lists 8554 before 554, and the record is expected to hold 8554: the first port listed.
    device.protocols =
        std::vector<ProtocolSetting>{{"HTTP", true, {8080}}, {"RTSP", true, {8554, 554}}};
    // The firmware text is 19 characters. In the 16-byte field, 15 of them fit before the
    // terminator, which is why "V5.4.0 build 16" is expected. The empty model leaves the hardware
    // scope to fill it.
    device.information = DeviceInformation{"Acme", "", "V5.4.0 build 160613", "", ""};
    // The name heard in discovery ("Probe") and the read scope "Fixed" are both expected to lose
    // to the long name scope marked true in device.scopes.
    device.discoveryScopes = {{"onvif://www.onvif.org/name/Probe", false},
                              {"onvif://www.onvif.org/hardware/HW-1", false}};
    // 16 three-byte letters: 48 bytes, one more than the field holds.
    std::string longName;
    for (int i = 0; i < 16; ++i) longName += "\xE5\xA4\xA7";
    device.scopes = std::vector<Scope>{{"onvif://www.onvif.org/name/Fixed", false},
                                       {nameScope(longName), true},
                                       {"onvif://www.onvif.org/location/Hall", true}};
    return device;
}

TEST(Record, FieldsComeFromTheAnsweringAddressAndItsInterface) {
    const DeviceRecord record = toRecord(readDevice());
    // Decodes the C record back into typed fields, so each value can be compared as an address,
    // port or MAC rather than as raw bytes.
    const kovra::RecordFields fields = kovra::fromC(record);
    EXPECT_EQ(fields.ip, (common::Ipv4{10, 0, 0, 9}));
    EXPECT_EQ(fields.httpPort, 8080);
    EXPECT_EQ(fields.subnetMask, (common::Ipv4{255, 255, 240, 0}));  // the /20 on 10.0.0.9
    EXPECT_EQ(fields.gateway, (common::Ipv4{10, 0, 0, 1}));
    EXPECT_EQ(fields.dns1, (common::Ipv4{10, 0, 0, 53}));
    EXPECT_EQ(fields.dns2, (common::Ipv4{9, 9, 9, 9}));
    EXPECT_EQ(fields.rtspPort, 8554);
    EXPECT_EQ(fields.mac, (common::Mac{2, 0, 0, 0, 0, 9}));
    // Cut to whole characters: 15 of them (45 bytes) fit before the terminator.
    EXPECT_EQ(text(record.deviceName, 48).size(), 45u);
    EXPECT_EQ(text(record.deviceLocation, 48), "Hall");
    EXPECT_EQ(text(record.firmwareVersion, 16), "V5.4.0 build 16");
    EXPECT_EQ(text(record.model, 16), "HW-1");  // no model read: the hardware scope
}

// Only the XAddr and the discovery scopes are set. The port is expected to default to 80, since
// the URL names none, and the unread MAC, mask and RTSP port stay zero. The name is expected
// percent-decoded: "Door%201" gives "Door 1".
TEST(Record, DiscoveryAloneGivesWhatTheScopesSay) {
    FoundDevice device;
    device.xaddrs = {*parseServiceUrl("http://10.0.0.7/onvif/device_service")};
    device.discoveryScopes = {{"onvif://www.onvif.org/name/Door%201", false},
                              {"onvif://www.onvif.org/hardware/HW-2", false}};
    const DeviceRecord record = toRecord(device);
    const kovra::RecordFields fields = kovra::fromC(record);
    EXPECT_EQ(fields.ip, (common::Ipv4{10, 0, 0, 7}));
    EXPECT_EQ(fields.httpPort, 80);
    EXPECT_EQ(fields.mac, common::Mac{});
    EXPECT_EQ(fields.subnetMask, common::Ipv4{});
    EXPECT_EQ(fields.rtspPort, 0);
    EXPECT_EQ(text(record.deviceName, 48), "Door 1");
    EXPECT_EQ(text(record.model, 16), "HW-2");
}

TEST(NeighbourTable, OnlyCompleteEntriesOfThatAddress) {
    const char* table =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "10.0.0.5         0x1         0x0         00:00:00:00:00:00     *        eth0\n"
        "10.0.0.6         0x1         0x2         02:aa:bb:cc:dd:06     *        eth0\n"
        "10.0.0.60        0x1         0x2         02:aa:bb:cc:dd:60     *        eth0\n"
        "10.0.0.7         0x1         0x0         02:aa:bb:cc:dd:07     *        eth0\n"
        "garbage\n";
    const auto neighbours = common::net::readNeighbourTable(table);
    using common::net::neighbourMac;
    EXPECT_EQ(neighbourMac(neighbours, {10, 0, 0, 6}), (common::Mac{2, 0xaa, 0xbb, 0xcc, 0xdd, 6}));
    // Flags 0x0 with an all-zero hardware address: the entry was never resolved.
    EXPECT_FALSE(neighbourMac(neighbours, {10, 0, 0, 5}));  // incomplete
    EXPECT_FALSE(neighbourMac(neighbours, {10, 0, 0, 7}));  // flags say not complete
    EXPECT_FALSE(neighbourMac(neighbours, {10, 0, 0, 8}));  // absent
}

}  // namespace
}  // namespace searchlib
