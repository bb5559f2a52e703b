// Cameras as they are in the field, which a careful client must leave as they
// are: what each quirk answers, what its writes keep or drop, who it lets in,
// where it says it is, and what reaches the log.

#include <gtest/gtest.h>

#include <functional>

#include "onvif/Security.h"
#include "tools/devsim/onvif/DeviceService.h"
#include "tools/devsim/onvif/OnvifSimulator.h"

namespace devsim::onvif {
namespace {

using namespace std::chrono_literals;

// Checks the simulated camera's quirk switches, both through handleRequest on one DeviceState and
// through the fleet builder and the simulator. basicDevice gives a camera that takes Basic only.
// post wraps a body in a SOAP 1.2 envelope and sends it as if it arrived at the device's own
// address and port, stamped with the wall clock. The tests then read back the response,
// state.pending, the recorded writes and the silent and reboot flags. The table suites apply one
// quirk or one Authorization value per case. The other tests send several requests in order to one
// state, so each later request sees what earlier writes left pending.
OnvifDevice basicDevice() {
    OnvifDevice d;
    d.endpoint = "urn:uuid:0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";
    d.mac = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    d.model = "NV-2210";
    d.name = "Gate";
    d.location = "Yard";
    d.network = {{10, 77, 3, 4}, 16, false, {10, 77, 0, 1}, {10, 77, 0, 2},
                 {10, 77, 0, 3}, 80, 554};
    // The one account that post's default Authorization logs in with.
    d.accounts = {{"admin", "9999", UserLevel::Administrator}};
    // Basic keeps the requests short; the quirks do not depend on the scheme.
    d.acceptsDigest = false;
    d.acceptsUsernameToken = false;
    d.acceptsBasic = true;
    return d;
}

// Base64-encodes the raw bytes of "user:password" after the scheme word. Because nothing is
// checked, it also builds the wrong-password headers the tests need, such as "admin:999".
std::string basic(std::string_view userAndPassword) {
    const std::vector<std::uint8_t> bytes(userAndPassword.begin(), userAndPassword.end());
    return "Basic " + ::onvif::base64Encode(bytes);
}

// Declares only the s, tds and tt prefixes, which are all that this file's bodies use. The body is
// inserted as given, with no escaping.
std::string envelope(std::string_view body) {
    return std::string(R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" )"
                       R"(xmlns:tds="http://www.onvif.org/ver10/device/wsdl" )"
                       R"(xmlns:tt="http://www.onvif.org/ver10/schema"><s:Body>)") +
           std::string(body) + "</s:Body></s:Envelope>";
}

// The local address and port tell the device where it was reached. https picks 443 in place of the
// configured HTTP port, which changes the scheme the device writes into its XAddrs. The wall clock
// is enough here because Basic carries no timestamp.
ServiceOutcome post(DeviceState& state, std::string_view body,
                    std::string authorization = basic("admin:9999"), bool https = false) {
    ServiceRequest request;
    request.body = envelope(body);
    request.authorization = std::move(authorization);
    ServiceContext context;
    context.localAddress = state.device.network.ip;
    context.localPort = https ? 443 : state.device.network.httpPort;
    context.https = https;
    context.deviceNow = std::chrono::system_clock::now();
    return handleRequest(state, request, context);
}

// One read checked against one quirk. quirk edits a basicDevice copy, and every string in expected
// must occur somewhere in the answer body, in any order.
struct ReadCase {
    const char* name;
    std::function<void(OnvifDevice&)> quirk;
    const char* body;
    int status;
    std::vector<std::string> expected;  ///< texts the answer must hold
    bool https = false;
};

class OnvifQuirkReads : public testing::TestWithParam<ReadCase> {};

// The quirk is applied before the DeviceState is made from the device, so the state starts out
// with it.
TEST_P(OnvifQuirkReads, AnswerAsTheCameraIs) {
    const ReadCase& c = GetParam();
    OnvifDevice device = basicDevice();
    c.quirk(device);
    DeviceState state(device);
    const ServiceOutcome outcome = post(state, c.body, basic("admin:9999"), c.https);
    // On a status mismatch the body is printed, so the fault's subcode shows in the test log.
    EXPECT_EQ(outcome.response.status, c.status) << outcome.response.body;
    for (const std::string& text : c.expected)
        EXPECT_NE(outcome.response.body.find(text), std::string::npos)
            << text << " in " << outcome.response.body;
}

// With DHCP on, the address is reported under FromDHCP instead of Manual. DnsFails turns GetDNS
// into a 500 Receiver fault with subcode ter:Action. A second HTTP port follows the first inside
// the same HTTP entry, 80 and then 8080.
INSTANTIATE_TEST_SUITE_P(
    Table, OnvifQuirkReads,
    testing::Values(
        ReadCase{"dhcp_interface",
                 [](OnvifDevice& d) { d.network.dhcp = true; },
                 "<tds:GetNetworkInterfaces/>",
                 200,
                 {"<tt:FromDHCP><tt:Address>10.77.3.4</tt:Address>", "<tt:DHCP>true</tt:DHCP>"}},
        ReadCase{"dhcp_dns",
                 [](OnvifDevice& d) { d.network.dhcp = true; },
                 "<tds:GetDNS/>",
                 200,
                 {"<tt:FromDHCP>true</tt:FromDHCP><tt:DNSFromDHCP><tt:Type>IPv4</tt:Type>"
                  "<tt:IPv4Address>10.77.0.2</tt:IPv4Address>"}},
        ReadCase{"dns_fails",
                 [](OnvifDevice& d) { d.fault = OnvifFault::DnsFails; },
                 "<tds:GetDNS/>",
                 500,
                 {"SOAP-ENV:Receiver", "ter:Action"}},
        ReadCase{"two_http_ports",
                 [](OnvifDevice& d) { d.network.extraHttpPort = 8080; },
                 "<tds:GetNetworkProtocols/>",
                 200,
                 {"<tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>80</tt:Port>"
                  "<tt:Port>8080</tt:Port>"}},
        ReadCase{"https_only_protocols",
                 [](OnvifDevice& d) {
                     d.network.httpEnabled = false;
                     d.network.httpsEnabled = true;
                 },
                 "<tds:GetNetworkProtocols/>",
                 200,
                 {"<tt:Name>HTTP</tt:Name><tt:Enabled>false</tt:Enabled>",
                  "<tt:Name>HTTPS</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>443</tt:Port>"}},
        ReadCase{"https_only_addresses",
                 [](OnvifDevice& d) {
                     // This case is also sent over HTTPS (its last field), and the expected XAddrs
                     // carry the https scheme with no port.
                     d.network.httpEnabled = false;
                     d.network.httpsEnabled = true;
                 },
                 "<tds:GetCapabilities/>",
                 200,
                 {"<tt:XAddr>https://10.77.3.4/onvif/device_service</tt:XAddr>",
                  "<tt:XAddr>https://10.77.3.4/onvif/media_service</tt:XAddr>"},
                 true},
        ReadCase{"extra_and_latin1_scopes",
                 [](OnvifDevice& d) {
                     // latin1Scopes makes the name scope percent-encode é as the single Latin-1
                     // byte %E9, where the default encoding gives the two UTF-8 bytes. The extra
                     // scope is passed through unchanged, so its %C3%B8 stays as written.
                     d.name = "Caméra";
                     d.latin1Scopes = true;
                     d.extraScopes = {"onvif://www.onvif.org/location/city/Troms%C3%B8"};
                 },
                 "<tds:GetScopes/>",
                 200,
                 {"<tt:ScopeDef>Configurable</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/"
                  "name/Cam%E9ra</tt:ScopeItem>",
                  "<tt:ScopeDef>Configurable</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/"
                  "location/city/Troms%C3%B8</tt:ScopeItem>"}}),
    [](const auto& info) { return std::string(info.param.name); });

std::string protocols(std::string_view entries) {
    return "<tds:SetNetworkProtocols>" + std::string(entries) + "</tds:SetNetworkProtocols>";
}

// Builds one NetworkProtocols entry with any number of Port children. For example,
// protocol("HTTP", true, {81, 8080}) yields two Port elements, and protocols wraps one or more
// entries in a SetNetworkProtocols call.
std::string protocol(std::string_view name, bool enabled, std::vector<int> ports) {
    std::string out = "<tds:NetworkProtocols><tt:Name>" + std::string(name) +
                      "</tt:Name><tt:Enabled>" + (enabled ? "true" : "false") + "</tt:Enabled>";
    for (const int port : ports) out += "<tt:Port>" + std::to_string(port) + "</tt:Port>";
    return out + "</tds:NetworkProtocols>";
}

TEST(OnvifQuirks, SetNetworkProtocolsKeepsOrDropsTheSecondHttpPortAsAsked) {
    OnvifDevice device = basicDevice();
    device.network.extraHttpPort = 8080;
    DeviceState state(device);
    // With two ports, the first becomes the pending httpPort and the second the pending
    // extraHttpPort. The record keeps both the chosen port and the full list.
    auto outcome = post(state, protocols(protocol("HTTP", true, {81, 8080})));
    ASSERT_EQ(outcome.response.status, 200) << outcome.response.body;
    EXPECT_EQ(state.pending.httpPort, 81);
    EXPECT_EQ(state.pending.extraHttpPort, 8080);
    EXPECT_EQ(outcome.writes.at(0).values.dump(),
              R"({"op":"SetNetworkProtocols","protocols":[{"name":"HTTP","enabled":true,)"
              R"("port":81,"ports":[81,8080]}],"result":"ok"})");
    // One port given: the camera serves that one only, as a real one does.
    outcome = post(state, protocols(protocol("HTTP", true, {82})));
    ASSERT_EQ(outcome.response.status, 200);
    EXPECT_EQ(state.pending.httpPort, 82);
    EXPECT_EQ(state.pending.extraHttpPort, 0);
    // Two protocols on one port are refused.
    outcome = post(state, protocols(protocol("HTTP", true, {554, 80})));
    EXPECT_EQ(outcome.response.status, 400);
    EXPECT_EQ(state.pending.httpPort, 82);
}

TEST(OnvifQuirks, HttpsOnlyCameraKeepsOneWayIn) {
    OnvifDevice device = basicDevice();
    device.fault = OnvifFault::HttpsOnly;
    device.network.httpEnabled = false;
    device.network.httpsEnabled = true;
    DeviceState state(device);
    // HTTP is already off, and this request keeps it off while moving HTTPS to 8443. It is
    // accepted because one way in remains.
    auto outcome =
        post(state, protocols(protocol("HTTP", false, {80}) + protocol("HTTPS", true, {8443}) +
                              protocol("RTSP", true, {554})));
    ASSERT_EQ(outcome.response.status, 200) << outcome.response.body;
    EXPECT_EQ(state.pending.httpsPort, 8443);
    // Only HTTPS is named here. HTTP stays off from the pending settings, so switching HTTPS off
    // would leave no protocol to reach the camera by.
    outcome = post(state, protocols(protocol("HTTPS", false, {8443})));
    EXPECT_EQ(outcome.response.status, 400) << "both off would lose the camera";
    EXPECT_TRUE(state.pending.httpsEnabled);
}

// challenge is compared as a prefix, so an empty one accepts any header value, and also its
// absence.
struct AuthCase {
    const char* name;
    std::string authorization;
    int status;
    const char* challenge;  ///< the WWW-Authenticate value's start, or empty
};

class OnvifBasicOnly : public testing::TestWithParam<AuthCase> {};

// The last WWW-Authenticate header wins if there are several. With none, challenge stays empty,
// which only the cases with an empty expected prefix accept.
TEST_P(OnvifBasicOnly, TakesBasicAndChallengesWithIt) {
    DeviceState state(basicDevice());
    const ServiceOutcome outcome =
        post(state, "<tds:GetDeviceInformation/>", GetParam().authorization);
    EXPECT_EQ(outcome.response.status, GetParam().status);
    std::string challenge;
    for (const auto& [name, value] : outcome.response.headers)
        if (name == "WWW-Authenticate") challenge = value;
    EXPECT_TRUE(challenge.starts_with(GetParam().challenge)) << challenge;
}

// lower_case_scheme keeps the base64 part (substr(6) drops "Basic ") and lowercases only the
// scheme word. digest_offered shows that a Basic-only camera answers a Digest header with a Basic
// challenge, not a Digest one.
INSTANTIATE_TEST_SUITE_P(
    Table, OnvifBasicOnly,
    testing::Values(
        AuthCase{"right", basic("admin:9999"), 200, ""},
        AuthCase{"lower_case_scheme", "basic " + basic("admin:9999").substr(6), 200, ""},
        AuthCase{"wrong_password", basic("admin:999"), 401, "Basic realm=\"devsim ONVIF\""},
        AuthCase{"none", "", 401, "Basic realm="},
        AuthCase{"not_base64", "Basic ***", 401, "Basic realm="},
        AuthCase{"digest_offered", "Digest username=\"admin\"", 401, "Basic realm="}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case is sent in turn to one state. Writes stopped by missing or wrong credentials or by an
// unsupported operation are logged with refused set. A read such as GetUsers logs nothing at all.
// An admin's SetScopes is logged with its values and result ok.
TEST(OnvifQuirks, WritesRefusedBeforeReadingAreRecordedAsRefused) {
    DeviceState state(basicDevice());
    const std::string scopes =
        "<tds:SetScopes><tds:Scopes>onvif://www.onvif.org/name/X</tds:Scopes></tds:SetScopes>";
    const struct {
        std::string body;
        std::string authorization;
        const char* record;  ///< empty: nothing recorded
        bool refused;
    } cases[] = {
        {scopes, "", R"({"op":"SetScopes","result":"unauthenticated"})", true},
        {scopes, basic("admin:x"), R"({"op":"SetScopes","result":"ter:NotAuthorized"})", true},
        {"<tds:SetHostname><tds:Name>x</tds:Name></tds:SetHostname>", basic("admin:9999"),
         R"({"op":"SetHostname","result":"ter:ActionNotSupported"})", true},
        {"<tds:GetUsers/>", basic("admin:9999"), "", false},
        {scopes, basic("admin:9999"),
         R"({"op":"SetScopes","scopes":["onvif://www.onvif.org/name/X"],"result":"ok"})", false},
    };
    for (const auto& c : cases) {
        const ServiceOutcome outcome = post(state, c.body, c.authorization);
        // An empty record string marks "nothing recorded". Its first character is tested, so ""
        // means no write is expected.
        if (!*c.record) {
            EXPECT_TRUE(outcome.writes.empty()) << c.body;
            continue;
        }
        // Each write request yields exactly one record. ASSERT stops the case before writes[0] is
        // read from an empty list.
        ASSERT_EQ(outcome.writes.size(), 1u) << c.body;
        EXPECT_EQ(outcome.writes[0].values.dump(), c.record);
        EXPECT_EQ(outcome.writes[0].refused, c.refused) << c.record;
    }
}

// A camera that refuses to restart says so, keeps running and still logs the
// write it was asked for.
TEST(OnvifQuirks, RebootRefusedAnswersAFaultAndKeepsRunning) {
    OnvifDevice device = basicDevice();
    device.fault = OnvifFault::RebootRefused;
    DeviceState state(device);
    const ServiceOutcome outcome = post(state, "<tds:SystemReboot/>");
    EXPECT_EQ(outcome.response.status, 500);
    EXPECT_NE(outcome.response.body.find("ter:Action"), std::string::npos);
    EXPECT_FALSE(outcome.reboot);
    ASSERT_EQ(outcome.writes.size(), 1u);
    EXPECT_EQ(outcome.writes[0].values.dump(), R"({"op":"SystemReboot","result":"ter:Action"})");
    // refused is set only for writes stopped before the operation ran, as the previous test shows.
    // This one ran and failed, so its fault is carried in result alone.
    EXPECT_FALSE(outcome.writes[0].refused);
    // The camera still answers reads afterwards, so the refusal did not take it down.
    EXPECT_EQ(post(state, "<tds:GetScopes/>").response.status, 200);
}

// Answers the first requests, then takes every later one without a word,
// whatever it asks.
TEST(OnvifQuirks, ACameraThatFallsSilentAnswersItsFirstRequestsOnly) {
    OnvifDevice device = basicDevice();
    // Every request counts toward the two answers, whatever its operation. Repeating
    // GetSystemDateAndTime as the third request shows that silence does not depend on which
    // operation is asked.
    device.answersBeforeSilence = 2;
    DeviceState state(device);
    const char* asked[] = {"<tds:GetSystemDateAndTime/>", "<tds:GetDeviceInformation/>",
                           "<tds:GetSystemDateAndTime/>", "<tds:GetScopes/>"};
    std::vector<bool> silent;
    for (const char* body : asked) silent.push_back(post(state, body).silent);
    EXPECT_EQ(silent, (std::vector<bool>{false, false, true, true}));
}

// Most cameras refuse their own address as gateway; lenient firmware checks
// only that the gateway is on its subnet.
TEST(OnvifQuirks, OwnAddressAsGatewayRefusedUnlessTheFirmwareIsLenient) {
    const std::string ownAddress =
        "<tds:SetNetworkDefaultGateway><tds:IPv4Address>10.77.3.4</tds:IPv4Address>"
        "</tds:SetNetworkDefaultGateway>";
    const std::string offLink =
        "<tds:SetNetworkDefaultGateway><tds:IPv4Address>192.168.1.1</tds:IPv4Address>"
        "</tds:SetNetworkDefaultGateway>";
    for (const bool lenient : {false, true}) {
        OnvifDevice device = basicDevice();
        device.gatewayMayBeOwnAddress = lenient;
        DeviceState state(device);
        EXPECT_EQ(post(state, offLink).response.status, 400) << lenient;
        const ServiceOutcome outcome = post(state, ownAddress);
        EXPECT_EQ(outcome.response.status, lenient ? 200 : 400) << outcome.response.body;
        // When refused, the pending gateway stays at basicDevice's 10.77.0.1. When lenient, it
        // takes the camera's own address.
        EXPECT_EQ(state.pending.gateway,
                  lenient ? (common::Ipv4{10, 77, 3, 4}) : (common::Ipv4{10, 77, 0, 1}));
    }
}

// Most cameras take a new address at their next boot; some take it at once
// and say that no restart is needed.
TEST(OnvifQuirks, NewAddressAtTheNextBootOrAtOnce) {
    const std::string readdress =
        "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken>"
        "<tds:NetworkInterface><tt:Enabled>true</tt:Enabled><tt:IPv4><tt:Enabled>true"
        "</tt:Enabled><tt:Manual><tt:Address>10.77.5.6</tt:Address><tt:PrefixLength>16"
        "</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP></tt:IPv4>"
        "</tds:NetworkInterface></tds:SetNetworkInterfaces>";
    for (const bool atOnce : {false, true}) {
        OnvifDevice device = basicDevice();
        device.appliesInterfaceAtOnce = atOnce;
        DeviceState state(device);
        const ServiceOutcome outcome = post(state, readdress);
        ASSERT_EQ(outcome.response.status, 200) << outcome.response.body;
        EXPECT_NE(outcome.response.body.find(atOnce ? "<tds:RebootNeeded>false"
                                                    : "<tds:RebootNeeded>true"),
                  std::string::npos)
            << outcome.response.body;
        // The pending settings always take the new address. The running address changes only for a
        // camera that applies it at once, and GetNetworkInterfaces reports the running one.
        EXPECT_EQ(state.pending.ip, (common::Ipv4{10, 77, 5, 6}));
        EXPECT_EQ(state.device.network.ip,
                  atOnce ? (common::Ipv4{10, 77, 5, 6}) : (common::Ipv4{10, 77, 3, 4}));
        EXPECT_NE(post(state, "<tds:GetNetworkInterfaces/>")
                      .response.body.find(atOnce ? "10.77.5.6" : "10.77.3.4"),
                  std::string::npos);
    }
}

TEST(OnvifQuirks, FleetDrawsEachQuirkWithoutChangingTheOtherDevices) {
    OnvifFleetOptions plain;
    plain.count = 4;
    OnvifFleetOptions quirky = plain;
    // Every quirk is asked for once, except foreignXAddr twice, which gives 10 quirky devices.
    // Added to the 4 plain ones, that is the 14 checked below.
    quirky.clonedMac = quirky.dhcp = quirky.twoHttpPorts = quirky.httpsOnly = 1;
    quirky.dnsFails = quirky.extraScopes = quirky.latin1Name = quirky.basicOnly = 1;
    quirky.foreignXAddr = 2;
    quirky.foreignHosts = {"10.77.0.3:8081", "127.0.0.1"};
    const Subnet subnet{{10, 77, 0, 0}, 16};
    std::vector<OnvifDevice> before, after;
    std::string error;
    ASSERT_TRUE(makeOnvifFleet(plain, 5, subnet, {}, before, error));
    ASSERT_TRUE(makeOnvifFleet(quirky, 5, subnet, {}, after, error)) << error;
    ASSERT_EQ(after.size(), 14u);
    // The plain devices come first and must look the same to the finder whether or not quirky
    // devices follow, so adding quirks never changes them.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(seenByFinder(before[i], true), seenByFinder(after[i], true));

    std::map<OnvifFault, std::vector<const OnvifDevice*>> byFault;
    for (const OnvifDevice& d : after) byFault[d.fault].push_back(&d);
    // The cloned MAC is copied from the first device of the fleet.
    EXPECT_EQ(byFault[OnvifFault::ClonedMac][0]->mac, after[0].mac);
    EXPECT_TRUE(byFault[OnvifFault::Dhcp][0]->network.dhcp);
    EXPECT_EQ(byFault[OnvifFault::TwoHttpPorts][0]->network.extraHttpPort, 8080);
    EXPECT_FALSE(byFault[OnvifFault::HttpsOnly][0]->network.httpEnabled);
    EXPECT_STREQ(authName(*byFault[OnvifFault::BasicOnly][0]), "basic");
    // The second ForeignXAddr device takes the second entry of foreignHosts, so hosts are handed
    // out in order.
    EXPECT_EQ(byFault[OnvifFault::ForeignXAddr][1]->xaddrHost, "127.0.0.1");
    // The Latin-1 name "Caméra Entrée 1" appears in the scope with é as %E9 and spaces as %20. The
    // finder still reports the name as written.
    const auto scopes = defaultScopes(*byFault[OnvifFault::Latin1Name][0]);
    EXPECT_NE(std::find(scopes.begin(), scopes.end(),
                        "onvif://www.onvif.org/name/Cam%E9ra%20Entr%E9e%201"),
              scopes.end());
    EXPECT_EQ(seenByFinder(*byFault[OnvifFault::Latin1Name][0], true)["name"], "Caméra Entrée 1");

    OnvifFleetOptions onlyClones;
    onlyClones.clonedMac = 1;
    // makeOnvifFleet reports the failure through its return value, and the error text is not
    // checked here.
    EXPECT_FALSE(makeOnvifFleet(onlyClones, 5, subnet, {}, after, error));
}

TEST(OnvifQuirks, CamerasSayWhereTheyAreAndAreServedThere) {
    OnvifFleetOptions fleet;
    fleet.count = 1;
    // One plain device is followed by the quirky ones in the order twoHttpPorts, httpsOnly,
    // foreignXAddr, which are indices 1, 2 and 3 below.
    fleet.twoHttpPorts = fleet.httpsOnly = fleet.foreignXAddr = 1;
    fleet.foreignHosts = {"10.77.0.3:8081"};
    std::vector<OnvifDevice> devices;
    std::string error;
    ASSERT_TRUE(makeOnvifFleet(fleet, 5, Subnet{{10, 77, 0, 0}, 16}, {}, devices, error));
    OnvifSimulator sim({}, devices);
    const SteadyTime t0{std::chrono::seconds(100)};
    sim.start(t0);
    std::vector<OnvifAction> actions;
    sim.collectDue(t0, actions);
    const auto ip = [&](std::size_t i) { return common::formatDotted(devices[i].network.ip); };
    // Addresses on the scheme's default port (80 for HTTP, 443 for HTTPS) carry no port. A foreign
    // host is advertised exactly as given, port included.
    EXPECT_EQ(sim.xaddrs(1), std::vector<std::string>{"http://" + ip(1) + "/onvif/device_service"});
    EXPECT_EQ(sim.xaddrs(2),
              std::vector<std::string>{"https://" + ip(2) + "/onvif/device_service"});
    EXPECT_EQ(sim.xaddrs(3),
              std::vector<std::string>{"http://10.77.0.3:8081/onvif/device_service"});

    ServiceRequest request;
    request.body = envelope("<tds:GetSystemDateAndTime/>");
    // Routes a request by destination address and port. device is the index of the simulated
    // camera that took it.
    const auto at = [&](std::size_t i, int port) {
        return sim.onHttpRequest(request, devices[i].network.ip, port, t0 + 1s,
                                 std::chrono::system_clock::now());
    };
    EXPECT_EQ(at(1, 80).device, 1u);
    // The extra HTTP port 8080 reaches the same camera as port 80.
    EXPECT_EQ(at(1, 8080).device, 1u);
    EXPECT_EQ(at(2, 443).device, 2u);
    // The HTTPS-only camera takes nothing on port 80, so a request there goes unanswered.
    EXPECT_TRUE(at(2, 80).outcome.silent) << "HTTP is off";
    // The simulator's listening ports are the union over all devices, so 443 and 8080 appear next
    // to the plain 80.
    const std::vector<int> ports = sim.httpPorts();
    for (const int port : {80, 443, 8080})
        EXPECT_NE(std::find(ports.begin(), ports.end(), port), ports.end()) << port;
}

}  // namespace
}  // namespace devsim::onvif
