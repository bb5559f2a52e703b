// The device's side of the formats, which the simulator is built on: commands
// as a device reads and applies them, and replies it builds.

#include <gtest/gtest.h>

#include "scanner/protocol/DeviceSide.h"
#include "scanner/protocol/ScanCommand.h"
#include "tests/scanner/support/SampleDevices.h"

namespace {

using namespace scanner::protocol;
using Bytes = std::vector<std::uint8_t>;

// The MAC every sample device has. A command carrying a different MAC is refused, as the foreign
// case below shows.
const common::Mac kMac{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};

DeviceSettings device(Family family) {
    return testing_support::SampleDevice(family)
        .mac(kMac)
        .name("Old name")
        .dns({1, 1, 1, 1}, {1, 0, 0, 1});
}

// Copies the family's datagram view into a vector that the tests can cut, grow or patch.
Bytes datagramOf(const ScanCommand& command, Family family) {
    const auto span = command.datagram(family);
    return {span.begin(), span.end()};
}

TEST(DeviceCommand, FirstFamilyDeviceTakesOnlyTheFlaggedGroups) {
    ScanCommand command;
    command.setMagic(Family::First);
    command.setAddressFlag(0);
    command.setInterfaceTag();
    // With address flag 0, these addresses travel in the datagram but are not applied. The later
    // checks show the old IP and mask kept.
    command.setAddresses({10, 9, 9, 9}, kMac, {255, 0, 0, 0});  // flag 0: not taken
    command.setName("New name");
    command.setPort(8080);
    const auto received = decodeCommand(Family::First, datagramOf(command, Family::First));
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->probe);
    EXPECT_EQ(received->name, "New name");
    EXPECT_EQ(received->port, 8080);

    DeviceSettings d = device(Family::First);
    ASSERT_TRUE(applyCommand(*received, d));
    EXPECT_EQ(d.name, "New name");
    EXPECT_EQ(d.httpPort, 8080);
    EXPECT_EQ(d.ip, (common::Ipv4{192, 168, 1, 20}));
    EXPECT_EQ(d.mask, (common::Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(d.gateway, (common::Ipv4{192, 168, 1, 1}));
    EXPECT_EQ(d.dns1, (common::Ipv4{1, 1, 1, 1}));
    EXPECT_FALSE(d.dhcp);
}

// Address flag 1 makes the address group apply, along with gateway, DNS and the IP-mode change.
// Name and port are not set, so they keep their old values.
TEST(DeviceCommand, FirstFamilyAddressDnsAndIpModeGroups) {
    ScanCommand command;
    command.setMagic(Family::First);
    command.setAddressFlag(1);
    command.setAddresses({10, 9, 9, 9}, kMac, {255, 0, 0, 0});
    command.setGateway({10, 0, 0, 1}, true);
    command.setDns({9, 9, 9, 9}, {8, 8, 8, 8});
    command.setIpModeChange(true);
    const auto received = decodeCommand(Family::First, datagramOf(command, Family::First));
    ASSERT_TRUE(received);
    DeviceSettings d = device(Family::First);
    ASSERT_TRUE(applyCommand(*received, d));
    EXPECT_EQ(d.ip, (common::Ipv4{10, 9, 9, 9}));
    EXPECT_EQ(d.mask, (common::Ipv4{255, 0, 0, 0}));
    EXPECT_EQ(d.gateway, (common::Ipv4{10, 0, 0, 1}));
    EXPECT_EQ(d.dns1, (common::Ipv4{9, 9, 9, 9}));
    EXPECT_EQ(d.dns2, (common::Ipv4{8, 8, 8, 8}));
    EXPECT_TRUE(d.dhcp);
    EXPECT_EQ(d.name, "Old name");
    EXPECT_EQ(d.httpPort, 80);
}

TEST(DeviceCommand, SecondFamilyAlwaysTakesAddressesAndTheIpModeByte) {
    for (const bool dhcp : {true, false}) {
        ScanCommand command;
        command.setMagic(Family::Second);
        command.setAddressFlag(1);
        command.setAddresses({10, 9, 9, 9}, kMac, {255, 0, 0, 0});
        command.setSecondFamilyIpMode(dhcp);
        const auto received = decodeCommand(Family::Second, datagramOf(command, Family::Second));
        ASSERT_TRUE(received);
        DeviceSettings d = device(Family::Second);
        // Starting from the opposite DHCP state proves that the mode byte, not the old value, set
        // the result.
        d.dhcp = !dhcp;
        ASSERT_TRUE(applyCommand(*received, d));
        EXPECT_EQ(d.ip, (common::Ipv4{10, 9, 9, 9}));
        EXPECT_EQ(d.dhcp, dhcp);
        EXPECT_EQ(d.dns1, (common::Ipv4{1, 1, 1, 1}));  // no DNS group in this family
    }
}

// applyCommand returns false and changes nothing for a probe, for a command with another MAC, and
// for a first-family command given to a second-family device.
TEST(DeviceCommand, ProbesForeignMacsAndTheOtherFamilyChangeNothing) {
    ScanCommand probe;
    probe.markStart();
    probe.makeProbe(Family::First);
    const auto received = decodeCommand(Family::First, datagramOf(probe, Family::First));
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->probe);
    DeviceSettings d = device(Family::First);
    EXPECT_FALSE(applyCommand(*received, d));

    ScanCommand foreign;
    foreign.setMagic(Family::First);
    foreign.setAddresses({10, 9, 9, 9}, {1, 2, 3, 4, 5, 6}, {255, 0, 0, 0});
    foreign.setName("Hijack");
    EXPECT_FALSE(
        applyCommand(*decodeCommand(Family::First, datagramOf(foreign, Family::First)), d));

    DeviceSettings second = device(Family::Second);
    // The MAC now matches, so only the family mismatch causes the second refusal.
    foreign.setAddresses({10, 9, 9, 9}, kMac, {255, 0, 0, 0});
    EXPECT_FALSE(
        applyCommand(*decodeCommand(Family::First, datagramOf(foreign, Family::First)), second));
    EXPECT_EQ(d.name, "Old name");
    EXPECT_EQ(second.name, "Old name");
}

TEST(DeviceCommand, ShortOrForeignDatagramsAreNotCommands) {
    ScanCommand command;
    command.setMagic(Family::First);
    Bytes datagram = datagramOf(command, Family::First);
    EXPECT_FALSE(decodeCommand(Family::Second, datagram));  // wrong magic, and too short
    Bytes cut(datagram.begin(), datagram.end() - 1);
    EXPECT_FALSE(decodeCommand(Family::First, cut));
    Bytes longer = datagram;
    // Extra bytes past the command do not stop decoding, while one byte short does.
    longer.resize(200, 0xEE);  // read over its first 74 bytes only
    EXPECT_TRUE(decodeCommand(Family::First, longer));
    // Changing byte 2 breaks the magic.
    datagram[2] = 'e';
    EXPECT_FALSE(decodeCommand(Family::First, datagram));
}

// First-family lengths are clamped to 50..100 and second-family lengths to 62..100. Names are cut
// to widths 18 and 19 respectively.
TEST(DeviceReplyEncoder, LengthsAreClampedAndNamesCutToTheFamilysWidth) {
    DeviceSettings d = device(Family::First);
    d.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(encodeFirstFamilyReply(d, ReplyKind::Status, 10).size(), 50u);
    EXPECT_EQ(encodeFirstFamilyReply(d, ReplyKind::Status, 500).size(), 100u);
    EXPECT_EQ(encodeSecondFamilyReply(d, 10).size(), 62u);
    EXPECT_EQ(encodeSecondFamilyReply(d, 500).size(), 100u);

    const auto first = decodeFirstFamily(encodeFirstFamilyReply(d, ReplyKind::Status, 70));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "ABCDEFGHIJKLMNOPQR");
    const auto second = decodeSecondFamily(encodeSecondFamilyReply(d, 62));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name(), "ABCDEFGHIJKLMNOPQRS");
}

// A status reply uses each family's golden length: 70 bytes for the first and 62 for the second.
TEST(DeviceReplyEncoder, StatusReplyIsTheOneOfTheDevicesOwnFamily) {
    EXPECT_EQ(encodeStatusReply(device(Family::First)),
              encodeFirstFamilyReply(device(Family::First), ReplyKind::Status, 70));
    EXPECT_EQ(encodeStatusReply(device(Family::Second)),
              encodeSecondFamilyReply(device(Family::Second), 62));
}

// By default the mode byte at 61 is 220 for DHCP and 253 for static. The third argument replaces
// it regardless of the dhcp setting.
TEST(DeviceReplyEncoder, SecondFamilyIpModeByteOverride) {
    DeviceSettings d = device(Family::Second);
    d.dhcp = true;
    EXPECT_EQ(encodeSecondFamilyReply(d)[61], 220);
    d.dhcp = false;
    EXPECT_EQ(encodeSecondFamilyReply(d)[61], 253);
    EXPECT_EQ(encodeSecondFamilyReply(d, 62, std::uint8_t{0})[61], 0);
}

}  // namespace
