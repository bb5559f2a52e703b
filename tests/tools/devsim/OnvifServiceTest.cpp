// The device management service of one simulated camera: authentication
// (UsernameToken and Digest), access classes, answers, writes and faults.

#include <gtest/gtest.h>

#include "onvif/HttpDigest.h"
#include "onvif/Security.h"
#include "onvif/Xml.h"
#include "tools/devsim/onvif/DeviceService.h"

namespace devsim::onvif {
namespace {

using ::onvif::parseDateTime;

// Exercises one simulated camera's device and media services by calling handleRequest with a fixed
// ServiceContext: the device's own address and port, a fixed device clock, and an addressTaken
// hook that marks a single address as in use. The fixture builds SOAP 1.2 envelopes and
// WS-Security UsernameTokens. tokenFor stamps tokens with context.deviceNow, so moving that clock
// in a test moves both what the device checks against and what fresh tokens claim. The tests cover
// token and Digest logins, which operations need which user level, what reads report, how writes
// change the running or pending settings and are recorded, and which SOAP fault each bad request
// gets.
OnvifDevice testDevice() {
    OnvifDevice d;
    d.endpoint = "urn:uuid:0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";
    d.mac = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    d.manufacturer = "Northgate Vision";
    d.model = "NV-2210";
    d.firmware = "V2.1.7 build 21234";
    d.serial = "SN0000000042";
    d.name = "Café Nord";
    d.location = "Main Gate";
    // HTTP port 8080 here, unlike the usual 80, so the advertised XAddrs must carry :8080.
    d.network = {{10, 77, 3, 4}, 16,   false, {10, 77, 0, 1}, {10, 77, 0, 2},
                 {10, 77, 0, 3}, 8080, 554};
    // An administrator and a plain user, so access tests can tell reads from writes by user level.
    d.accounts = {{"admin", "9999", UserLevel::Administrator}, {"viewer", "view", UserLevel::User}};
    return d;
}

class OnvifService : public testing::Test {
protected:
    OnvifService() : state(testDevice()) {
        context.localAddress = {10, 77, 3, 4};
        context.localPort = 8080;
        // A fixed device clock makes token Created times and the GetSystemDateAndTime answer
        // reproducible. Its hour and minute, 16 and 30, are read back in
        // AnswersCarryTheDevicesSettingsAndAddress.
        context.deviceNow = *parseDateTime("2014-12-24T16:30:00Z");
        context.addressTaken = [](const common::Ipv4& a) {
            return a == common::Ipv4{10, 77, 9, 9};
        };
    }

    // Always emits a Header element, empty when no header is given. It also declares trt for the
    // media calls.
    static std::string envelope(std::string_view body, std::string_view header = {}) {
        return std::string(R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" )"
                           R"(xmlns:tds="http://www.onvif.org/ver10/device/wsdl" )"
                           R"(xmlns:trt="http://www.onvif.org/ver10/media/wsdl" )"
                           R"(xmlns:tt="http://www.onvif.org/ver10/schema"><s:Header>)") +
               std::string(header) + "</s:Header><s:Body>" + std::string(body) +
               "</s:Body></s:Envelope>";
    }

    // Inserts every argument as raw text, so a bad nonce, user or Created value reaches the device
    // exactly as written. The refusal tests depend on that.
    static std::string token(std::string_view user, std::string_view nonceBase64,
                             std::string_view created, std::string_view digest) {
        return std::string(
                   R"(<Security xmlns="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"><UsernameToken><Username>)") +
               std::string(user) +
               R"(</Username><Password Type="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest">)" +
               std::string(digest) + "</Password><Nonce>" + std::string(nonceBase64) +
               R"(</Nonce><Created xmlns="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd">)" +
               std::string(created) + "</Created></UsernameToken></Security>";
    }

    // A fresh, correct token for user/password at the device's own time.
    std::string tokenFor(std::string_view user, std::string_view password) const {
        // A fixed nonce and the device's own time make the token valid for context.deviceNow. The
        // digest is computed from the nonce, the Created text and the password, so any of the
        // three being wrong breaks it.
        const std::vector<std::uint8_t> nonce{1, 2, 3, 4, 5, 6, 7, 8};
        const std::string created = ::onvif::formatDateTime(context.deviceNow, true);
        return token(user, ::onvif::base64Encode(nonce), created,
                     ::onvif::passwordDigest(nonce, created, password));
    }

    // authorization is the HTTP Authorization header, separate from any token inside the SOAP
    // header. target selects the service path.
    ServiceOutcome post(std::string body, std::string authorization = {},
                        std::string target = "/onvif/device_service") {
        ServiceRequest request;
        request.target = std::move(target);
        request.body = std::move(body);
        request.authorization = std::move(authorization);
        return handleRequest(state, request, context);
    }

    ServiceOutcome asAdmin(std::string_view body) {
        return post(envelope(body, tokenFor("admin", "9999")));
    }

    // EXPECT, not ASSERT, so an unparsable body still returns a root and the caller's own checks
    // fail on it. The caller keeps doc alive while it reads the returned node.
    static ::onvif::xml::Node parsed(const ServiceOutcome& outcome, ::onvif::xml::Document& doc) {
        EXPECT_TRUE(doc.parse(outcome.response.body)) << outcome.response.body;
        return doc.root();
    }

    DeviceState state;
    ServiceContext context;
};

// A known-answer vector: the token was created a few seconds before the device's 16:30, so it is
// fresh.
TEST_F(OnvifService, UsernameTokenKnownAnswerIsAccepted) {
    // nonce "4739716237", created and password "9999" give this digest.
    const std::string header = token("admin", "NDczOTcxNjIzNw==", "2014-12-24T16:29:56.117Z",
                                     "GBojZCRixHjpO9rnY+SxhdxZ5bc=");
    const auto outcome = post(envelope("<tds:GetDeviceInformation/>", header));
    ASSERT_EQ(outcome.response.status, 200) << outcome.response.body;
    ::onvif::xml::Document doc;
    EXPECT_EQ(parsed(outcome, doc).find("SerialNumber").text(), "SN0000000042");
    EXPECT_EQ(doc.root().find("FirmwareVersion").text(), "V2.1.7 build 21234");
}

TEST_F(OnvifService, UsernameTokenIsCheckedAgainstTheDevicesOwnClock) {
    const std::string header = token("admin", "NDczOTcxNjIzNw==", "2014-12-24T16:29:56.117Z",
                                     "GBojZCRixHjpO9rnY+SxhdxZ5bc=");
    // The same token at a device whose clock runs three hours ahead.
    context.deviceNow = *parseDateTime("2014-12-24T19:30:00Z");
    // The same token now looks three hours old to the device and is refused, even though the
    // digest itself is right.
    EXPECT_NE(post(envelope("<tds:GetDeviceInformation/>", header)).response.status, 200);
    // A client that read the device's clock and stamps its token with it gets in.
    EXPECT_EQ(
        post(envelope("<tds:GetDeviceInformation/>", tokenFor("admin", "9999"))).response.status,
        200);
}

// Each header breaks one thing: the first four digest characters are replaced, the user is
// unknown, the nonce is not base64, or Created is not a timestamp.
TEST_F(OnvifService, UsernameTokenRefusals) {
    const std::string created = ::onvif::formatDateTime(context.deviceNow, true);
    const std::vector<std::uint8_t> nonce{9, 9, 9};
    const std::string good = ::onvif::passwordDigest(nonce, created, "9999");
    state.device.acceptsDigest = false;  // refusals come as faults, not challenges
    // All four must give the same 400 ter:NotAuthorized, so the answer does not show which part
    // was wrong.
    for (const std::string& header :
         {token("admin", ::onvif::base64Encode(nonce), created, "AAAA" + good.substr(4)),
          token("nobody", ::onvif::base64Encode(nonce), created, good),
          token("admin", "!!notbase64", created, good),
          token("admin", ::onvif::base64Encode(nonce), "yesterday", good)}) {
        const auto outcome = post(envelope("<tds:GetNetworkInterfaces/>", header));
        EXPECT_EQ(outcome.response.status, 400);
        EXPECT_NE(outcome.response.body.find("ter:NotAuthorized"), std::string::npos);
        EXPECT_TRUE(outcome.response.headers.empty())
            << "no Digest challenge from a device without Digest";
    }
}

TEST_F(OnvifService, DigestExchange) {
    // With UsernameToken off, a request without credentials is answered with a Digest challenge.
    state.device.acceptsUsernameToken = false;
    const std::string body = envelope("<tds:GetNetworkInterfaces/>");
    const auto challenged = post(body);
    ASSERT_EQ(challenged.response.status, 401);
    // A single WWW-Authenticate header, with qop=auth and no stale flag, because nothing has aged
    // yet.
    ASSERT_EQ(challenged.response.headers.size(), 1u);
    EXPECT_EQ(challenged.response.headers[0].first, "WWW-Authenticate");
    const auto offered = ::onvif::digest::parseParameters(challenged.response.headers[0].second);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->at("qop"), "auth");
    EXPECT_EQ(offered->count("stale"), 0u);

    ::onvif::digest::Exchange exchange;
    exchange.method = "POST";
    exchange.uri = "/onvif/device_service";
    exchange.username = "admin";
    exchange.realm = offered->at("realm");
    exchange.password = "9999";
    exchange.nonce = offered->at("nonce");
    exchange.qop = "auth";
    // The nonce count and client nonce are fixed, and every answer is computed from them again, so
    // only the field changed before each request differs.
    exchange.nc = "00000001";
    exchange.cnonce = "0a4f113b";
    const auto answered =
        post(body, ::onvif::digest::formatAuthorization(exchange, offered->at("opaque")));
    ASSERT_EQ(answered.response.status, 200) << answered.response.body;
    ::onvif::xml::Document doc;
    EXPECT_EQ(parsed(answered, doc).find("HwAddress").text(), "02:11:22:33:44:55");

    exchange.password = "9998";
    EXPECT_EQ(post(body, ::onvif::digest::formatAuthorization(exchange, {})).response.status, 401);
    exchange.password = "9999";
    // The digest covers the URI, so an answer computed for another path is refused even with the
    // right password.
    exchange.uri = "/other";
    EXPECT_EQ(post(body, ::onvif::digest::formatAuthorization(exchange, {})).response.status, 401);
    exchange.uri = "/onvif/device_service";
    // A nonce the device did not make is refused outright, not answered as stale.
    exchange.nonce = "123-forged";
    EXPECT_EQ(post(body, ::onvif::digest::formatAuthorization(exchange, {})).response.status, 401);

    // The nonce ages: a correct answer with an old nonce is told it is stale.
    exchange.nonce = offered->at("nonce");
    // Ten minutes on, the right password with the old nonce is refused with stale=true. That tells
    // the client to retry with a fresh nonce, not with new credentials.
    context.deviceNow += std::chrono::minutes(10);
    const auto stale = post(body, ::onvif::digest::formatAuthorization(exchange, {}));
    ASSERT_EQ(stale.response.status, 401);
    EXPECT_EQ(::onvif::digest::parseParameters(stale.response.headers.at(0).second)->at("stale"),
              "true");
}

// Nobody sends no token, and WrongPassword sends the admin name with "999".
enum class Who { Nobody, Admin, Viewer, WrongPassword };

struct AccessCase {
    const char* name;
    std::string_view body;
    Who who;
    bool anonymousReads;
    int status;
};

class OnvifAccess : public OnvifService, public testing::WithParamInterface<AccessCase> {};

// Nobody leaves the header empty, so only the Security element is left out, not the SOAP Header.
TEST_P(OnvifAccess, StatusFollowsTheAccessClass) {
    const AccessCase& c = GetParam();
    state.device.anonymousReads = c.anonymousReads;
    std::string header;
    if (c.who == Who::Admin) header = tokenFor("admin", "9999");
    if (c.who == Who::Viewer) header = tokenFor("viewer", "view");
    if (c.who == Who::WrongPassword) header = tokenFor("admin", "999");
    const auto outcome = post(envelope(c.body, header));
    EXPECT_EQ(outcome.response.status, c.status) << outcome.response.body;
    // Every refusal carries ter:NotAuthorized, whether it came as a 401 or a 400.
    if (c.status != 200) {
        EXPECT_NE(outcome.response.body.find("ter:NotAuthorized"), std::string::npos);
    }
    // The reboot flag is raised only when a SystemReboot was accepted, never for other operations
    // or refused calls.
    EXPECT_EQ(outcome.reboot,
              c.status == 200 && c.body.find("SystemReboot") != std::string_view::npos);
}

// Time, capabilities and services are open even with a bad token. Device information needs a user
// unless anonymous reads are on, and a wrong password is refused even then. Missing credentials
// give 401, while a known user without the level needed gives 400.
INSTANTIATE_TEST_SUITE_P(
    Table, OnvifAccess,
    testing::Values(
        AccessCase{"time_open", "<tds:GetSystemDateAndTime/>", Who::Nobody, false, 200},
        AccessCase{"time_ignores_bad_token", "<tds:GetSystemDateAndTime/>", Who::WrongPassword,
                   false, 200},
        AccessCase{"capabilities_open", "<tds:GetCapabilities/>", Who::Nobody, false, 200},
        AccessCase{"services_open",
                   "<tds:GetServices><tds:IncludeCapability>true</tds:IncludeCapability></"
                   "tds:GetServices>",
                   Who::Nobody, false, 200},
        AccessCase{"information_needs_user", "<tds:GetDeviceInformation/>", Who::Nobody, false,
                   401},
        AccessCase{"information_anonymous", "<tds:GetDeviceInformation/>", Who::Nobody, true, 200},
        AccessCase{"wrong_password_refused_even_anonymous", "<tds:GetDeviceInformation/>",
                   Who::WrongPassword, true, 401},
        AccessCase{"scopes_viewer", "<tds:GetScopes/>", Who::Viewer, false, 200},
        AccessCase{"dns_viewer", "<tds:GetDNS/>", Who::Viewer, false, 200},
        AccessCase{"write_viewer", "<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP></tds:SetDNS>",
                   Who::Viewer, false, 400},
        AccessCase{"write_anonymous", "<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP></tds:SetDNS>",
                   Who::Nobody, true, 401},
        AccessCase{"write_admin", "<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP></tds:SetDNS>",
                   Who::Admin, false, 200},
        AccessCase{"reboot_viewer", "<tds:SystemReboot/>", Who::Viewer, false, 400},
        AccessCase{"reboot_admin", "<tds:SystemReboot/>", Who::Admin, false, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnvifService, AnswersCarryTheDevicesSettingsAndAddress) {
    ::onvif::xml::Document doc;
    auto root = parsed(
        asAdmin("<tds:GetCapabilities><tds:Category>All</tds:Category></tds:GetCapabilities>"),
        doc);
    // Both XAddrs are built from the context's local address and the device's port 8080.
    EXPECT_EQ(root.find("Device").childText("XAddr"), "http://10.77.3.4:8080/onvif/device_service");
    EXPECT_EQ(root.find("Media").childText("XAddr"), "http://10.77.3.4:8080/onvif/media_service");

    // Digest is turned off only for this read, to see GetServices report it, and is turned back on
    // at once so the later requests in this test see the default.
    state.device.acceptsDigest = false;
    root = parsed(post(envelope("<tds:GetServices><tds:IncludeCapability>true</"
                                "tds:IncludeCapability></tds:GetServices>")),
                  doc);
    EXPECT_EQ(root.find("Security").attribute("HttpDigest"), "false")
        << "says how it authenticates";
    EXPECT_EQ(root.find("Security").attribute("UsernameToken"), "true");
    // Four Service entries are expected in the response.
    EXPECT_EQ(root.child("Body").child("GetServicesResponse").children("Service").size(), 4u);
    state.device.acceptsDigest = true;

    // Sent without credentials, because time is an open read. It reports the fixed device clock.
    root = parsed(post(envelope("<tds:GetSystemDateAndTime/>")), doc);
    const auto utc = root.find("UTCDateTime");
    EXPECT_EQ(utc.child("Date").childText("Year"), "2014");
    EXPECT_EQ(utc.child("Time").childText("Hour"), "16");
    EXPECT_EQ(utc.child("Time").childText("Minute"), "30");

    root = parsed(asAdmin("<tds:GetNetworkInterfaces/>"), doc);
    EXPECT_EQ(root.find("Manual").childText("Address"), "10.77.3.4");
    EXPECT_EQ(root.find("Manual").childText("PrefixLength"), "16");
    EXPECT_EQ(root.find("NetworkInterfaces").attribute("token"), "eth0");

    root = parsed(asAdmin("<tds:GetNetworkDefaultGateway/>"), doc);
    EXPECT_EQ(root.find("IPv4Address").text(), "10.77.0.1");
    root = parsed(asAdmin("<tds:GetDNS/>"), doc);
    // Two DNSManual entries, one for each configured server, with the first server's address
    // first.
    ASSERT_EQ(root.find("DNSInformation").children("DNSManual").size(), 2u);
    EXPECT_EQ(root.find("DNSManual").childText("IPv4Address"), "10.77.0.2");
    root = parsed(asAdmin("<tds:GetNetworkProtocols/>"), doc);
    EXPECT_EQ(root.find("NetworkProtocols").childText("Port"), "8080");

    root = parsed(asAdmin("<tds:GetScopes/>"), doc);
    bool sawName = false;
    for (const auto& scope : root.child("Body").child("GetScopesResponse").children("Scopes"))
        if (scope.childText("ScopeItem") == "onvif://www.onvif.org/name/Caf%C3%A9%20Nord") {
            sawName = true;
            EXPECT_EQ(scope.childText("ScopeDef"), "Configurable");
        }
    EXPECT_TRUE(sawName);

    const std::string media = "/onvif/media_service";
    const std::string admin = tokenFor("admin", "9999");
    root = parsed(post(envelope("<trt:GetStreamUri><trt:ProfileToken>profile_1</trt:ProfileToken></"
                                "trt:GetStreamUri>",
                                admin),
                       {}, media),
                  doc);
    // The stream URI names no port, since RTSP is on 554.
    EXPECT_EQ(root.find("Uri").text(), "rtsp://10.77.3.4/stream1");
    root = parsed(post(envelope("<trt:GetProfiles/>", admin), {}, media), doc);
    EXPECT_EQ(root.find("Profiles").attribute("token"), "profile_1");
    // An unknown profile token gets the ter:NoProfile fault.
    const auto noProfile =
        post(envelope("<trt:GetStreamUri><trt:ProfileToken>x</trt:ProfileToken></trt:GetStreamUri>",
                      admin),
             {}, media);
    EXPECT_NE(noProfile.response.body.find("ter:NoProfile"), std::string::npos);
    // Media answers need a user like the device's own reads.
    EXPECT_EQ(post(envelope("<trt:GetProfiles/>"), {}, media).response.status, 401);
}

TEST_F(OnvifService, WritesAreAppliedAndRecorded) {
    auto outcome = asAdmin(
        "<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP><tds:DNSManual><tt:Type>IPv4</tt:Type>"
        "<tt:IPv4Address>10.77.0.9</tt:IPv4Address></tds:DNSManual></tds:SetDNS>");
    ASSERT_EQ(outcome.response.status, 200) << outcome.response.body;
    ASSERT_EQ(outcome.writes.size(), 1u);
    EXPECT_EQ(outcome.writes[0].values.dump(),
              R"({"op":"SetDNS","from_dhcp":false,"dns":["10.77.0.9"],"result":"ok"})");
    EXPECT_EQ(state.device.network.dns1, (common::Ipv4{10, 77, 0, 9}));
    // DNS is applied to the running settings at once. Giving one server clears the second to
    // 0.0.0.0.
    EXPECT_EQ(state.device.network.dns2, (common::Ipv4{0, 0, 0, 0}));

    // Address changes wait for the reboot.
    outcome = asAdmin(
        "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</"
        "tds:InterfaceToken><tds:NetworkInterface>"
        "<tt:Enabled>true</tt:Enabled><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Manual>"
        "<tt:Address>10.77.200.2</tt:Address><tt:PrefixLength>16</tt:PrefixLength></tt:Manual>"
        "<tt:DHCP>false</tt:DHCP></tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>");
    ASSERT_EQ(outcome.response.status, 200) << outcome.response.body;
    ::onvif::xml::Document doc;
    // Address changes go to pending only. The answer says a reboot is needed and the running
    // address stays where it was.
    EXPECT_EQ(parsed(outcome, doc).find("RebootNeeded").text(), "true");
    EXPECT_EQ(state.device.network.ip, (common::Ipv4{10, 77, 3, 4}));
    EXPECT_EQ(state.pending.ip, (common::Ipv4{10, 77, 200, 2}));
    EXPECT_EQ(
        outcome.writes.at(0).values.dump(),
        R"({"op":"SetNetworkInterfaces","token":"eth0","dhcp":false,"address":"10.77.200.2","prefix_length":16,"result":"ok"})");

    outcome = asAdmin(
        "<tds:SetNetworkProtocols><tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</"
        "tt:Enabled>"
        "<tt:Port>8081</tt:Port></tds:NetworkProtocols><tds:NetworkProtocols><tt:Name>RTSP</"
        "tt:Name>"
        "<tt:Enabled>true</tt:Enabled><tt:Port>8554</tt:Port></tds:NetworkProtocols></"
        "tds:SetNetworkProtocols>");
    ASSERT_EQ(outcome.response.status, 200) << outcome.response.body;
    // Protocol ports also land in the pending settings.
    EXPECT_EQ(state.pending.httpPort, 8081);
    EXPECT_EQ(state.pending.rtspPort, 8554);

    outcome = asAdmin(
        "<tds:SetScopes><tds:Scopes>onvif://www.onvif.org/name/Neu</tds:Scopes>"
        "<tds:Scopes>onvif://www.onvif.org/location/Dach%20Ost</tds:Scopes></tds:SetScopes>");
    ASSERT_EQ(outcome.response.status, 200) << outcome.response.body;
    // The configurable scopes are replaced by exactly those sent, in order.
    EXPECT_EQ(state.configurableScopes,
              (std::vector<std::string>{"onvif://www.onvif.org/name/Neu",
                                        "onvif://www.onvif.org/location/Dach%20Ost"}));

    outcome = asAdmin(
        "<tds:SetNetworkDefaultGateway><tds:IPv4Address>10.77.0.254</tds:IPv4Address></"
        "tds:SetNetworkDefaultGateway>");
    ASSERT_EQ(outcome.response.status, 200) << outcome.response.body;
    // The gateway reaches the running settings at once. OnvifQuirks also sees it in pending.
    EXPECT_EQ(state.device.network.gateway, (common::Ipv4{10, 77, 0, 254}));

    outcome = asAdmin("<tds:SystemReboot/>");
    EXPECT_TRUE(outcome.reboot);
    EXPECT_EQ(outcome.writes.at(0).values.dump(), R"({"op":"SystemReboot","result":"ok"})");
}

// code is matched as a substring, so a bare subcode such as VersionMismatch passes whichever
// prefix the answer uses.
struct FaultCase {
    const char* name;
    std::string
        body;  ///< sent as the admin; a full document when it starts with '<?' or is not XML
    int status;
    std::string_view code;  ///< a fault code or subcode the answer must carry
};

class OnvifFaults : public OnvifService, public testing::WithParamInterface<FaultCase> {};

TEST_P(OnvifFaults, GetTheFaultARealCameraGives) {
    const FaultCase& c = GetParam();
    // A body is sent as a whole document, with no envelope or token, when it is empty, is not XML,
    // starts with a declaration, or is already an envelope. Any other body is wrapped and sent as
    // the admin.
    const bool whole = c.body.empty() || c.body[0] != '<' || c.body.starts_with("<?") ||
                       c.body.starts_with("<Envelope") || c.body.starts_with("<env:");
    // Snapshot of the pending settings, so a refused write can be shown to have changed nothing.
    const NetworkSettings before = state.pending;
    const auto outcome = whole ? post(c.body) : asAdmin(c.body);
    EXPECT_EQ(outcome.response.status, c.status) << outcome.response.body;
    EXPECT_NE(outcome.response.body.find(c.code), std::string::npos) << outcome.response.body;
    ::onvif::xml::Document doc;
    // Every fault, even for input that is not XML, must itself be a parsable SOAP document with a
    // Fault under Body.
    EXPECT_EQ(parsed(outcome, doc).child("Body").child("Fault").name(), "Fault");
    EXPECT_EQ(state.pending, before) << "a refused write changes nothing";
    EXPECT_FALSE(outcome.reboot);
}

// Unlike the readdress body in OnvifQuirks, this one has no DHCP element and no inner IPv4
// Enabled.
std::string setInterface(std::string_view address, std::string_view prefix,
                         std::string_view enabled = "true", std::string_view token = "eth0") {
    return "<tds:SetNetworkInterfaces><tds:InterfaceToken>" + std::string(token) +
           "</tds:InterfaceToken><tds:NetworkInterface><tt:Enabled>" + std::string(enabled) +
           "</tt:Enabled><tt:IPv4><tt:Manual><tt:Address>" + std::string(address) +
           "</tt:Address><tt:PrefixLength>" + std::string(prefix) +
           "</tt:PrefixLength></tt:Manual></tt:IPv4></tds:NetworkInterface></"
           "tds:SetNetworkInterfaces>";
}

std::string setProtocols(std::string_view name, std::string_view enabled, std::string_view port) {
    return "<tds:SetNetworkProtocols><tds:NetworkProtocols><tt:Name>" + std::string(name) +
           "</tt:Name><tt:Enabled>" + std::string(enabled) + "</tt:Enabled><tt:Port>" +
           std::string(port) + "</tt:Port></tds:NetworkProtocols></tds:SetNetworkProtocols>";
}

// Repeats the same address count times. setDns(3) is refused with ter:TooManyDNS, so two is the
// most a camera takes.
std::string setDns(int count, std::string_view address = "10.77.0.2") {
    std::string body = "<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP>";
    for (int i = 0; i < count; ++i)
        body += "<tds:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>" + std::string(address) +
                "</tt:IPv4Address></tds:DNSManual>";
    return body + "</tds:SetDNS>";
}

INSTANTIATE_TEST_SUITE_P(
    Table, OnvifFaults,
    testing::Values(
        FaultCase{"malformed_xml",
                  "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>", 400,
                  "ter:WellFormed"},
        FaultCase{"not_xml", "GET / HTTP/1.0", 400, "ter:WellFormed"},
        FaultCase{"empty", "", 400, "ter:WellFormed"},
        FaultCase{"not_an_envelope", "<?xml version=\"1.0\"?><Probe/>", 400, "ter:WellFormed"},
        FaultCase{
            "soap_1_1",
            "<env:Envelope "
            "xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body/></env:Envelope>",
            400, "VersionMismatch"},
        FaultCase{"empty_body",
                  "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body/></Envelope>",
                  400, "ter:InvalidArgs"},
        FaultCase{"unknown_operation", "<tds:GetUsers/>", 500, "ter:ActionNotSupported"},
        FaultCase{"operation_of_another_namespace", "<trt:GetDeviceInformation/>", 500,
                  "ter:ActionNotSupported"},
        FaultCase{"capability_not_offered",
                  "<tds:GetCapabilities><tds:Category>PTZ</tds:Category></tds:GetCapabilities>",
                  500, "ter:NoSuchService"},
        FaultCase{"address_zero", setInterface("0.0.0.0", "16"), 400, "ter:InvalidIPv4Address"},
        FaultCase{"address_multicast", setInterface("224.0.0.1", "16"), 400,
                  "ter:InvalidIPv4Address"},
        FaultCase{"address_loopback", setInterface("127.0.0.5", "8"), 400,
                  "ter:InvalidIPv4Address"},
        FaultCase{"address_is_network", setInterface("10.77.0.0", "16"), 400,
                  "ter:InvalidIPv4Address"},
        FaultCase{"address_is_broadcast", setInterface("10.77.255.255", "16"), 400,
                  "ter:InvalidIPv4Address"},
        FaultCase{"address_not_dotted", setInterface("10.77.1", "16"), 400,
                  "ter:InvalidIPv4Address"},
        FaultCase{"prefix_33", setInterface("10.77.1.1", "33"), 400, "ter:InvalidIPv4Address"},
        FaultCase{"gateway_left_off_link", setInterface("192.168.1.5", "24"), 400,
                  "ter:InvalidIPv4Address"},
        FaultCase{"address_of_another_device", setInterface("10.77.9.9", "16"), 400,
                  "ter:InvalidIPv4Address"},
        FaultCase{"interface_disabled", setInterface("10.77.1.1", "16", "false"), 400,
                  "ter:InvalidNetworkInterface"},
        FaultCase{"unknown_interface", setInterface("10.77.1.1", "16", "true", "eth1"), 400,
                  "ter:InvalidNetworkInterface"},
        FaultCase{"gateway_off_link",
                  "<tds:SetNetworkDefaultGateway><tds:IPv4Address>192.168.1.1</tds:IPv4Address></"
                  "tds:SetNetworkDefaultGateway>",
                  400, "ter:InvalidGatewayAddress"},
        FaultCase{"gateway_not_an_address",
                  "<tds:SetNetworkDefaultGateway><tds:IPv4Address>gw</tds:IPv4Address></"
                  "tds:SetNetworkDefaultGateway>",
                  400, "ter:InvalidGatewayAddress"},
        FaultCase{"gateway_is_the_device",
                  "<tds:SetNetworkDefaultGateway><tds:IPv4Address>10.77.3.4</tds:IPv4Address></"
                  "tds:SetNetworkDefaultGateway>",
                  400, "ter:InvalidGatewayAddress"},
        FaultCase{"dns_three", setDns(3), 400, "ter:TooManyDNS"},
        FaultCase{"dns_bad", setDns(1, "300.1.1.1"), 400, "ter:InvalidIPv4Address"},
        FaultCase{"dns_without_from_dhcp", "<tds:SetDNS/>", 400, "ter:InvalidArgs"},
        FaultCase{"http_off", setProtocols("HTTP", "false", "80"), 400, "ter:InvalidArgs"},
        FaultCase{"http_port_too_big", setProtocols("HTTP", "true", "70000"), 400,
                  "ter:InvalidArgs"},
        FaultCase{"https_on", setProtocols("HTTPS", "true", "443"), 400, "ter:ServiceNotSupported"},
        FaultCase{"http_on_rtsp_port", setProtocols("HTTP", "true", "554"), 400,
                  "ter:PortAlreadyInUse"},
        FaultCase{"scope_fixed",
                  "<tds:SetScopes><tds:Scopes>onvif://www.onvif.org/hardware/NV-2210</tds:Scopes></"
                  "tds:SetScopes>",
                  400, "ter:ScopeOverwrite"},
        FaultCase{"scope_empty", "<tds:SetScopes/>", 400, "ter:EmptyScope"},
        FaultCase{"scope_not_uri",
                  "<tds:SetScopes><tds:Scopes>my camera</tds:Scopes></tds:SetScopes>", 400,
                  "ter:EmptyScope"},
        FaultCase{"media_call_at_the_device_service", "<trt:GetProfiles/>", 500,
                  "ter:ActionNotSupported"}),
    [](const auto& info) { return std::string(info.param.name); });

// The request shape npm `onvif` sends, as captured from it: a WS-Addressing
// prefix declared but unused, a Security header the device must understand,
// its token in the default namespace with an encoded nonce, and the call in
// the default namespace inside a body that declares xsi and xsd.
TEST_F(OnvifService, ServesTheReadsInThePeerClientsShape) {
    // An arbitrary binary nonce, so its base64 form is not plain text.
    const std::vector<std::uint8_t> nonce{0xf4, 0x65, 0x05, 0x21, 0xd5, 0xd6, 0x89, 0x59};
    const std::string created = ::onvif::formatDateTime(context.deviceNow, true);
    const std::string header =
        R"(<Security s:mustUnderstand="1" xmlns="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"><UsernameToken><Username>admin</Username><Password Type="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest">)" +
        ::onvif::passwordDigest(nonce, created, "9999") +
        R"(</Password><Nonce EncodingType="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary">)" +
        ::onvif::base64Encode(nonce) +
        R"(</Nonce><Created xmlns="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd">)" +
        created + "</Created></UsernameToken></Security>";
    // Each call element is in the default namespace with no prefix, and the same header is reused
    // for every operation.
    for (const std::string_view operation :
         {"GetSystemDateAndTime", "GetDeviceInformation", "GetNetworkInterfaces",
          "GetNetworkDefaultGateway", "GetDNS", "GetNetworkProtocols", "GetScopes"}) {
        const std::string body =
            R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:a="http://www.w3.org/2005/08/addressing"><s:Header>)" +
            header +
            R"(</s:Header><s:Body xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema"><)" +
            std::string(operation) +
            R"( xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>)";
        const auto outcome = post(body);
        EXPECT_EQ(outcome.response.status, 200) << operation << ": " << outcome.response.body;
        // The operation is reported by its local name, however the element was qualified.
        EXPECT_EQ(outcome.operation, operation);
        // A request that skipped the client's connect step goes to the
        // relative target "device": that is no service of the camera's.
        EXPECT_NE(post(body, {}, "device").response.status, 200) << operation;
    }
}

// No credentials are sent, yet the answer is ActionNotSupported, not a challenge. Unknown
// operations are rejected before any login is asked for.
TEST_F(OnvifService, UnknownOperationIsRefusedWithoutAskingForCredentials) {
    const auto outcome = post(envelope("<tds:CreateUsers/>"));
    EXPECT_EQ(outcome.response.status, 500);
    EXPECT_NE(outcome.response.body.find("ter:ActionNotSupported"), std::string::npos);
}

TEST_F(OnvifService, OtherMethodsAndPaths) {
    ServiceRequest get;
    get.method = "GET";
    // Only POST is served, so a GET gets 405.
    EXPECT_EQ(handleRequest(state, get, context).response.status, 405);
    const auto events = post(envelope("<tds:GetDeviceInformation/>", tokenFor("admin", "9999")), {},
                             "/onvif/event_service");
    EXPECT_NE(events.response.body.find("ter:ActionNotSupported"), std::string::npos);
}

TEST_F(OnvifService, SilentDeviceAnswersNothing) {
    state.device.fault = OnvifFault::Silent;
    const auto outcome = post(envelope("<tds:GetSystemDateAndTime/>"));
    // Silent means no response at all, unlike a fault.
    EXPECT_TRUE(outcome.silent);
}

TEST_F(OnvifService, MalformedDeviceAnswersWhatNoParserTakes) {
    state.device.fault = OnvifFault::Malformed;
    // Both a known operation and an unknown one get a non-empty body that the XML parser rejects.
    for (const auto& body :
         {std::string("<tds:GetSystemDateAndTime/>"), std::string("<tds:GetUsers/>")}) {
        const auto outcome = post(envelope(body));
        EXPECT_FALSE(outcome.silent);
        EXPECT_FALSE(outcome.response.body.empty());
        ::onvif::xml::Document doc;
        EXPECT_FALSE(doc.parse(outcome.response.body)) << outcome.response.body;
    }
}

TEST(OnvifDigestNonce, OursAgeForgedRefused) {
    const auto t = *parseDateTime("2020-01-01T00:00:00Z");
    const std::string nonce = makeDigestNonce(t, "k");
    // The age is the device time minus the time made into the nonce: 42 seconds here.
    EXPECT_EQ(digestNonceAge(nonce, t + std::chrono::seconds(42), "k"), std::chrono::seconds(42));
    // A nonce checked with another key, a hand-written one, an empty one or a malformed one each
    // gives no age at all.
    EXPECT_FALSE(digestNonceAge(nonce, t, "other key"));
    EXPECT_FALSE(digestNonceAge("1577836800-0000", t, "k"));
    EXPECT_FALSE(digestNonceAge("", t, "k"));
    EXPECT_FALSE(digestNonceAge("x-y", t, "k"));
}

}  // namespace
}  // namespace devsim::onvif
