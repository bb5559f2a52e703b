// Settings that would cut a device off, and the writes a setup plans.

#include <gtest/gtest.h>

#include "searchlib/SetupPlan.h"

namespace searchlib {
namespace {

using common::Ipv4;

DesiredSettings safeSettings() {
    DesiredSettings s;
    s.name = "Door";
    s.location = "Hall/East";
    s.address = {192, 168, 1, 20};
    s.mask = {255, 255, 255, 0};
    s.gateway = {192, 168, 1, 1};
    s.dns1 = {192, 168, 1, 1};
    s.dns2 = {0, 0, 0, 0};
    s.httpPort = 80;
    s.rtspPort = 554;
    return s;
}

struct RefusalCase {
    const char* name;
    void (*change)(DesiredSettings&);
    bool refused;
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, CutOffSettingsAreRefused) {
    DesiredSettings settings = safeSettings();
    GetParam().change(settings);
    EXPECT_EQ(!refusalReason(settings).empty(), GetParam().refused) << refusalReason(settings);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Refusals,
    testing::Values(
        RefusalCase{"Safe", [](DesiredSettings&) {}, false},
        RefusalCase{"ZeroAddress",
                    [](DesiredSettings& s) {
                        s.address = {0, 0, 0, 0};
                    },
                    true},
        RefusalCase{"LimitedBroadcast",
                    [](DesiredSettings& s) {
                        s.address = {255, 255, 255, 255};
                    },
                    true},
        RefusalCase{"SubnetBroadcast",
                    [](DesiredSettings& s) {
                        s.address = {192, 168, 1, 255};
                    },
                    true},
        RefusalCase{"HostAllOnesOfSlash16IsFine",
                    [](DesiredSettings& s) {
                        s.mask = {255, 255, 0, 0};
                        s.address = {192, 168, 1, 255};
                    },
                    false},
        RefusalCase{"MulticastLow",
                    [](DesiredSettings& s) {
                        s.address = {224, 0, 0, 1};
                    },
                    true},
        RefusalCase{"MulticastHigh",
                    [](DesiredSettings& s) {
                        s.address = {239, 255, 255, 250};
                    },
                    true},
        RefusalCase{"JustBelowMulticast",
                    [](DesiredSettings& s) {
                        s.address = {223, 1, 1, 1};
                    },
                    false},
        RefusalCase{"MaskWithHole",
                    [](DesiredSettings& s) {
                        s.mask = {255, 0, 255, 0};
                    },
                    true},
        RefusalCase{"MaskZero",
                    [](DesiredSettings& s) {
                        s.mask = {0, 0, 0, 0};
                    },
                    true},
        RefusalCase{"MaskSlash1IsContiguous",
                    [](DesiredSettings& s) {
                        s.mask = {128, 0, 0, 0};
                        s.gateway = {0, 0, 0, 0};
                    },
                    false},
        RefusalCase{"MaskLowBitSet",
                    [](DesiredSettings& s) {
                        s.mask = {255, 255, 255, 1};
                    },
                    true},
        RefusalCase{"AddressIsGateway", [](DesiredSettings& s) { s.gateway = s.address; }, true},
        RefusalCase{"NoGatewayIsFine",
                    [](DesiredSettings& s) {
                        s.gateway = {0, 0, 0, 0};
                    },
                    false},
        RefusalCase{"PortZeroMeansUnchanged", [](DesiredSettings& s) { s.httpPort = 0; }, false},
        RefusalCase{"PortNegative", [](DesiredSettings& s) { s.httpPort = -80; }, true},
        RefusalCase{"PortTooHigh", [](DesiredSettings& s) { s.rtspPort = 65536; }, true}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(PrefixLength, ContiguousMasksOnly) {
    EXPECT_EQ(prefixLength({255, 255, 255, 0}), 24);
    EXPECT_EQ(prefixLength({255, 255, 240, 0}), 20);
    EXPECT_EQ(prefixLength({0, 0, 0, 0}), 0);
    EXPECT_EQ(prefixLength({255, 255, 255, 255}), 32);
    EXPECT_FALSE(prefixLength({0, 255, 255, 255}));
}

// What the device holds when every value already equals safeSettings().
CurrentSettings matchingDevice() {
    CurrentSettings c;
    c.address = {192, 168, 1, 20};
    c.scopes = {{"onvif://www.onvif.org/type/video_encoder", false},
                {"onvif://www.onvif.org/hardware/X1", false},
                {"onvif://www.onvif.org/name/Door", true},
                {"onvif://www.onvif.org/location/Hall/East", true},
                {"onvif://www.onvif.org/custom/keep-me", true}};
    c.protocols = std::vector<ProtocolSetting>{{"HTTP", true, {80}}, {"RTSP", true, {554}}};
    c.dns = DnsInformation{false, {{192, 168, 1, 1}}};
    c.gateways = std::vector<Ipv4>{{192, 168, 1, 1}};
    NetworkInterface eth0;
    eth0.token = "eth0";
    eth0.addresses = {{{192, 168, 1, 20}, 24}};
    c.interfaces = std::vector<NetworkInterface>{eth0};
    return c;
}

TEST(Plan, NothingChangedSendsNothing) {
    const SetupPlan plan = planSetup(safeSettings(), matchingDevice());
    EXPECT_FALSE(plan.scopes);
    EXPECT_FALSE(plan.protocols);
    EXPECT_FALSE(plan.dnsServers);
    EXPECT_FALSE(plan.gateway);
    EXPECT_FALSE(plan.networkInterface);
    EXPECT_FALSE(plan.needsReboot());
}

TEST(Plan, NewNameKeepsOtherConfigurableScopesAndNeverSendsFixed) {
    DesiredSettings desired = safeSettings();
    desired.name = "Back door";
    const SetupPlan plan = planSetup(desired, matchingDevice());
    ASSERT_TRUE(plan.scopes);
    EXPECT_EQ(*plan.scopes, (std::vector<std::string>{"onvif://www.onvif.org/custom/keep-me",
                                                      "onvif://www.onvif.org/name/Back%20door",
                                                      "onvif://www.onvif.org/location/Hall/East"}));
    EXPECT_FALSE(plan.needsReboot());
}

TEST(Plan, NetworkChangesAreEachPlanned) {
    DesiredSettings desired = safeSettings();
    desired.address = {192, 168, 1, 30};
    desired.mask = {255, 255, 0, 0};
    desired.gateway = {192, 168, 0, 1};
    desired.dns1 = {0, 0, 0, 0};
    desired.dns2 = {9, 9, 9, 9};
    desired.rtspPort = 8554;
    const SetupPlan plan = planSetup(desired, matchingDevice());
    EXPECT_FALSE(plan.scopes);
    ASSERT_TRUE(plan.protocols);
    EXPECT_EQ((*plan.protocols)[1].ports, std::vector<int>{8554});
    ASSERT_TRUE(plan.dnsServers);
    EXPECT_EQ(*plan.dnsServers, (std::vector<Ipv4>{{9, 9, 9, 9}}));
    EXPECT_EQ(plan.gateway, (Ipv4{192, 168, 0, 1}));
    ASSERT_TRUE(plan.networkInterface);
    EXPECT_EQ(plan.networkInterface->token, "eth0");
    EXPECT_EQ(plan.networkInterface->address, (Ipv4{192, 168, 1, 30}));
    EXPECT_EQ(plan.networkInterface->prefixLength, 16);
    EXPECT_TRUE(plan.needsReboot());
}

TEST(Plan, UnreadPortLeavesItsProtocolAlone) {
    DesiredSettings desired = safeSettings();
    desired.rtspPort = 0;
    desired.httpPort = 8080;
    const SetupPlan plan = planSetup(desired, matchingDevice());
    ASSERT_TRUE(plan.protocols);
    ASSERT_EQ(plan.protocols->size(), 1u);
    EXPECT_EQ((*plan.protocols)[0].name, "HTTP");
    desired.httpPort = 80;
    EXPECT_FALSE(planSetup(desired, matchingDevice()).protocols);
}

TEST(Plan, DhcpDeviceAndUnknownStateAreWritten) {
    CurrentSettings current = matchingDevice();
    (*current.interfaces)[0].dhcp = true;
    current.dns->fromDhcp = true;
    current.protocols.reset();
    const SetupPlan plan = planSetup(safeSettings(), current);
    EXPECT_TRUE(plan.networkInterface);
    EXPECT_TRUE(plan.dnsServers);
    EXPECT_TRUE(plan.protocols);
    EXPECT_FALSE(plan.gateway);
}

}  // namespace
}  // namespace searchlib
