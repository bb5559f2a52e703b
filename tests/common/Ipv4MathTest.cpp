/*
 * Tests IPv4 arithmetic on the four-octet Ipv4 type. The integer form puts the first octet in the
 * top byte. A netmask has a prefix length only when its ones run contiguously from the top. The
 * tests also cover a subnet's network and broadcast addresses, and the first-octet ranges for
 * this-network, loopback, multicast and class E.
 */
#include <gtest/gtest.h>

#include "common/Ipv4Math.h"

namespace {

using common::Ipv4;

TEST(Ipv4Math, IntegerFormIsFirstOctetHighestAndRoundTrips) {
    EXPECT_EQ(common::toUint32({10, 0, 0, 5}), 0x0A000005u);
    EXPECT_EQ(common::toUint32({255, 255, 255, 255}), 0xFFFFFFFFu);
    for (const Ipv4 address : {Ipv4{0, 0, 0, 0}, Ipv4{192, 168, 1, 200}, Ipv4{255, 0, 255, 1}}) {
        EXPECT_EQ(common::fromUint32(common::toUint32(address)), address);
    }
}

struct MaskCase {
    Ipv4 mask;
    std::optional<int> prefix;
};

class Ipv4MaskTest : public testing::TestWithParam<MaskCase> {};

// prefixLength and isContiguousMask must agree, and each valid prefix must map back to the same
// mask.
TEST_P(Ipv4MaskTest, PrefixLengthOnlyForContiguousMasks) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(common::prefixLength(c.mask), c.prefix);
    EXPECT_EQ(common::isContiguousMask(c.mask), c.prefix.has_value());
    if (c.prefix) {
        EXPECT_EQ(common::maskFromPrefix(*c.prefix), c.mask);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, Ipv4MaskTest,
    testing::Values(MaskCase{{0, 0, 0, 0}, 0}, MaskCase{{128, 0, 0, 0}, 1},
                    MaskCase{{255, 255, 255, 0}, 24}, MaskCase{{255, 255, 255, 254}, 31},
                    MaskCase{{255, 255, 255, 255}, 32}, MaskCase{{255, 255, 254, 0}, 23},
                    MaskCase{{255, 0, 255, 0}, std::nullopt},      // a hole in the ones
                    MaskCase{{0, 0, 0, 255}, std::nullopt},        // ones at the bottom
                    MaskCase{{255, 255, 255, 1}, std::nullopt}));  // a stray low bit

TEST(Ipv4Math, MaskFromPrefixClampsOutOfRangeLengths) {
    // A length below 0 gives all zeros; a length above 32 gives all ones.
    EXPECT_EQ(common::maskFromPrefix(-3), (Ipv4{0, 0, 0, 0}));
    EXPECT_EQ(common::maskFromPrefix(40), (Ipv4{255, 255, 255, 255}));
}

TEST(Ipv4Math, SubnetNetworkBroadcastAndMembership) {
    // Last octet: 100 & 192 = 64 is the network, and 64 | 63 = 127 is the broadcast.
    const Ipv4 mask{255, 255, 255, 192};  // /26: 10.1.2.64 .. 10.1.2.127
    EXPECT_EQ(common::subnetNetwork({10, 1, 2, 100}, mask), (Ipv4{10, 1, 2, 64}));
    EXPECT_EQ(common::subnetBroadcast({10, 1, 2, 100}, mask), (Ipv4{10, 1, 2, 127}));
    EXPECT_TRUE(common::sameSubnet({10, 1, 2, 64}, {10, 1, 2, 127}, mask));
    EXPECT_FALSE(common::sameSubnet({10, 1, 2, 63}, {10, 1, 2, 64}, mask));
    // A /0 mask puts any two addresses in one subnet.
    EXPECT_TRUE(common::sameSubnet({1, 2, 3, 4}, {9, 8, 7, 6}, {0, 0, 0, 0}));
}

TEST(Ipv4Math, AddressClassesThatCutADeviceOff) {
    struct Row {
        Ipv4 address;
        bool thisNetwork, loopback, multicast, classE;
    };
    // The first octet decides: 0 is this network, 127 is loopback, 224-239 is multicast and 240
    // and above is class E. 126 and 223 sit just below two of those edges.
    const Row rows[] = {
        {{0, 1, 2, 3}, true, false, false, false},
        {{127, 0, 0, 5}, false, true, false, false},
        {{224, 0, 0, 251}, false, false, true, false},
        {{239, 255, 255, 250}, false, false, true, false},
        {{240, 0, 0, 1}, false, false, false, true},
        {{255, 255, 255, 255}, false, false, false, true},
        {{192, 168, 1, 20}, false, false, false, false},
        {{126, 255, 255, 255}, false, false, false, false},
        {{223, 255, 255, 255}, false, false, false, false},
    };
    for (const Row& r : rows) {
        // Tags each failure with the row's address.
        SCOPED_TRACE(common::formatDotted(r.address));
        EXPECT_EQ(common::isThisNetwork(r.address), r.thisNetwork);
        EXPECT_EQ(common::isLoopback(r.address), r.loopback);
        EXPECT_EQ(common::isMulticast(r.address), r.multicast);
        EXPECT_EQ(common::isReservedClassE(r.address), r.classE);
    }
}

}  // namespace
