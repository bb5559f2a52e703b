// What a setup sends: the fields the user changed (bytes against the record
// the search returned), the writes that change exactly those and keep the
// rest of the device, and the settings refused because they lose the device.

#include <gtest/gtest.h>

#include "DeviceRecordCodec.h"
#include "searchlib/SetupPlan.h"

namespace searchlib {
namespace {

using common::Ipv4;

// The record a search returned for a device on 192.168.1.20/24.
kovra::RecordFields shownFields() {
    // The search's record is the baseline: changedFields compares each user edit against these
    // bytes, so any field left equal to them counts as unchanged and produces no write.
    kovra::RecordFields f;
    f.mac = {2, 0, 0, 0, 0, 9};
    f.ip = {192, 168, 1, 20};
    f.subnetMask = {255, 255, 255, 0};
    f.gateway = {192, 168, 1, 1};
    f.dns1 = {192, 168, 1, 1};
    f.dns2 = {0, 0, 0, 0};  // unread, or none
    f.httpPort = 80;
    f.rtspPort = 554;
    // The name and location match the live device's Configurable name and location scopes, so an
    // untouched record yields no SetScopes.
    kovra::writeText(f.deviceName, "Door");
    kovra::writeText(f.deviceLocation, "Hall/East");
    return f;
}

// What the device holds, read live with the login.
CurrentSettings liveDevice() {
    CurrentSettings c;
    // address and shownHttpPort mirror the record's ip and httpPort. HttpPortOfADeviceFoundOnHttps
    // sets shownHttpPort to 443, which is not among the HTTP protocol's ports, and the plan then
    // refuses an HTTP port edit.
    c.address = {192, 168, 1, 20};
    c.shownHttpPort = 80;
    // Every expected SetScopes line lists only the entries flagged true, in their live order. The
    // two flagged false (type and hardware) never appear in the written list.
    c.scopes = std::vector<Scope>{{"onvif://www.onvif.org/type/video_encoder", false},
                                  {"onvif://www.onvif.org/hardware/X1", false},
                                  {"onvif://www.onvif.org/name/Door", true},
                                  {"onvif://www.onvif.org/location/Hall/East", true},
                                  {"onvif://www.onvif.org/custom/keep-me", true}};
    // HTTP holds 80 and 8080 while the record shows only 80, so an edit to 8000 is expected as
    // HTTP:8000:8080. The HTTPS 443 and RTSP 554 ports are the collisions the HttpOnThe… refusal
    // cases rely on.
    c.protocols = std::vector<ProtocolSetting>{
        {"HTTP", true, {80, 8080}}, {"HTTPS", true, {443}}, {"RTSP", true, {554}}};
    c.dns = DnsInformation{false, {{192, 168, 1, 1}, {9, 9, 9, 9}}};
    c.gateways = std::vector<Ipv4>{{192, 168, 1, 1}};
    DeviceNetworkInterface eth0;
    eth0.token = "eth0";
    eth0.dhcp = true;
    eth0.addresses = {{{192, 168, 1, 20}, 24}};
    c.interfaces = std::vector<DeviceNetworkInterface>{eth0};
    return c;
}

// The plan as lines, one per write, for a readable table.
std::vector<std::string> describe(const SetupPlan& plan) {
    std::vector<std::string> out;
    // A refusal replaces the whole table with its single line, so a refused plan can never also
    // show writes.
    if (!plan.refusal.empty()) return {"refused: " + plan.refusal};
    // Lines come in a fixed order: scopes, protocols, DNS, gateway, then interface.
    // EverythingAtOnce relies on this order for its four expected lines.
    if (plan.scopes) {
        std::string line = "SetScopes";
        for (const std::string& uri : *plan.scopes) line += " " + uri;
        out.push_back(line);
    }
    if (plan.protocols) {
        std::string line = "SetNetworkProtocols";
        for (const ProtocolSetting& protocol : *plan.protocols) {
            line += " " + protocol.name;
            // Each port is appended after a colon, so HTTP with ports 8000 and 8080 reads
            // "HTTP:8000:8080". Protocols the plan leaves out do not appear.
            for (const int port : protocol.ports) line += ":" + std::to_string(port);
        }
        out.push_back(line);
    }
    if (plan.dnsServers) {
        std::string line = "SetDNS";
        for (const Ipv4& server : *plan.dnsServers) line += " " + common::formatDotted(server);
        out.push_back(line);
    }
    if (plan.gateway)
        out.push_back("SetNetworkDefaultGateway " + common::formatDotted(*plan.gateway));
    if (plan.networkInterface) {
        out.push_back("SetNetworkInterfaces " + plan.networkInterface->token + " " +
                      common::formatDotted(plan.networkInterface->address) + "/" +
                      std::to_string(plan.networkInterface->prefixLength));
    }
    return out;
}

// One table row: an edit applied to a copy of the shown record, an optional tweak to the live
// device, and the expected description. For Refusals an empty expected means the setting must
// pass.
struct PlanCase {
    // Gives gtest the case name to print instead of a raw dump of the struct's bytes.
    friend void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    void (*edit)(kovra::RecordFields&);  // what the user typed
    void (*live)(CurrentSettings&);      // what the device holds, if not liveDevice()
    std::vector<std::string> expected;
};

class ChangedFieldPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ChangedFieldPlan, SendsOnlyWhatTheUserChanged) {
    const kovra::RecordFields shown = shownFields();
    kovra::RecordFields asked = shown;
    // The edit acts on a copy, so shown stays the search's record and only the edited bytes differ
    // between the two.
    GetParam().edit(asked);
    CurrentSettings current = liveDevice();
    // live is null for most rows. A non-null hook alters only this copy of liveDevice().
    if (GetParam().live) GetParam().live(current);
    // Changes are computed on the C records, byte against byte, so the plan sees only the fields
    // whose bytes the edit altered.
    const RecordChanges changes = changedFields(kovra::toC(shown), kovra::toC(asked));
    EXPECT_EQ(describe(planSetup(changes, current)), GetParam().expected);
}

// NothingChanged expects an empty table: an asked record equal to the shown one yields no write at
// all.
INSTANTIATE_TEST_SUITE_P(
    Fields, ChangedFieldPlan,
    ::testing::Values(
        PlanCase{"NothingChanged", [](kovra::RecordFields&) {}, nullptr, {}},
        PlanCase{"NameOnlyKeepsDhcpPortsDnsAndOtherScopes",
                 [](kovra::RecordFields& f) { kovra::writeText(f.deviceName, "Back door"); },
                 nullptr,
                 {"SetScopes onvif://www.onvif.org/name/Back%20door "
                  "onvif://www.onvif.org/location/Hall/East onvif://www.onvif.org/custom/keep-me"}},
        PlanCase{"LocationOnly",
                 [](kovra::RecordFields& f) { kovra::writeText(f.deviceLocation, "Yard"); },
                 nullptr,
                 {"SetScopes onvif://www.onvif.org/name/Door onvif://www.onvif.org/location/Yard "
                  "onvif://www.onvif.org/custom/keep-me"}},
        PlanCase{"AddressLeavesDhcpForTheNewAddressWithTheLiveMask",
                 [](kovra::RecordFields& f) {
                     f.ip = {192, 168, 1, 30};
                 },
                 nullptr,
                 {"SetNetworkInterfaces eth0 192.168.1.30/24"}},
        PlanCase{"MaskAloneKeepsTheAddress",
                 [](kovra::RecordFields& f) {
                     f.subnetMask = {255, 255, 0, 0};
                 },
                 nullptr,
                 {"SetNetworkInterfaces eth0 192.168.1.20/16"}},
        PlanCase{"GatewayAloneLeavesDhcpOn",
                 [](kovra::RecordFields& f) {
                     // A gateway edit produces only SetNetworkDefaultGateway. No interface write
                     // is planned, so eth0's DHCP setting is not touched.
                     f.gateway = {192, 168, 1, 254};
                 },
                 nullptr,
                 {"SetNetworkDefaultGateway 192.168.1.254"}},
        PlanCase{"Dns1ChangedKeepsTheLiveSecond",
                 [](kovra::RecordFields& f) {
                     f.dns1 = {1, 1, 1, 1};
                 },
                 nullptr,
                 {"SetDNS 1.1.1.1 9.9.9.9"}},
        PlanCase{"Dns2ChangedKeepsTheFirst",
                 [](kovra::RecordFields& f) {
                     f.dns2 = {8, 8, 8, 8};
                 },
                 nullptr,
                 {"SetDNS 192.168.1.1 8.8.8.8"}},
        PlanCase{"DnsUnreadNowKeepsWhatTheSearchShowed",
                 [](kovra::RecordFields& f) {
                     f.dns2 = {8, 8, 8, 8};
                 },
                 [](CurrentSettings& c) {
                     // With the live DNS unread, the first server that is kept comes from
                     // shownDns1, the value the search showed.
                     c.dns.reset();
                     c.shownDns1 = {192, 168, 1, 1};
                 },
                 {"SetDNS 192.168.1.1 8.8.8.8"}},
        PlanCase{"HttpPortReplacesOnlyTheShownOneAndNeverHttps",
                 [](kovra::RecordFields& f) { f.httpPort = 8000; },
                 nullptr,
                 {"SetNetworkProtocols HTTP:8000:8080"}},
        PlanCase{"RtspPortAlone",
                 [](kovra::RecordFields& f) { f.rtspPort = 8554; },
                 nullptr,
                 {"SetNetworkProtocols RTSP:8554"}},
        PlanCase{"UnreadValuesLeftAloneAreNotSent",
                 [](kovra::RecordFields& f) { kovra::writeText(f.deviceName, "Gate"); },
                 [](CurrentSettings& c) {
                     // With DNS, protocols, gateways and interfaces unread, a name-only edit still
                     // plans just SetScopes, because none of the unread values was changed.
                     c.dns.reset();
                     c.protocols.reset();
                     c.gateways.reset();
                     c.interfaces.reset();
                 },
                 {"SetScopes onvif://www.onvif.org/name/Gate "
                  "onvif://www.onvif.org/location/Hall/East onvif://www.onvif.org/custom/keep-me"}},
        PlanCase{"EverythingAtOnce",
                 [](kovra::RecordFields& f) {
                     f.ip = {10, 1, 0, 5};
                     f.subnetMask = {255, 255, 0, 0};
                     f.gateway = {10, 1, 0, 1};
                     f.dns1 = {10, 1, 0, 53};
                     f.rtspPort = 10554;
                 },
                 nullptr,
                 {"SetNetworkProtocols RTSP:10554", "SetDNS 10.1.0.53 9.9.9.9",
                  "SetNetworkDefaultGateway 10.1.0.1", "SetNetworkInterfaces eth0 10.1.0.5/16"}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

class Refusals : public ::testing::TestWithParam<PlanCase> {};

// Refused settings send nothing: checked on the record alone before the
// device is asked anything, and again against its live values.
TEST_P(Refusals, SettingsThatLoseTheDeviceAreRefused) {
    const kovra::RecordFields shown = shownFields();
    kovra::RecordFields asked = shown;
    GetParam().edit(asked);
    CurrentSettings current = liveDevice();
    if (GetParam().live) GetParam().live(current);
    const RecordChanges changes = changedFields(kovra::toC(shown), kovra::toC(asked));
    // The early check sees only the changes and the asked record, with no live values. It may pass
    // cases that only the live device reveals.
    const std::string early = refusalBeforeSending(changes, kovra::toC(asked));
    const std::vector<std::string> planned = describe(planSetup(changes, current));
    if (GetParam().expected.empty()) {
        EXPECT_EQ(early, "");
        // For an accepted setting the plan may be empty or list writes, but its first line must
        // not start with "refused". rfind with a start of 0 is a prefix test.
        EXPECT_TRUE(planned.empty() || planned[0].rfind("refused", 0) != 0) << planned[0];
    } else {
        // The record alone may not show it (a live port); the plan always does.
        ASSERT_EQ(planned.size(), 1u);
        // The plan holds the live values, so it must carry every refusal, including those the
        // record alone cannot show.
        EXPECT_EQ(planned[0], GetParam().expected[0]);
        if (!early.empty()) {
            // When the early check does refuse, its text must match the plan's refusal exactly.
            EXPECT_EQ("refused: " + early, GetParam().expected[0]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Refusals,
    ::testing::Values(PlanCase{"Loopback",
                               [](kovra::RecordFields& f) {
                                   f.ip = {127, 0, 0, 5};
                               },
                               nullptr,
                               {"refused: a loopback address"}},
                      PlanCase{"ThisNetwork",
                               [](kovra::RecordFields& f) {
                                   f.ip = {0, 1, 2, 3};
                               },
                               nullptr,
                               {"refused: an address in 0.0.0.0/8"}},
                      PlanCase{"MulticastLow",
                               [](kovra::RecordFields& f) {
                                   // 224 and 239 are the lowest and highest first bytes tested as
                                   // multicast, one case each.
                                   f.ip = {224, 0, 0, 1};
                               },
                               nullptr,
                               {"refused: a multicast address"}},
                      PlanCase{"MulticastHigh",
                               [](kovra::RecordFields& f) {
                                   f.ip = {239, 255, 255, 250};
                               },
                               nullptr,
                               {"refused: a multicast address"}},
                      PlanCase{"JustBelowMulticast",
                               [](kovra::RecordFields& f) {
                                   // 223 sits just below the multicast range. The gateway moves
                                   // into the same /24, so the gateway-outside rule does not
                                   // refuse this case instead.
                                   f.ip = {223, 1, 1, 1};
                                   f.gateway = {223, 1, 1, 254};
                               },
                               nullptr,
                               {}},
                      PlanCase{"ClassE",
                               [](kovra::RecordFields& f) {
                                   f.ip = {240, 1, 1, 1};
                               },
                               nullptr,
                               {"refused: an address in 240.0.0.0/4"}},
                      PlanCase{"LimitedBroadcast",
                               [](kovra::RecordFields& f) {
                                   f.ip = {255, 255, 255, 255};
                               },
                               nullptr,
                               {"refused: an address in 240.0.0.0/4"}},
                      PlanCase{"SubnetNetwork",
                               [](kovra::RecordFields& f) {
                                   // Under /24 a host part of 0 is the network address, and a host
                                   // part of 255 (next case) is the broadcast address.
                                   f.ip = {192, 168, 1, 0};
                               },
                               nullptr,
                               {"refused: the subnet's network address"}},
                      PlanCase{"SubnetBroadcast",
                               [](kovra::RecordFields& f) {
                                   f.ip = {192, 168, 1, 255};
                               },
                               nullptr,
                               {"refused: the subnet's broadcast address"}},
                      PlanCase{"HostAllOnesOfSlash16IsFine",
                               [](kovra::RecordFields& f) {
                                   f.subnetMask = {255, 255, 0, 0};
                                   f.ip = {192, 168, 1, 255};
                               },
                               nullptr,
                               {}},
                      PlanCase{"MaskWithHole",
                               [](kovra::RecordFields& f) {
                                   f.subnetMask = {255, 0, 255, 0};
                               },
                               nullptr,
                               {"refused: a subnet mask that is not contiguous"}},
                      PlanCase{"MaskLowBitSet",
                               [](kovra::RecordFields& f) {
                                   f.subnetMask = {255, 255, 255, 1};
                               },
                               nullptr,
                               {"refused: a subnet mask that is not contiguous"}},
                      PlanCase{"MaskZero",
                               [](kovra::RecordFields& f) {
                                   // A zero mask gets its own message, separate from the
                                   // contiguity check.
                                   f.subnetMask = {0, 0, 0, 0};
                               },
                               nullptr,
                               {"refused: a subnet mask of 0.0.0.0"}},
                      PlanCase{"Slash31",
                               [](kovra::RecordFields& f) {
                                   // 254 in the last byte is /31 and 255 is /32. Both share one
                                   // message.
                                   f.subnetMask = {255, 255, 255, 254};
                               },
                               nullptr,
                               {"refused: a /31 or /32 subnet mask"}},
                      PlanCase{"Slash32",
                               [](kovra::RecordFields& f) {
                                   f.subnetMask = {255, 255, 255, 255};
                               },
                               nullptr,
                               {"refused: a /31 or /32 subnet mask"}},
                      PlanCase{"GatewayOutsideTheSubnet",
                               [](kovra::RecordFields& f) {
                                   f.gateway = {192, 168, 2, 1};
                               },
                               nullptr,
                               {"refused: a gateway outside the subnet"}},
                      PlanCase{"GatewayOnTheBroadcast",
                               [](kovra::RecordFields& f) {
                                   // The gateway on .255 is refused even though it is inside the
                                   // /24.
                                   f.gateway = {192, 168, 1, 255};
                               },
                               nullptr,
                               {"refused: a gateway on the subnet's broadcast address"}},
                      PlanCase{"AddressIsTheGateway",
                               [](kovra::RecordFields& f) {
                                   // The new address collides with the unchanged gateway
                                   // 192.168.1.1.
                                   f.ip = {192, 168, 1, 1};
                               },
                               nullptr,
                               {"refused: a gateway equal to the device's address"}},
                      PlanCase{"NewAddressLeavesTheGatewayBehind",
                               [](kovra::RecordFields& f) {
                                   f.ip = {10, 0, 0, 5};
                               },
                               nullptr,
                               {"refused: a gateway outside the subnet"}},
                      PlanCase{"HttpOnTheHttpsPort",
                               [](kovra::RecordFields& f) { f.httpPort = 443; },
                               nullptr,
                               {"refused: an HTTP port another protocol uses"}},
                      PlanCase{"HttpOnTheRtspPort",
                               [](kovra::RecordFields& f) { f.httpPort = 554; },
                               nullptr,
                               {"refused: an HTTP port another protocol uses"}},
                      PlanCase{"PortOutOfRange",
                               [](kovra::RecordFields& f) { f.rtspPort = 65536; },
                               nullptr,
                               {"refused: a port outside 1..65535"}},
                      PlanCase{
                          "HttpPortOfADeviceFoundOnHttps",
                          [](kovra::RecordFields& f) { f.httpPort = 8000; },
                          [](CurrentSettings& c) { c.shownHttpPort = 443; },
                          {"refused: the HTTP port shown is not one of the device's HTTP ports"}},
                      PlanCase{"AddressWithInterfacesUnread",
                               [](kovra::RecordFields& f) {
                                   // An address edit needs the live interfaces, and a name edit
                                   // needs the live scopes (next case). With either unread, the
                                   // edit is refused rather than planned.
                                   f.ip = {192, 168, 1, 30};
                               },
                               [](CurrentSettings& c) { c.interfaces.reset(); },
                               {"refused: the device's interfaces could not be read"}},
                      PlanCase{"NameWithScopesUnread",
                               [](kovra::RecordFields& f) { kovra::writeText(f.deviceName, "X"); },
                               [](CurrentSettings& c) { c.scopes.reset(); },
                               {"refused: the device's scopes could not be read"}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// A name the record had to cut, a Latin-1 scope and extra scopes: left
// alone they are never rewritten, and an edit of one replaces only it.
TEST(Scopes, OnlyTheEditedScopeIsReplacedAndTheRestKeptByteForByte) {
    std::string cjk;
    for (int i = 0; i < 20; ++i) cjk += "\xE5\xA4\xA7";  // 60 bytes: cut to 45 in the record
    // Only the first entry is not Configurable. It is dropped from every result, leaving five
    // entries that are rewritten or kept.
    const std::vector<Scope> live{
        {"onvif://www.onvif.org/type/video_encoder", false},
        {"onvif://www.onvif.org/name/Caf%E9", true},  // Latin-1, not UTF-8
        {"onvif://www.onvif.org/name/" + percentEncode(cjk, false), true},
        {"onvif://www.onvif.org/location/" + percentEncode(cjk, true), true},
        {"onvif://www.onvif.org/location/second%20floor", true},
        {"odm:custom/ZZ%2fyy", true},
    };
    // The location edited: both names (the Latin-1 and the long one) and the
    // second location stay exactly as the device wrote them.
    EXPECT_EQ(
        replaceScopes(live, std::nullopt, std::string("Yard")),
        (std::vector<std::string>{
            "onvif://www.onvif.org/name/Caf%E9", live[2].uri, "onvif://www.onvif.org/location/Yard",
            "onvif://www.onvif.org/location/second%20floor", "odm:custom/ZZ%2fyy"}));
    // The name edited: only the first Configurable name (the one shown).
    const auto renamed = replaceScopes(live, std::string("Gate"), std::nullopt);
    // The first Configurable name, Caf%E9, is the one replaced. The cut CJK name and location
    // follow with their live bytes.
    EXPECT_EQ(renamed[0], "onvif://www.onvif.org/name/Gate");
    EXPECT_EQ(renamed[1], live[2].uri);
    EXPECT_EQ(renamed[2], live[3].uri);
    // The name blanked removes it; a device without one gets one.
    EXPECT_EQ(replaceScopes(live, std::string(), std::nullopt).size(), 4u);
    // Without any name scope, the new one is appended after the existing entries.
    EXPECT_EQ(replaceScopes({{"odm:x", true}}, std::string("New"), std::nullopt),
              (std::vector<std::string>{"odm:x", "onvif://www.onvif.org/name/New"}));

    // The record shows the long name cut to whole characters; handed back
    // unchanged, the name is not a change.
    kovra::RecordFields shown;
    // 45 bytes is exactly 15 whole three-byte characters, so the cut splits no character.
    kovra::writeText(shown.deviceName, cjk.substr(0, 45));
    kovra::writeText(shown.deviceLocation, "Yard");
    kovra::RecordFields asked = shown;
    // Identical records, including the cut name, report no change at all.
    EXPECT_FALSE(changedFields(kovra::toC(shown), kovra::toC(asked)).any());
    kovra::writeText(asked.deviceLocation, "Gate");
    const RecordChanges changes = changedFields(kovra::toC(shown), kovra::toC(asked));
    // The cut name handed back unchanged is still not a change. The location carries its new text
    // "Gate".
    EXPECT_FALSE(changes.name);
    EXPECT_EQ(changes.location, "Gate");
}

}  // namespace
}  // namespace searchlib
