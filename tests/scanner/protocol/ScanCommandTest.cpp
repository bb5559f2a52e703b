// The probes and modify commands byte for byte. A probe rewrites only the
// magic and bytes 6 and 25, so what the record held before shows in it.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "scanner/protocol/ScanCommand.h"

namespace {

using scanner::protocol::Family;
using scanner::protocol::ScanCommand;
using Bytes = std::vector<std::uint8_t>;

Bytes sent(const ScanCommand& command, Family family) {
    const auto datagram = command.datagram(family);
    return {datagram.begin(), datagram.end()};
}

template <std::size_t N>
Bytes bytes(const std::array<std::uint8_t, N>& array) {
    return {array.begin(), array.end()};
}

// The very first "PCEdit" probe: start marks at 32 and 60, nothing else.
constexpr std::array<std::uint8_t, 74> kFirstProbeAtStart{
    'P', 'C', 'E', 'd', 'i', 't',           //  0 magic
    2,                                      //  6 address flag: probe
    0,   0,   0,   0,                       //  7 interface tag
    0,   0,   0,   0,                       // 11 IP address
    0,   0,   0,   0,   0,   0,             // 15 MAC address
    0,   0,   0,   0,                       // 21 subnet mask
    2,                                      // 25 gateway flag: probe
    0,   0,                                 // 26 "gw" tag
    0,   0,   0,   0,                       // 28 gateway
    2,                                      // 32 name flag: start mark
    0,   0,   0,   0,   0,   0,   0, 0, 0,  // 33 name (18)
    0,   0,   0,   0,   0,   0,   0, 0, 0,  //
    0,                                      // 51 port flag
    0,   0,   0,   0,   0,                  // 52 port
    0,                                      // 57 after port
    0,   0,                                 // 58
    2,                                      // 60 start mark
    0,   0,                                 // 61
    0,                                      // 63 DNS flag
    0,   0,   0,   0,                       // 64 DNS 1
    0,   0,   0,   0,                       // 68 DNS 2
    0,                                      // 72 IP-mode flag
    0,                                      // 73 IP mode
};

// The very first "QZEdit" probe: the same 74 bytes after its magic, then zeros to 193.
constexpr std::array<std::uint8_t, 193> kSecondProbeAtStart{
    'Q', 'Z', 'E', 'd', 'i', 't',           //  0 magic
    2,                                      //  6 address flag: probe
    0,   0,   0,   0,                       //  7
    0,   0,   0,   0,                       // 11 IP address
    0,   0,   0,   0,   0,   0,             // 15 MAC address
    0,   0,   0,   0,                       // 21 subnet mask
    2,                                      // 25 gateway flag: probe
    0,   0,                                 // 26
    0,   0,   0,   0,                       // 28 gateway
    2,                                      // 32 name flag: start mark
    0,   0,   0,   0,   0,   0,   0, 0, 0,  // 33 name (18)
    0,   0,   0,   0,   0,   0,   0, 0, 0,  //
    0,                                      // 51 port flag
    0,   0,   0,   0,   0,                  // 52 port
    0,   0,   0,                            // 57
    2,                                      // 60 start mark
    // 61..192 zero
};

TEST(ScanCommandProbe, FirstProbesAfterStartAreMagicFlagsAndStartMarksOnly) {
    ScanCommand command;
    command.markStart();
    command.makeProbe(Family::First);
    EXPECT_EQ(sent(command, Family::First), bytes(kFirstProbeAtStart));
    command.makeProbe(Family::Second);
    EXPECT_EQ(sent(command, Family::Second), bytes(kSecondProbeAtStart));
    // Byte 193 exists in the record but is never sent.
    EXPECT_EQ(command.bytes().size(), 194u);
}

// "PCEdit" command that changes only the device name: address flag 0, the
// device's current addresses, "eth1", name flag 1 and the name.
constexpr std::array<std::uint8_t, 74> kFirstNameOnlyModify{
    'P',  'C',  'E',  'd',  'i',  't',            //  0 magic
    0,                                            //  6 address flag: unchanged
    'e',  't',  'h',  '1',                        //  7 interface tag
    192,  168,  1,    20,                         // 11 IP address (current)
    0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e,           // 15 MAC address
    255,  255,  255,  0,                          // 21 subnet mask (current)
    0,                                            // 25 gateway flag
    0,    0,                                      // 26 "gw" tag
    0,    0,    0,    0,                          // 28 gateway
    1,                                            // 32 name flag
    'L',  'o',  'b',  'b',  'y',  0,    0, 0, 0,  // 33 name (18)
    0,    0,    0,    0,    0,    0,    0, 0, 0,  //
    0,                                            // 51 port flag
    0,    0,    0,    0,    0,                    // 52 port
    0,    0,    0,    0,    0,    0,              // 57..62
    0,                                            // 63 DNS flag
    0,    0,    0,    0,                          // 64 DNS 1
    0,    0,    0,    0,                          // 68 DNS 2
    0,                                            // 72 IP-mode flag
    0,                                            // 73 IP mode
};

constexpr common::Ipv4 kIp{192, 168, 1, 20};
constexpr common::Mac kMac{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
constexpr common::Ipv4 kMask{255, 255, 255, 0};

ScanCommand nameOnlyModify() {
    ScanCommand command;
    command.markStart();
    command.makeProbe(Family::First);
    command.clear();  // the Modify flow starts every command from zero
    command.setMagic(Family::First);
    command.setAddressFlag(0);
    command.setInterfaceTag();
    command.setAddresses(kIp, kMac, kMask);
    command.setName("Lobby");
    return command;
}

TEST(ScanCommandModify, FirstFamilyNameOnlyCommand) {
    EXPECT_EQ(sent(nameOnlyModify(), Family::First), bytes(kFirstNameOnlyModify));
}

TEST(ScanCommandProbe, ProbesAfterAModifyCarryTheModifysBytes) {
    ScanCommand command = nameOnlyModify();

    command.makeProbe(Family::First);
    Bytes expectedFirst = bytes(kFirstNameOnlyModify);
    expectedFirst[6] = 2;
    expectedFirst[25] = 2;
    EXPECT_EQ(sent(command, Family::First), expectedFirst);

    // The second-family probe carries the first family's "eth1", addresses and name.
    command.makeProbe(Family::Second);
    Bytes expectedSecond = expectedFirst;
    std::copy_n("QZEdit", 6, expectedSecond.begin());
    expectedSecond.resize(193, 0);
    EXPECT_EQ(sent(command, Family::Second), expectedSecond);
}

// "QZEdit" command: address flag always 1, no "eth1" or "gw" tags, IP mode at 64.
constexpr std::array<std::uint8_t, 193> kSecondFullModify{
    'Q',  'Z',  'E',  'd',  'i',  't',        //  0 magic
    1,                                        //  6 address flag: always 1
    0,    0,    0,    0,                      //  7 no interface tag
    10,   0,    0,    5,                      // 11 IP address
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55,       // 15 MAC address
    255,  255,  0,    0,                      // 21 subnet mask
    1,                                        // 25 gateway flag
    0,    0,                                  // 26 no "gw" tag
    10,   0,    0,    254,                    // 28 gateway
    1,                                        // 32 name flag
    'E',  'i',  'g',  'h',  't',  'e',  'e',  // 33 name: 18 characters, no terminator
    'n',  '-',  'c',  'h',  'a',  'r',  's',  //
    '-',  'a',  'b',  'c',                    //
    1,                                        // 51 port flag
    '6',  '5',  '5',  '3',  '6',              // 52 port 65536 fills the field
    0,                                        // 57 after port: zero
    0,    0,    0,    0,    0,    0,          // 58..63
    220,                                      // 64 IP mode after the command: DHCP
    // 65..192 zero
};

TEST(ScanCommandModify, SecondFamilyCommandWithEveryGroup) {
    ScanCommand command;
    command.setMagic(Family::Second);
    command.setAddressFlag(1);
    command.setAddresses({10, 0, 0, 5}, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, {255, 255, 0, 0});
    command.setGateway({10, 0, 0, 254}, false);
    command.setName("Eighteen-chars-abcTOO-LONG");  // cut to the 18-byte field
    command.setPort(65536);
    command.setSecondFamilyIpMode(true);
    EXPECT_EQ(sent(command, Family::Second), bytes(kSecondFullModify));

    command.setSecondFamilyIpMode(false);
    EXPECT_EQ(command.bytes()[64], 253);
}

TEST(ScanCommandModify, FirstFamilyGatewayDnsAndIpModeGroups) {
    ScanCommand command;
    command.setMagic(Family::First);
    command.setGateway({192, 168, 1, 254}, true);
    command.setPort(8080);
    command.setDns({8, 8, 8, 8}, {1, 1, 1, 1});
    command.setIpModeChange(true);
    const auto& b = command.bytes();
    EXPECT_EQ(b[25], 1);
    EXPECT_EQ(b[26], 'g');
    EXPECT_EQ(b[27], 'w');
    EXPECT_EQ((Bytes{b[28], b[29], b[30], b[31]}), (Bytes{192, 168, 1, 254}));
    EXPECT_EQ(b[51], 1);
    EXPECT_EQ((Bytes{b[52], b[53], b[54], b[55], b[56]}), (Bytes{'8', '0', '8', '0', 0}));
    EXPECT_EQ(b[63], 1);
    EXPECT_EQ((Bytes{b[64], b[65], b[66], b[67]}), (Bytes{8, 8, 8, 8}));
    EXPECT_EQ((Bytes{b[68], b[69], b[70], b[71]}), (Bytes{1, 1, 1, 1}));
    EXPECT_EQ(b[72], 1);
    EXPECT_EQ(b[73], 1);
    command.setIpModeChange(false);
    EXPECT_EQ(b[73], 0);
}

TEST(ScanCommandModify, ShorterNameLeavesNoTailOfTheLongerOne) {
    ScanCommand command;
    command.setName("A-much-longer-name");
    command.setName("Cam");
    const auto& b = command.bytes();
    EXPECT_EQ(b[33], 'C');
    EXPECT_EQ(b[35], 'm');
    for (std::size_t i = 36; i < 51; ++i) EXPECT_EQ(b[i], 0) << "byte " << i;
}

TEST(ScanCommandModify, ClearingFlagsKeepsTheRestAndClearZeroesAll194Bytes) {
    ScanCommand command;
    command.markStart();
    command.setName("Cam");
    command.setPort(80);
    command.clearNameFlag();
    command.clearPortFlag();
    EXPECT_EQ(command.bytes()[32], 0);
    EXPECT_EQ(command.bytes()[51], 0);
    EXPECT_EQ(command.bytes()[33], 'C');
    command.clear();
    for (auto byte : command.bytes()) EXPECT_EQ(byte, 0);
}

}  // namespace
