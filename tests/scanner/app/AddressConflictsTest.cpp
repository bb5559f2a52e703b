// Devices that answer with one IP address, found over a scan's entries; and
// the list's CSV form that carries them.

#include <gtest/gtest.h>

#include "scanner/app/AddressConflicts.h"
#include "scanner/app/DeviceCsv.h"
#include "scanner/app/DeviceToolTip.h"

namespace scanner::app {
namespace {

using net::DeviceEntry;
using Macs = std::vector<common::Mac>;

// Builds an entry whose MAC differs only in its last byte and whose name is cam- plus that byte,
// so a CSV row or tooltip points back at the case that made it.
DeviceEntry device(std::uint8_t macLast, common::Ipv4 ip) {
    DeviceEntry e;
    e.mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, macLast};
    e.ip = ip;
    e.setName("cam-" + std::to_string(macLast), 18);
    return e;
}

// The same MAC that device() builds, for writing expected results.
common::Mac mac(std::uint8_t last) {
    return {0x00, 0x1a, 0x2b, 0x3c, 0x4d, last};
}

struct ConflictCase {
    const char* name;
    std::vector<DeviceEntry> entries;
    std::vector<Macs> expected;
};

// Gives gtest the case's name to print instead of a dump of its bytes.
void PrintTo(const ConflictCase& c, std::ostream* os) {
    *os << c.name;
}

class Conflicts : public ::testing::TestWithParam<ConflictCase> {};

// The result holds one list per entry in scan order, each naming the other MACs that share its
// address in the order they appear.
TEST_P(Conflicts, EachEntryListsTheOtherDevicesWithItsAddress) {
    EXPECT_EQ(findConflicts(GetParam().entries), GetParam().expected);
}

// An all-zero address means no address yet and never conflicts, and an empty scan gives an empty
// result rather than a list of empty lists.
INSTANTIATE_TEST_SUITE_P(
    Cases, Conflicts,
    ::testing::Values(
        ConflictCase{"NoneWhenAddressesDiffer",
                     {device(1, {10, 0, 0, 1}), device(2, {10, 0, 0, 2})},
                     {{}, {}}},
        ConflictCase{"TwoDevicesOneAddress",
                     {device(1, {10, 0, 0, 1}), device(2, {10, 0, 0, 2}), device(3, {10, 0, 0, 1})},
                     {{mac(3)}, {}, {mac(1)}}},
        ConflictCase{"ThreeDevicesOneAddress",
                     {device(1, {10, 0, 0, 9}), device(2, {10, 0, 0, 9}), device(3, {10, 0, 0, 9})},
                     {{mac(2), mac(3)}, {mac(1), mac(3)}, {mac(1), mac(2)}}},
        // One device listed twice (an address beginning with 0 gets a new
        // entry with every reply) is not in conflict with itself.
        ConflictCase{"SameMacTwiceIsOneDevice",
                     {device(1, {0, 1, 2, 3}), device(1, {0, 1, 2, 3}), device(2, {0, 1, 2, 3})},
                     {{mac(2)}, {mac(2)}, {mac(1)}}},
        ConflictCase{"NoAddressYetConflictsWithNothing",
                     {device(1, {0, 0, 0, 0}), device(2, {0, 0, 0, 0})},
                     {{}, {}}},
        ConflictCase{"EmptyScan", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Returns the first entry in list order that has the address and a different MAC, or nothing when
// only the asking device holds it or no entry does.
TEST(ConflictOwner, TheFirstOtherDeviceWithTheAddress) {
    const std::vector<DeviceEntry> entries = {device(1, {10, 0, 0, 1}), device(2, {10, 0, 0, 2}),
                                              device(3, {10, 0, 0, 2})};
    EXPECT_EQ(otherDeviceWithAddress(entries, {10, 0, 0, 2}, mac(1))->mac, mac(2));
    EXPECT_EQ(otherDeviceWithAddress(entries, {10, 0, 0, 2}, mac(2))->mac, mac(3));
    EXPECT_FALSE(otherDeviceWithAddress(entries, {10, 0, 0, 1}, mac(1)));  // its own
    EXPECT_FALSE(otherDeviceWithAddress(entries, {10, 0, 0, 7}, mac(1)));  // free
}

TEST(DeviceCsv, HeaderThenOneRowPerDeviceWithInterfaceAndConflict) {
    DeviceEntry cam = device(1, {10, 77, 0, 20});
    cam.mask = {255, 255, 0, 0};
    cam.gateway = {10, 77, 0, 1};
    cam.httpPort = 80;
    cam.dnsPresent = true;
    cam.dns1 = {8, 8, 8, 8};
    cam.dns2 = {1, 1, 1, 1};
    cam.ipModePresent = true;
    cam.interfaceName = "eth0";
    DeviceEntry twin = device(2, {10, 77, 0, 20});
    twin.family = protocol::Family::Second;
    twin.setName("a \"b\", \xe9", 19);  // quoted, and 8-bit text becomes UTF-8
    twin.ipModePresent = true;
    twin.dhcpOn = true;
    EXPECT_EQ(formatDeviceCsv({cam, twin}),
              "family,mac,ip,mask,gateway,name,http_port,dns,ip_mode,interface,conflict\r\n"
              "1,00:1a:2b:3c:4d:01,10.77.0.20,255.255.0.0,10.77.0.1,cam-1,80,8.8.8.8 1.1.1.1,"
              "static,eth0,00:1a:2b:3c:4d:02\r\n"
              "2,00:1a:2b:3c:4d:02,10.77.0.20,0.0.0.0,0.0.0.0,\"a \"\"b\"\", \xc3\xa9\",0,,dhcp,,"
              "00:1a:2b:3c:4d:01\r\n");
    // An empty list still gives the header line.
    EXPECT_EQ(formatDeviceCsv({}),
              "family,mac,ip,mask,gateway,name,http_port,dns,ip_mode,interface,conflict\r\n");
}

// The tooltip joins an interface line and a conflict line with a newline; a device with neither,
// as the last check shows, gives empty text.
TEST(DeviceToolTipText, NamesTheInterfaceAndAConflict) {
    DeviceEntry cam = device(1, {10, 0, 0, 1});
    cam.interfaceName = "eth0";
    const DeviceEntry other = device(2, {10, 0, 0, 1});
    EXPECT_EQ(deviceToolTip(cam, {cam}), "Interface: eth0");
    EXPECT_EQ(deviceToolTip(cam, {cam, other}),
              "Interface: eth0\nAddress conflict: 10.0.0.1 is also used by 00:1a:2b:3c:4d:02");
    EXPECT_EQ(deviceToolTip(other, {other}), "");
}

// A MAC listed twice is named once, names are joined with commas and a final and, and a PC address
// equal to the device's is reported with its interface.
TEST(DeviceToolTipText, NamesEveryOtherDeviceWithTheAddressAndThePc) {
    const DeviceEntry cam = device(1, {10, 0, 0, 1});
    const std::vector<DeviceEntry> all = {cam, device(2, {10, 0, 0, 1}), device(3, {10, 0, 0, 7}),
                                          device(4, {10, 0, 0, 1}), device(2, {10, 0, 0, 1})};
    EXPECT_EQ(deviceToolTip(cam, all),
              "Address conflict: 10.0.0.1 is also used by 00:1a:2b:3c:4d:02 and 00:1a:2b:3c:4d:04");
    const std::vector<DeviceEntry> four = {cam, device(2, {10, 0, 0, 1}), device(4, {10, 0, 0, 1}),
                                           device(5, {10, 0, 0, 1})};
    EXPECT_EQ(deviceToolTip(cam, four),
              "Address conflict: 10.0.0.1 is also used by 00:1a:2b:3c:4d:02, 00:1a:2b:3c:4d:04 "
              "and 00:1a:2b:3c:4d:05");
    // The device's own entry alone is no conflict, so here only the PC's address list produces
    // one.
    const std::vector<common::net::LocalAddress> pc = {{{10, 0, 0, 9}, "eth0"},
                                                       {{10, 0, 0, 1}, "eth1"}};
    EXPECT_EQ(deviceToolTip(cam, {cam}, pc),
              "Address conflict: 10.0.0.1 is this PC's own address (on eth1)");
    EXPECT_EQ(
        deviceToolTip(device(6, {0, 0, 0, 0}), {device(7, {0, 0, 0, 0})}, {{{0, 0, 0, 0}, "eth2"}}),
        "")
        << "no address yet: nothing shared";
}

}  // namespace
}  // namespace scanner::app
