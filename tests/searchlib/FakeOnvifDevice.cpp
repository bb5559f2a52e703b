#include "tests/searchlib/FakeOnvifDevice.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "onvif/DateTime.h"
#include "onvif/HttpDigest.h"
#include "onvif/Security.h"
#include "onvif/Xml.h"

namespace searchlib::testing {

namespace {

constexpr const char* kEndpoint = "urn:uuid:0f0e0d0c-0000-4000-8000-000000000042";
constexpr const char* kRealm = "fake-device";
constexpr const char* kNonce = "6f6e6c792d666f722d7465737473";

std::string envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
           "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
           "xmlns:ter=\"http://www.onvif.org/ver10/error\"><env:Body>" +
           body + "</env:Body></env:Envelope>";
}

std::string fault(const std::string& subcode) {
    return envelope(
        "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode>"
        "<env:Value>ter:" +
        subcode +
        "</env:Value></env:Subcode></env:Code><env:Reason><env:Text "
        "xml:lang=\"en\">refused</env:Text></env:Reason></env:Fault>");
}

bool isRead(const std::string& operation) {
    return operation.rfind("Get", 0) == 0;
}

}  // namespace

FakeOnvifDevice::FakeOnvifDevice(FakeDeviceConfig config) : m_config(std::move(config)) {
    m_server = std::make_unique<httplib::Server>();
    m_server->Post("/onvif/device_service", [this](const httplib::Request& request,
                                                   httplib::Response& response) {
        const int number = ++m_requests;
        if (m_silent.load() ||
            (m_config.answeredRequests >= 0 && number > m_config.answeredRequests)) {
            while (!m_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        if (m_config.answerDelay.count() > 0) std::this_thread::sleep_for(m_config.answerDelay);
        int status = 200;
        std::string challenge;
        const std::string body = handle(request.body, request.get_header_value("Authorization"),
                                        request.get_header_value("Host"), status, challenge);
        response.status = status;
        if (!challenge.empty()) response.set_header("WWW-Authenticate", challenge);
        response.set_content(body, "application/soap+xml; charset=utf-8");
    });
    m_httpPort = static_cast<std::uint16_t>(m_server->bind_to_any_port("0.0.0.0"));
    m_httpThread = std::thread([this] { m_server->listen_after_bind(); });

    m_discoverySocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_discoverySocket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    ::getsockname(m_discoverySocket, reinterpret_cast<sockaddr*>(&local), &length);
    m_discoveryPort = ntohs(local.sin_port);
    m_discoveryThread = std::thread([this] { discoveryLoop(); });
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeOnvifDevice::~FakeOnvifDevice() {
    m_stop.store(true);
    m_server->stop();
    m_httpThread.join();
    m_discoveryThread.join();
    ::close(m_discoverySocket);
}

std::vector<RecordedWrite> FakeOnvifDevice::writes() const {
    std::lock_guard lock(m_mutex);
    return m_writes;
}

void FakeOnvifDevice::discoveryLoop() {
    while (!m_stop.load()) {
        pollfd entry{m_discoverySocket, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) continue;
        char buffer[65536];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t received = ::recvfrom(m_discoverySocket, buffer, sizeof buffer, 0,
                                            reinterpret_cast<sockaddr*>(&from), &length);
        if (received <= 0) continue;
        onvif::xml::Document probe;
        if (!probe.parse(std::string_view(buffer, static_cast<std::size_t>(received)))) continue;
        const std::string messageId = probe.root().child("Header").childText("MessageID");
        ++m_probes;
        if (m_config.probeDelay.count() > 0) std::this_thread::sleep_for(m_config.probeDelay);
        const std::string xaddrs = "http://169.254.77.77:1/onvif/device_service http://127.0.0.1:" +
                                   std::to_string(m_httpPort) + "/onvif/device_service";
        const std::string match =
            "<?xml version=\"1.0\"?><s:Envelope "
            "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
            "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Header><a:RelatesTo>" +
            messageId +
            "</a:RelatesTo></s:Header><s:Body><d:ProbeMatches><d:ProbeMatch><a:EndpointReference>"
            "<a:Address>" +
            kEndpoint +
            "</a:Address></a:EndpointReference><d:Types>dn:NetworkVideoTransmitter</d:Types>"
            "<d:Scopes>onvif://www.onvif.org/type/video_encoder "
            "onvif://www.onvif.org/hardware/FK-100 "
            "onvif://www.onvif.org/name/Probe%20Name "
            "onvif://www.onvif.org/location/Hall/East</d:Scopes>"
            "<d:XAddrs>" +
            xaddrs + "</d:XAddrs></d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>";
        ::sendto(m_discoverySocket, match.data(), match.size(), 0,
                 reinterpret_cast<const sockaddr*>(&from), length);
    }
}

std::string FakeOnvifDevice::handle(const std::string& body, const std::string& authorization,
                                    const std::string& host, int& status, std::string& challenge) {
    onvif::xml::Document document;
    if (!document.parse(body)) {
        status = 400;
        return fault("WellFormed");
    }
    const auto bodyNode = document.root().child("Body");
    const auto children = bodyNode.children();
    if (children.empty()) {
        status = 400;
        return fault("WellFormed");
    }
    const auto request = children.front();
    const std::string operation(request.name());

    std::string auth;
    if (m_config.acceptDigest && !authorization.empty()) {
        const auto parameters = onvif::digest::parseParameters(authorization);
        if (parameters && parameters->count("response") && parameters->count("uri")) {
            const auto get = [&](const char* key) {
                const auto found = parameters->find(key);
                return found == parameters->end() ? std::string{} : found->second;
            };
            onvif::digest::Exchange exchange{
                "POST",       get("uri"), get("username"), kRealm,        m_config.password,
                get("nonce"), get("qop"), get("nc"),       get("cnonce"), get("algorithm")};
            if (get("username") == m_config.user && get("nonce") == kNonce &&
                onvif::digest::response(exchange) == get("response")) {
                auth = "digest";
            }
        }
    }
    const auto token = document.root().child("Header").child("Security").child("UsernameToken");
    bool badToken = false;
    if (auth.empty() && token) {
        badToken = true;
        const auto nonce = onvif::base64Decode(token.childText("Nonce"));
        const std::string created = token.childText("Created");
        const auto when = onvif::parseDateTime(created);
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
    const bool open = operation == "GetSystemDateAndTime" ||
                      (m_config.anonymousReads && isRead(operation) && !badToken);
    if (auth.empty() && !open) {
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
    if (operation == "GetNetworkInterfaces") {
        return envelope(
            "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces "
            "token=\"eth0\"><tt:Enabled>true"
            "</tt:Enabled><tt:Info><tt:HwAddress>02:00:00:00:00:42</tt:HwAddress></"
            "tt:Info><tt:IPv4>"
            "<tt:Enabled>true</tt:Enabled><tt:Config><tt:Manual><tt:Address>127.0.0.1</tt:Address>"
            "<tt:PrefixLength>8</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP></tt:Config>"
            "</tt:IPv4></tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>");
    }
    if (operation == "GetNetworkDefaultGateway") {
        return envelope(
            "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway><tt:IPv4Address>"
            "127.0.0.254</tt:IPv4Address></tds:NetworkGateway>"
            "</tds:GetNetworkDefaultGatewayResponse>");
    }
    if (operation == "GetDNS") {
        return envelope(
            "<tds:GetDNSResponse><tds:DNSInformation><tt:FromDHCP>false</tt:FromDHCP>"
            "<tt:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>127.0.0.53"
            "</tt:IPv4Address></tt:DNSManual></tds:DNSInformation></tds:GetDNSResponse>");
    }
    if (operation == "GetNetworkProtocols") {
        return envelope(
            "<tds:GetNetworkProtocolsResponse><tds:NetworkProtocols><tt:Name>HTTP</tt:Name>"
            "<tt:Enabled>true</tt:Enabled><tt:Port>" +
            std::to_string(m_httpPort) +
            "</tt:Port></tds:NetworkProtocols><tds:NetworkProtocols><tt:Name>RTSP"
            "</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>554</tt:Port>"
            "</tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>");
    }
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
        m_writes.push_back(RecordedWrite{operation,
                                         open == std::string::npos || end == std::string::npos
                                             ? body
                                             : body.substr(open, end - open),
                                         host, auth});
    }
    if (operation == "SetNetworkInterfaces") {
        return envelope(std::string("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>") +
                        (m_config.rebootNeeded ? "true" : "false") +
                        "</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>");
    }
    if (operation == "SystemReboot") {
        return envelope(
            "<tds:SystemRebootResponse><tds:Message>Rebooting</tds:Message>"
            "</tds:SystemRebootResponse>");
    }
    return envelope("<tds:" + operation + "Response/>");
}

}  // namespace searchlib::testing
