// Which interfaces a scan goes out on: by default every one that can carry a
// link broadcast, and exactly the named ones when the user names them.

#include <gtest/gtest.h>

#include "common/net/NetworkInterface.h"

namespace {

using common::net::chooseInterfaces;
using common::net::NetworkInterface;
using Names = std::vector<std::string>;

// A laptop: loopback, Wi-Fi with the default route, a cable to the camera
// switch, a cable unplugged, a VPN tunnel, and a bridge without an address.
const std::vector<NetworkInterface> kMachine = {
    {"lo", 1, {127, 0, 0, 1}, true, true, false},
    {"wlan0", 2, {192, 168, 1, 20}, true, false, true},
    {"eth0", 3, {10, 77, 0, 1}, true, false, true},
    {"eth1", 4, {172, 16, 0, 1}, false, false, true},
    {"tun0", 5, {10, 8, 0, 2}, true, false, false},
    {"br0", 6, {0, 0, 0, 0}, true, false, true},
    // A second address on the cable: still one interface.
    {"eth0", 3, {10, 78, 0, 1}, true, false, true},
};

struct ChoiceCase {
    const char* name;
    Names asked;
    Names chosen;
    Names refused;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class InterfaceChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(InterfaceChoice, PicksTheInterfacesToSendOn) {
    const ChoiceCase& c = GetParam();
    const auto choice = chooseInterfaces(kMachine, c.asked);
    Names chosen;
    for (const auto& i : choice.chosen) chosen.push_back(i.name);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(choice.refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterfaceChoice,
    ::testing::Values(
        // Loopback, the tunnel (no broadcast), the cable without carrier and
        // the bridge without an IPv4 address are left out.
        ChoiceCase{"DefaultIsEveryUpBroadcastInterfaceButLoopback", {}, {"wlan0", "eth0"}, {}},
        ChoiceCase{"NamedOneOnly", {"eth0"}, {"eth0"}, {}},
        ChoiceCase{"NamedInTheOrderGiven", {"eth0", "wlan0"}, {"eth0", "wlan0"}, {}},
        ChoiceCase{"NamedTwiceCountsOnce", {"eth0", "eth0"}, {"eth0"}, {}},
        // Named on purpose: used although the default leaves it out.
        ChoiceCase{"NamedTunnel", {"tun0"}, {"tun0"}, {}},
        // No device answers on loopback, named or not.
        ChoiceCase{
            "NamedLoopback",
            {"lo", "tun0"},
            {"tun0"},
            {"lo: loopback reaches no device; name the interface the devices are cabled to"}},
        // Quoted, so that an empty or blank name shows.
        ChoiceCase{
            "UnknownName", {"eth9", "eth0"}, {"eth0"}, {"'eth9': no such network interface"}},
        ChoiceCase{"EmptyName", {""}, {}, {"'': no such network interface"}},
        ChoiceCase{"DownInterface", {"eth1"}, {}, {"eth1: the interface is down"}},
        ChoiceCase{"NoIpv4Address", {"br0"}, {}, {"br0: the interface has no IPv4 address"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterfaceChoiceAddress, AnInterfaceWithTwoAddressesIsChosenOnceWithItsFirst) {
    const auto choice = chooseInterfaces(kMachine, {});
    ASSERT_EQ(choice.chosen.size(), 2u);
    EXPECT_EQ(choice.chosen[1].address, (common::Ipv4{10, 77, 0, 1}));
    EXPECT_EQ(choice.chosen[1].index, 3);
}

TEST(InterfaceChoiceAddress, OnlyNamesNoScanCanUseAreMistakes) {
    EXPECT_TRUE(chooseInterfaces(kMachine, {"eth9"}).badName);
    EXPECT_TRUE(chooseInterfaces(kMachine, {"eth0", "lo"}).badName);
    EXPECT_FALSE(chooseInterfaces(kMachine, {"eth1", "br0"}).badName) << "down, no address";
}

TEST(InterfaceChoiceAddress, OnlyLoopbackUpLeavesNothingToSendOn) {
    const auto choice = chooseInterfaces({kMachine[0], kMachine[3]}, {});
    EXPECT_TRUE(choice.chosen.empty());
    EXPECT_TRUE(choice.refused.empty());
}

}  // namespace
