/*
 * Plays the SOAP side of a scripted ONVIF device for the tests. answerFor takes the Authorization
 * header and the URL's host from an HttpRequest, and handle turns the body into a status, an
 * optional digest challenge and a reply. handle parses the envelope, tries an HTTP digest login
 * and then a WS-Security UsernameToken, and decides whether the operation may be answered without
 * one. Known reads are answered from the config, and each of the six writes is recorded before it
 * is answered. m_secrets and m_writes are shared with the test thread under m_mutex, and
 * secretsSeen and writes return copies of them.
 */
#include "tests/searchlib/OnvifDeviceModel.h"

#include <algorithm>

#include "onvif/DateTime.h"
#include "onvif/HttpDigest.h"
#include "onvif/Security.h"
#include "onvif/Xml.h"

namespace searchlib::testing {

namespace {

constexpr const char* kRealm = "fake-device";
// The only nonce a digest login is accepted with; the 401 challenge below hands it out, so a
// client must answer that challenge rather than reuse one of its own.
constexpr const char* kNonce = "6f6e6c792d666f722d7465737473";

// Wraps a body in a SOAP 1.2 envelope that declares the tds, tt and ter prefixes every reply below
// uses.
std::string envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
           "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
           "xmlns:ter=\"http://www.onvif.org/ver10/error\"><env:Body>" +
           body + "</env:Body></env:Envelope>";
}

// A Sender fault whose subcode carries the ter: prefix, for example ter:NotAuthorized.
std::string fault(const std::string& subcode) {
    return envelope(
        "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode>"
        "<env:Value>ter:" +
        subcode +
        "</env:Value></env:Subcode></env:Code><env:Reason><env:Text "
        "xml:lang=\"en\">refused</env:Text></env:Reason></env:Fault>");
}

// Any operation whose name starts with Get counts as a read, which only matters for deciding
// anonymous access.
bool isRead(const std::string& operation) {
    return operation.rfind("Get", 0) == 0;
}

}  // namespace

OnvifDeviceModel::OnvifDeviceModel(FakeDeviceConfig config) : m_config(std::move(config)) {}

HttpResponse answerFor(OnvifDeviceModel& model, const HttpRequest& request) {
    std::string authorization;
    for (const std::string& header : request.headers) {
        constexpr std::string_view kName = "Authorization: ";
        if (header.rfind(kName, 0) == 0) authorization = header.substr(kName.size());
    }
    // The Host header: the URL's authority.
    std::string host = request.url.substr(request.url.find("://") + 3);
    host = host.substr(0, host.find('/'));
    int status = 200;
    std::string challenge;
    HttpResponse response;
    response.body = model.handle(request.body, authorization, host, status, challenge);
    response.answered = true;
    response.status = status;
    // A challenge is only set on a 401, and it is parsed here too, so the response carries both
    // the raw header and its parsed form.
    if (!challenge.empty()) {
        response.authenticate.push_back(challenge);
        response.challenges = readChallenges(response.authenticate);
    }
    return response;
}

std::vector<std::string> OnvifDeviceModel::secretsSeen() const {
    std::lock_guard lock(m_mutex);
    return m_secrets;
}

std::vector<RecordedWrite> OnvifDeviceModel::writes() const {
    std::lock_guard lock(m_mutex);
    return m_writes;
}

std::string OnvifDeviceModel::handle(const std::string& body, const std::string& authorization,
                                     const std::string& host, int& status, std::string& challenge) {
    onvif::xml::Document document;
    if (!document.parse(body)) {
        status = 400;
        return fault("WellFormed");
    }
    // A body that parses but holds no element under Body is refused like one that does not parse.
    const auto bodyNode = document.root().child("Body");
    const auto children = bodyNode.children();
    if (children.empty()) {
        status = 400;
        return fault("WellFormed");
    }
    const auto request = children.front();
    const std::string operation(request.name());

    std::string auth;
    // The digest path only runs when the config accepts digest and the request carries a header
    // with both response and uri.
    if (m_config.acceptDigest && !authorization.empty()) {
        const auto parameters = onvif::digest::parseParameters(authorization);
        if (parameters && parameters->count("response") && parameters->count("uri")) {
            // A parameter the client left out reads as an empty string rather than failing the
            // lookup.
            const auto get = [&](const char* key) {
                const auto found = parameters->find(key);
                return found == parameters->end() ? std::string{} : found->second;
            };
            // The method is always POST, and the realm and password come from the model; every
            // other field is taken as the client sent it, so the client's own hash is recomputed.
            onvif::digest::Exchange exchange{
                "POST",       get("uri"), get("username"), kRealm,        m_config.password,
                get("nonce"), get("qop"), get("nc"),       get("cnonce"), get("algorithm")};
            {
                std::lock_guard lock(m_mutex);
                // The response is recorded before it is checked, so a wrong guess is also a secret
                // the trace must not hold.
                if (!get("response").empty()) m_secrets.push_back(get("response"));
            }
            if (get("username") == m_config.user && get("nonce") == kNonce &&
                onvif::digest::response(exchange) == get("response")) {
                auth = "digest";
            }
        }
    }
    const auto token = document.root().child("Header").child("Security").child("UsernameToken");
    bool badToken = false;
    // A token is only looked at when digest did not already succeed. badToken stays true unless
    // the token passes, and a failed token then also closes anonymous reads and skips the digest
    // challenge.
    if (auth.empty() && token) {
        badToken = true;
        // A Nonce that does not decode leaves the optional empty, which fails the check below.
        const auto nonce = onvif::base64Decode(token.childText("Nonce"));
        const std::string created = token.childText("Created");
        {
            std::lock_guard lock(m_mutex);
            m_secrets.push_back(token.childText("Password"));
        }
        const auto when = onvif::parseDateTime(created);
        // Created must fall within five minutes either way of the device's clock, which is the
        // host's clock plus clockOffset; with -5h, a Created stamped from the host's clock is five
        // hours too new and is refused.
        const auto deviceNow = std::chrono::system_clock::now() + m_config.clockOffset;
        const bool fresh = when && *when > deviceNow - std::chrono::minutes(5) &&
                           *when < deviceNow + std::chrono::minutes(5);
        if (m_config.acceptUsernameToken && nonce && fresh &&
            token.childText("Username") == m_config.user &&
            onvif::passwordDigest(*nonce, created, m_config.password) ==
                token.childText("Password")) {
            auth = "token";
            badToken = false;
        }
    }
    // GetSystemDateAndTime is always open, so a client can learn the device's clock before it
    // builds a token; other reads are open only when anonymousReads is set and no failed token
    // came with them.
    const bool open = operation == "GetSystemDateAndTime" ||
                      (m_config.anonymousReads && isRead(operation) && !badToken);
    if (auth.empty() && !open) {
        // Only a device that accepts digest, and only when no token failed, asks for a digest
        // login with 401; otherwise the refusal is a 400 NotAuthorized fault.
        if (m_config.acceptDigest && !badToken) {
            status = 401;
            challenge = onvif::digest::formatChallenge(kRealm, kNonce, "opaque", false);
            return "Unauthorized";
        }
        status = 400;
        return fault("NotAuthorized");
    }

    if (operation == "GetSystemDateAndTime") {
        const auto now = std::chrono::system_clock::now() + m_config.clockOffset;
        const std::string text = onvif::formatDateTime(now);  // 2014-12-24T16:29:56Z
        // stoi then to_string drops leading zeros: a month of 03 in the formatted text is sent as
        // 3.
        const auto field = [&](int from, int count) {
            return std::to_string(std::stoi(text.substr(from, count)));
        };
        return envelope(
            "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:UTCDateTime><tt:Time>"
            "<tt:Hour>" +
            field(11, 2) + "</tt:Hour><tt:Minute>" + field(14, 2) + "</tt:Minute><tt:Second>" +
            field(17, 2) + "</tt:Second></tt:Time><tt:Date><tt:Year>" + field(0, 4) +
            "</tt:Year><tt:Month>" + field(5, 2) + "</tt:Month><tt:Day>" + field(8, 2) +
            "</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime>"
            "</tds:GetSystemDateAndTimeResponse>");
    }
    if (operation == "GetDeviceInformation") {
        return envelope(
            "<tds:GetDeviceInformationResponse><tds:Manufacturer>Fake</tds:Manufacturer>"
            "<tds:Model>FK-100</tds:Model><tds:FirmwareVersion>1.2.3</tds:FirmwareVersion>"
            "<tds:SerialNumber>1</tds:SerialNumber><tds:HardwareId>1</tds:HardwareId>"
            "</tds:GetDeviceInformationResponse>");
    }
    // The address and prefix length come from the config, and the hardware address is always
    // 02:00:00:00:00:42.
    if (operation == "GetNetworkInterfaces") {
        return envelope(
            "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces "
            "token=\"eth0\"><tt:Enabled>true"
            "</tt:Enabled><tt:Info><tt:HwAddress>02:00:00:00:00:42</tt:HwAddress></"
            "tt:Info><tt:IPv4>"
            "<tt:Enabled>true</tt:Enabled><tt:Config><tt:Manual><tt:Address>" +
            m_config.address + "</tt:Address><tt:PrefixLength>" +
            std::to_string(m_config.prefixLength) +
            "</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP></tt:Config>"
            "</tt:IPv4></tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>");
    }
    if (operation == "GetNetworkDefaultGateway") {
        return envelope(
            "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway><tt:IPv4Address>" +
            m_config.gateway +
            "</tt:IPv4Address></tds:NetworkGateway>"
            "</tds:GetNetworkDefaultGatewayResponse>");
    }
    if (operation == "GetDNS") {
        return envelope(
            "<tds:GetDNSResponse><tds:DNSInformation><tt:FromDHCP>false</tt:FromDHCP>"
            "<tt:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>" +
            m_config.dns +
            "</tt:IPv4Address></tt:DNSManual></tds:DNSInformation></tds:GetDNSResponse>");
    }
    if (operation == "GetNetworkProtocols") {
        return envelope(
            "<tds:GetNetworkProtocolsResponse><tds:NetworkProtocols><tt:Name>HTTP</tt:Name>"
            "<tt:Enabled>true</tt:Enabled><tt:Port>" +
            std::to_string(m_config.httpPort) +
            "</tt:Port></tds:NetworkProtocols><tds:NetworkProtocols><tt:Name>RTSP"
            "</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>554</tt:Port>"
            "</tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>");
    }
    // Three Fixed and three Configurable scopes; the name appears in both kinds, so a reader can
    // be checked for picking the Configurable one.
    if (operation == "GetScopes") {
        const auto scope = [](const char* kind, const char* uri) {
            return std::string("<tds:Scopes><tt:ScopeDef>") + kind +
                   "</tt:ScopeDef><tt:ScopeItem>" + uri + "</tt:ScopeItem></tds:Scopes>";
        };
        return envelope("<tds:GetScopesResponse>" +
                        scope("Fixed", "onvif://www.onvif.org/type/video_encoder") +
                        scope("Fixed", "onvif://www.onvif.org/hardware/FK-100") +
                        scope("Fixed", "onvif://www.onvif.org/name/Factory") +
                        scope("Configurable", "onvif://www.onvif.org/name/Lobby%20Cam") +
                        scope("Configurable", "onvif://www.onvif.org/location/Hall/East") +
                        scope("Configurable", "onvif://www.onvif.org/custom/keep-me") +
                        "</tds:GetScopesResponse>");
    }
    static const std::vector<std::string> kWrites = {"SetScopes",
                                                     "SetNetworkProtocols",
                                                     "SetDNS",
                                                     "SetNetworkDefaultGateway",
                                                     "SetNetworkInterfaces",
                                                     "SystemReboot"};
    // Any operation that is neither a read handled above nor one of these six writes gets
    // ActionNotSupported and is not recorded.
    if (std::find(kWrites.begin(), kWrites.end(), operation) == kWrites.end()) {
        status = 400;
        return fault("ActionNotSupported");
    }
    {
        // The operation element as sent, for the tests to read back.
        const std::size_t start = body.find(":" + operation);
        const std::size_t open = body.rfind('<', start);
        const std::size_t end = body.rfind("</s:Body>");
        std::lock_guard lock(m_mutex);
        // Writes are never open, so auth here is digest or token, and the write is recorded even
        // when the reboot below is then refused.
        m_writes.push_back(RecordedWrite{operation,
                                         open == std::string::npos || end == std::string::npos
                                             ? body
                                             : body.substr(open, end - open),
                                         host, auth});
    }
    // RebootNeeded comes from the config, which lets a test choose whether the client is told a
    // reboot is needed.
    if (operation == "SetNetworkInterfaces") {
        return envelope(std::string("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>") +
                        (m_config.rebootNeeded ? "true" : "false") +
                        "</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>");
    }
    // With refuseReboot the reboot is already recorded but answered with a 500 Busy fault.
    if (operation == "SystemReboot" && m_config.refuseReboot) {
        status = 500;
        return fault("Busy");
    }
    if (operation == "SystemReboot") {
        return envelope(
            "<tds:SystemRebootResponse><tds:Message>Rebooting</tds:Message>"
            "</tds:SystemRebootResponse>");
    }
    // SetScopes, SetNetworkProtocols, SetDNS and SetNetworkDefaultGateway all get an empty
    // response element.
    return envelope("<tds:" + operation + "Response/>");
}

}  // namespace searchlib::testing
