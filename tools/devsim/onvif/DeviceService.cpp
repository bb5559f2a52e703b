#include "tools/devsim/onvif/DeviceService.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "onvif/HttpDigest.h"
#include "onvif/Namespaces.h"
#include "onvif/Security.h"
#include "onvif/Xml.h"

namespace devsim::onvif {

namespace ons = ::onvif::ns;
namespace uri = ::onvif::uri;
namespace xml = ::onvif::xml;
using ::onvif::SystemTime;

DeviceState::DeviceState(OnvifDevice d) : device(std::move(d)), pending(device.network) {
    std::vector<std::string> all = defaultScopes(device);
    for (std::string& scope : all) {
        const bool configurable = scope.starts_with("onvif://www.onvif.org/name/") ||
                                  scope.starts_with("onvif://www.onvif.org/location/");
        (configurable ? configurableScopes : fixedScopes).push_back(std::move(scope));
    }
}

std::vector<std::string> DeviceState::scopes() const {
    std::vector<std::string> out = fixedScopes;
    out.insert(out.end(), configurableScopes.begin(), configurableScopes.end());
    return out;
}

std::string deviceServiceUrl(const common::Ipv4& address, int port) {
    std::string out = "http://" + common::formatDotted(address);
    if (port != 80) out += ":" + std::to_string(port);
    return out + std::string(uri::kDeviceServicePath);
}

std::string makeDigestNonce(SystemTime now, std::string_view secret) {
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const std::string stamp = std::to_string(seconds);
    return stamp + "-" + ::onvif::md5Hex(stamp + ":" + std::string(secret));
}

std::optional<std::chrono::seconds> digestNonceAge(std::string_view nonce, SystemTime now,
                                                   std::string_view secret) {
    const auto dash = nonce.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    long long seconds = 0;
    const auto [end, ec] = std::from_chars(nonce.data(), nonce.data() + dash, seconds);
    if (ec != std::errc{} || end != nonce.data() + dash) return std::nullopt;
    const std::string stamp(nonce.substr(0, dash));
    if (!::onvif::constantTimeEqual(nonce.substr(dash + 1),
                                    ::onvif::md5Hex(stamp + ":" + std::string(secret))))
        return std::nullopt;
    const long long nowSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return std::chrono::seconds(nowSeconds - seconds);
}

namespace {

enum class Access { PreAuth, ReadSystem, WriteSystem, Unrecoverable };

struct Fault {
    int status;
    std::string code;     ///< "SOAP-ENV:Sender"
    std::string subcode;  ///< "ter:InvalidArgVal"
    std::string detail;   ///< a second-level subcode or empty
    std::string reason;
};

constexpr std::string_view kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
    "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
    "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
    "xmlns:ter=\"http://www.onvif.org/ver10/error\">"
    "<SOAP-ENV:Body>";
constexpr std::string_view kEnvelopeClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";

std::string envelope(std::string_view body) {
    return std::string(kEnvelopeOpen) + std::string(body) + std::string(kEnvelopeClose);
}

HttpResponse faultResponse(const Fault& fault) {
    std::ostringstream body;
    body << "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>" << fault.code << "</SOAP-ENV:Value>";
    if (!fault.subcode.empty()) {
        body << "<SOAP-ENV:Subcode><SOAP-ENV:Value>" << fault.subcode << "</SOAP-ENV:Value>";
        if (!fault.detail.empty())
            body << "<SOAP-ENV:Subcode><SOAP-ENV:Value>" << fault.detail
                 << "</SOAP-ENV:Value></SOAP-ENV:Subcode>";
        body << "</SOAP-ENV:Subcode>";
    }
    body << "</SOAP-ENV:Code><SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">"
         << xml::escape(fault.reason) << "</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault>";
    HttpResponse response;
    response.status = fault.status;
    response.body = envelope(body.str());
    return response;
}

Fault senderFault(std::string subcode, std::string detail, std::string reason) {
    return {400, "SOAP-ENV:Sender", std::move(subcode), std::move(detail), std::move(reason)};
}

Fault invalidArg(std::string detail, std::string reason) {
    return senderFault("ter:InvalidArgVal", std::move(detail), std::move(reason));
}

std::string tag(std::string_view name, std::string_view value) {
    return "<" + std::string(name) + ">" + xml::escape(value) + "</" + std::string(name) + ">";
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// --- Parsing request values ------------------------------------------------

std::optional<bool> parseBool(std::string_view text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::uint32_t toNumber(const common::Ipv4& a) {
    return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) |
           a[3];
}

// A unicast address a host can have: not 0.x, loopback, link-local
// multicast, class E or broadcast.
bool unicastHost(const common::Ipv4& a) {
    return a[0] != 0 && a[0] != 127 && a[0] < 224 && !(a[0] == 169 && a[1] == 254);
}

bool sameSubnet(const common::Ipv4& a, const common::Ipv4& b, int prefix) {
    const std::uint32_t mask = toNumber(prefixToMask(prefix));
    return (toNumber(a) & mask) == (toNumber(b) & mask);
}

bool hostPartValid(const common::Ipv4& a, int prefix) {
    if (prefix >= 31) return true;
    const std::uint32_t hostMask = ~toNumber(prefixToMask(prefix));
    const std::uint32_t host = toNumber(a) & hostMask;
    return host != 0 && host != hostMask;
}

// --- Authentication ----------------------------------------------------------

struct AuthResult {
    const Account* account = nullptr;
    bool presented = false;  ///< credentials came with the request
    bool stale = false;      ///< a Digest nonce of ours that has expired
};

const Account* findAccount(const DeviceState& state, std::string_view name) {
    for (const Account& a : state.device.accounts)
        if (a.name == name) return &a;
    return nullptr;
}

void checkDigest(const DeviceState& state, const HttpRequest& request,
                 const ServiceContext& context, AuthResult& result) {
    if (!state.device.acceptsDigest || request.authorization.empty()) return;
    const auto params = ::onvif::digest::parseParameters(request.authorization);
    if (!params) {
        // Basic or something else: credentials, but not ones we take.
        result.presented = true;
        return;
    }
    result.presented = true;
    const auto get = [&](const char* key) {
        const auto it = params->find(key);
        return it == params->end() ? std::string{} : it->second;
    };
    const Account* account = findAccount(state, get("username"));
    if (!account || get("realm") != kDigestRealm || get("uri") != request.target) return;
    const auto age = digestNonceAge(get("nonce"), context.deviceNow, context.digestSecret);
    if (!age) return;
    const std::string qop = get("qop");
    if (!qop.empty() && qop != "auth") return;
    ::onvif::digest::Exchange exchange;
    exchange.method = request.method;
    exchange.uri = get("uri");
    exchange.username = account->name;
    exchange.realm = std::string(kDigestRealm);
    exchange.password = account->password;
    exchange.nonce = get("nonce");
    exchange.qop = qop;
    exchange.nc = get("nc");
    exchange.cnonce = get("cnonce");
    exchange.algorithm = get("algorithm");
    if (!exchange.algorithm.empty() && exchange.algorithm != "MD5") return;
    if (!::onvif::constantTimeEqual(::onvif::digest::response(exchange), get("response"))) return;
    if (*age > kDigestNonceLifetime || *age < -std::chrono::seconds(5)) {
        result.stale = true;
        return;
    }
    result.account = account;
}

void checkUsernameToken(DeviceState& state, const xml::Node& envelopeNode,
                        const ServiceContext& context, AuthResult& result) {
    if (!state.device.acceptsUsernameToken) return;
    const xml::Node token = envelopeNode.child("Header").child("Security").child("UsernameToken");
    if (!token) return;
    result.presented = true;
    const Account* account = findAccount(state, token.childText("Username"));
    const xml::Node password = token.child("Password");
    const std::string type = password.attribute("Type").value_or(std::string(uri::kPasswordText));
    if (!account || type != uri::kPasswordDigest) return;
    const std::string created = token.childText("Created");
    const auto createdTime = ::onvif::parseDateTime(created);
    const auto nonce = ::onvif::base64Decode(token.childText("Nonce"));
    if (!createdTime || !nonce || nonce->empty()) return;
    const auto skew = context.deviceNow - *createdTime;
    if (skew > kCreatedTolerance || skew < -kCreatedTolerance) return;
    const std::string expected = ::onvif::passwordDigest(*nonce, created, account->password);
    if (!::onvif::constantTimeEqual(expected, password.text())) return;
    // No nonce cache: widely used clients send one token for a whole session,
    // and cameras take that.
    result.account = account;
}

bool allowed(Access access, const AuthResult& auth, const DeviceState& state) {
    if (access == Access::PreAuth) return true;
    if (!auth.account) return access == Access::ReadSystem && state.device.anonymousReads;
    switch (auth.account->level) {
        case UserLevel::Administrator:
            return true;
        case UserLevel::Operator:
        case UserLevel::User:
            return access == Access::ReadSystem;
    }
    return false;
}

HttpResponse refusal(const DeviceState& state, const AuthResult& auth,
                     const ServiceContext& context) {
    HttpResponse response =
        faultResponse(senderFault("ter:NotAuthorized", {}, "Sender not authorized"));
    // An authenticated user without the rights gets the fault; anyone else is
    // challenged when the device speaks Digest.
    if (state.device.acceptsDigest && !auth.account) {
        response.status = 401;
        response.headers.emplace_back(
            "WWW-Authenticate",
            ::onvif::digest::formatChallenge(
                kDigestRealm, makeDigestNonce(context.deviceNow, context.digestSecret),
                ::onvif::md5Hex(state.device.endpoint), auth.stale));
    }
    return response;
}

// --- Answers -------------------------------------------------------------------

std::string dateTimeElement(std::string_view name, SystemTime time) {
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(days);
    const std::chrono::hh_mm_ss clock(std::chrono::floor<std::chrono::seconds>(time - days));
    std::ostringstream out;
    out << "<tt:" << name << "><tt:Time><tt:Hour>" << clock.hours().count()
        << "</tt:Hour><tt:Minute>" << clock.minutes().count() << "</tt:Minute><tt:Second>"
        << clock.seconds().count() << "</tt:Second></tt:Time><tt:Date><tt:Year>"
        << static_cast<int>(date.year()) << "</tt:Year><tt:Month>"
        << static_cast<unsigned>(date.month()) << "</tt:Month><tt:Day>"
        << static_cast<unsigned>(date.day()) << "</tt:Day></tt:Date></tt:" << name << ">";
    return out.str();
}

std::string getSystemDateAndTime(const ServiceContext& context) {
    return "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
           "<tt:DateTimeType>Manual</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings>"
           "<tt:TimeZone><tt:TZ>GMT0</tt:TZ></tt:TimeZone>" +
           dateTimeElement("UTCDateTime", context.deviceNow) +
           dateTimeElement("LocalDateTime", context.deviceNow) +
           "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
}

std::string getDeviceInformation(const DeviceState& state) {
    const OnvifDevice& d = state.device;
    return "<tds:GetDeviceInformationResponse>" + tag("tds:Manufacturer", d.manufacturer) +
           tag("tds:Model", d.model) + tag("tds:FirmwareVersion", d.firmware) +
           tag("tds:SerialNumber", d.serial) + tag("tds:HardwareID", d.model) +
           "</tds:GetDeviceInformationResponse>";
}

constexpr std::string_view kEventServicePath = "/onvif/event_service";
constexpr std::string_view kMediaServicePath = "/onvif/media_service";

std::string serviceUrl(const ServiceContext& context, std::string_view path) {
    std::string url = deviceServiceUrl(context.localAddress, context.localPort);
    return url.substr(0, url.size() - uri::kDeviceServicePath.size()) + std::string(path);
}

std::string eventsUrl(const ServiceContext& context) {
    return serviceUrl(context, kEventServicePath);
}
std::string mediaUrl(const ServiceContext& context) {
    return serviceUrl(context, kMediaServicePath);
}

std::string deviceCapabilities(const ServiceContext& context) {
    return "<tt:Device>" +
           tag("tt:XAddr", deviceServiceUrl(context.localAddress, context.localPort)) +
           "<tt:Network><tt:IPFilter>false</tt:IPFilter><tt:ZeroConfiguration>false</"
           "tt:ZeroConfiguration><tt:IPVersion6>false</tt:IPVersion6><tt:DynDNS>false</tt:DynDNS>"
           "</tt:Network><tt:System><tt:DiscoveryResolve>false</tt:DiscoveryResolve>"
           "<tt:DiscoveryBye>true</tt:DiscoveryBye><tt:RemoteDiscovery>false</tt:RemoteDiscovery>"
           "<tt:SystemBackup>false</tt:SystemBackup><tt:SystemLogging>false</tt:SystemLogging>"
           "<tt:FirmwareUpgrade>false</tt:FirmwareUpgrade><tt:SupportedVersions><tt:Major>2</"
           "tt:Major><tt:Minor>60</tt:Minor></tt:SupportedVersions></tt:System>"
           "<tt:IO><tt:InputConnectors>0</tt:InputConnectors><tt:RelayOutputs>0</tt:RelayOutputs></"
           "tt:IO>"
           "<tt:Security><tt:TLS1.1>false</tt:TLS1.1><tt:TLS1.2>false</tt:TLS1.2>"
           "<tt:OnboardKeyGeneration>false</tt:OnboardKeyGeneration><tt:AccessPolicyConfig>false</"
           "tt:AccessPolicyConfig><tt:X.509Token>false</tt:X.509Token><tt:SAMLToken>false</"
           "tt:SAMLToken><tt:KerberosToken>false</tt:KerberosToken><tt:RELToken>false</tt:RELToken>"
           "</tt:Security></tt:Device>";
}

std::string eventCapabilities(const ServiceContext& context) {
    return "<tt:Events>" + tag("tt:XAddr", eventsUrl(context)) +
           "<tt:WSSubscriptionPolicySupport>false</tt:WSSubscriptionPolicySupport>"
           "<tt:WSPullPointSupport>false</tt:WSPullPointSupport>"
           "<tt:WSPausableSubscriptionManagerInterfaceSupport>false</"
           "tt:WSPausableSubscriptionManagerInterfaceSupport></tt:Events>";
}

std::string mediaCapabilities(const ServiceContext& context) {
    return "<tt:Media>" + tag("tt:XAddr", mediaUrl(context)) +
           "<tt:StreamingCapabilities><tt:RTPMulticast>false</tt:RTPMulticast><tt:RTP_TCP>true</"
           "tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP></tt:StreamingCapabilities></"
           "tt:Media>";
}

std::optional<std::string> getCapabilities(const xml::Node& call, const ServiceContext& context,
                                           Fault& fault) {
    std::vector<std::string> categories;
    for (const xml::Node& c : call.children("Category")) categories.push_back(c.text());
    if (categories.empty()) categories.push_back("All");
    std::string body;
    for (const std::string& category : categories) {
        if (category == "All") {
            body += deviceCapabilities(context) + eventCapabilities(context) +
                    mediaCapabilities(context);
        } else if (category == "Device") {
            body += deviceCapabilities(context);
        } else if (category == "Events") {
            body += eventCapabilities(context);
        } else if (category == "Media") {
            body += mediaCapabilities(context);
        } else if (category == "Analytics" || category == "Imaging" || category == "PTZ") {
            fault = {500, "SOAP-ENV:Receiver", "ter:ActionNotSupported", "ter:NoSuchService",
                     "The device has no " + category + " service"};
            return std::nullopt;
        } else {
            fault = invalidArg("", "Unknown capability category '" + category + "'");
            return std::nullopt;
        }
    }
    return "<tds:GetCapabilitiesResponse><tds:Capabilities>" + body +
           "</tds:Capabilities></tds:GetCapabilitiesResponse>";
}

std::string getServices(const DeviceState& state, const xml::Node& call,
                        const ServiceContext& context) {
    const bool withCapabilities = parseBool(call.childText("IncludeCapability")).value_or(false);
    std::string out = "<tds:GetServicesResponse><tds:Service>" + tag("tds:Namespace", ons::kTds) +
                      tag("tds:XAddr", deviceServiceUrl(context.localAddress, context.localPort));
    if (withCapabilities)
        out +=
            "<tds:Capabilities><tds:Capabilities><tds:Network IPFilter=\"false\" "
            "ZeroConfiguration=\"false\" IPVersion6=\"false\" DynDNS=\"false\" NTP=\"0\" "
            "HostnameFromDHCP=\"false\"/><tds:Security UsernameToken=\"" +
            std::string(boolText(state.device.acceptsUsernameToken)) + "\" HttpDigest=\"" +
            boolText(state.device.acceptsDigest) +
            "\"/><tds:System DiscoveryResolve=\"false\" DiscoveryBye=\"true\" "
            "RemoteDiscovery=\"false\" SystemBackup=\"false\" SystemLogging=\"false\" "
            "FirmwareUpgrade=\"false\"/></tds:Capabilities></tds:Capabilities>";
    out += "<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>";
    out += "<tds:Service>" + tag("tds:Namespace", ons::kTev) + tag("tds:XAddr", eventsUrl(context));
    if (withCapabilities)
        out +=
            "<tds:Capabilities><tev:Capabilities "
            "xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" "
            "WSSubscriptionPolicySupport=\"false\" "
            "WSPullPointSupport=\"false\"/></tds:Capabilities>";
    out += "<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>";
    // Device I/O is served at the device service's address, as many cameras
    // do; it has no operations here, but clients look for its address.
    out += "<tds:Service>" + tag("tds:Namespace", ons::kTmd) +
           tag("tds:XAddr", deviceServiceUrl(context.localAddress, context.localPort)) +
           "<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>";
    out += "<tds:Service>" + tag("tds:Namespace", ons::kTrt) + tag("tds:XAddr", mediaUrl(context));
    if (withCapabilities)
        out +=
            "<tds:Capabilities><trt:Capabilities "
            "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
            "SnapshotUri=\"false\" Rotation=\"false\"><trt:ProfileCapabilities "
            "MaximumNumberOfProfiles=\"1\"/>"
            "<trt:StreamingCapabilities RTPMulticast=\"false\" RTP_TCP=\"true\" "
            "RTP_RTSP_TCP=\"true\"/>"
            "</trt:Capabilities></tds:Capabilities>";
    out += "<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>";
    return out + "</tds:GetServicesResponse>";
}

std::string getNetworkInterfaces(const DeviceState& state) {
    const NetworkSettings& n = state.device.network;
    std::string config =
        n.dhcp ? "<tt:FromDHCP>" + tag("tt:Address", common::formatDotted(n.ip)) +
                     tag("tt:PrefixLength", std::to_string(n.prefixLength)) + "</tt:FromDHCP>"
               : "<tt:Manual>" + tag("tt:Address", common::formatDotted(n.ip)) +
                     tag("tt:PrefixLength", std::to_string(n.prefixLength)) + "</tt:Manual>";
    return "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"eth0\">"
           "<tt:Enabled>true</tt:Enabled><tt:Info><tt:Name>eth0</tt:Name>" +
           tag("tt:HwAddress", common::formatMacColon(state.device.mac)) +
           "<tt:MTU>1500</tt:MTU></tt:Info><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config>" +
           config + "<tt:DHCP>" + boolText(n.dhcp) +
           "</tt:DHCP></tt:Config></tt:IPv4></tds:NetworkInterfaces></"
           "tds:GetNetworkInterfacesResponse>";
}

std::string getNetworkDefaultGateway(const DeviceState& state) {
    return "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway>" +
           tag("tt:IPv4Address", common::formatDotted(state.device.network.gateway)) +
           "</tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>";
}

std::string getDns(const DeviceState& state) {
    const NetworkSettings& n = state.device.network;
    std::string manual;
    for (const common::Ipv4& server : {n.dns1, n.dns2})
        if (server != common::Ipv4{0, 0, 0, 0})
            manual += "<tt:DNSManual><tt:Type>IPv4</tt:Type>" +
                      tag("tt:IPv4Address", common::formatDotted(server)) + "</tt:DNSManual>";
    return "<tds:GetDNSResponse><tds:DNSInformation><tt:FromDHCP>false</tt:FromDHCP>" + manual +
           "</tds:DNSInformation></tds:GetDNSResponse>";
}

std::string getNetworkProtocols(const DeviceState& state) {
    const NetworkSettings& n = state.device.network;
    return "<tds:GetNetworkProtocolsResponse>"
           "<tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled>" +
           tag("tt:Port", std::to_string(n.httpPort)) +
           "</tds:NetworkProtocols><tds:NetworkProtocols><tt:Name>HTTPS</tt:Name>"
           "<tt:Enabled>false</tt:Enabled><tt:Port>443</tt:Port></tds:NetworkProtocols>"
           "<tds:NetworkProtocols><tt:Name>RTSP</tt:Name><tt:Enabled>true</tt:Enabled>" +
           tag("tt:Port", std::to_string(n.rtspPort)) +
           "</tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>";
}

std::string getHostname(const DeviceState& state) {
    char name[32];
    const auto& m = state.device.mac;
    std::snprintf(name, sizeof name, "cam-%02x%02x%02x", m[3], m[4], m[5]);
    return "<tds:GetHostnameResponse><tds:HostnameInformation><tt:FromDHCP>false</tt:FromDHCP>" +
           tag("tt:Name", name) + "</tds:HostnameInformation></tds:GetHostnameResponse>";
}

std::string getScopes(const DeviceState& state) {
    std::string out = "<tds:GetScopesResponse>";
    for (const auto& scope : state.fixedScopes)
        out += "<tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef>" + tag("tt:ScopeItem", scope) +
               "</tds:Scopes>";
    for (const auto& scope : state.configurableScopes)
        out += "<tds:Scopes><tt:ScopeDef>Configurable</tt:ScopeDef>" + tag("tt:ScopeItem", scope) +
               "</tds:Scopes>";
    return out + "</tds:GetScopesResponse>";
}

// One H.264 profile: enough for clients that look for a stream before they
// go on; the device serves no video.
std::string profile(std::string_view element) {
    return "<trt:" + std::string(element) +
           " token=\"profile_1\" fixed=\"true\"><tt:Name>MainStream</tt:Name>"
           "<tt:VideoSourceConfiguration token=\"vsc_1\"><tt:Name>VideoSource</tt:Name>"
           "<tt:UseCount>1</tt:UseCount><tt:SourceToken>vs_1</tt:SourceToken>"
           "<tt:Bounds x=\"0\" y=\"0\" width=\"1920\" "
           "height=\"1080\"/></tt:VideoSourceConfiguration>"
           "<tt:VideoEncoderConfiguration token=\"vec_1\"><tt:Name>VideoEncoder</tt:Name>"
           "<tt:UseCount>1</tt:UseCount><tt:Encoding>H264</"
           "tt:Encoding><tt:Resolution><tt:Width>1920"
           "</tt:Width><tt:Height>1080</tt:Height></tt:Resolution><tt:Quality>5</tt:Quality>"
           "<tt:RateControl><tt:FrameRateLimit>25</tt:FrameRateLimit><tt:EncodingInterval>1</"
           "tt:EncodingInterval><tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl>"
           "<tt:H264><tt:GovLength>50</tt:GovLength><tt:H264Profile>Main</tt:H264Profile></tt:H264>"
           "<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>0.0.0.0</"
           "tt:IPv4Address>"
           "</tt:Address><tt:Port>0</tt:Port><tt:TTL>1</tt:TTL><tt:AutoStart>false</tt:AutoStart>"
           "</tt:Multicast><tt:SessionTimeout>PT60S</tt:SessionTimeout></"
           "tt:VideoEncoderConfiguration>"
           "</trt:" +
           std::string(element) + ">";
}

std::optional<std::string> getProfile(const xml::Node& call, Fault& fault) {
    if (call.childText("ProfileToken") != "profile_1") {
        fault = invalidArg("ter:NoProfile", "No profile '" + call.childText("ProfileToken") + "'");
        return std::nullopt;
    }
    return "<trt:GetProfileResponse>" + profile("Profile") + "</trt:GetProfileResponse>";
}

std::optional<std::string> getStreamUri(const DeviceState& state, const xml::Node& call,
                                        const ServiceContext& context, Fault& fault) {
    if (call.childText("ProfileToken") != "profile_1") {
        fault = invalidArg("ter:NoProfile", "No profile '" + call.childText("ProfileToken") + "'");
        return std::nullopt;
    }
    std::string uriText = "rtsp://" + common::formatDotted(context.localAddress);
    if (state.device.network.rtspPort != 554)
        uriText += ":" + std::to_string(state.device.network.rtspPort);
    uriText += "/stream1";
    return "<trt:GetStreamUriResponse><trt:MediaUri>" + tag("tt:Uri", uriText) +
           "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false</"
           "tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri></"
           "trt:GetStreamUriResponse>";
}

// --- Writes ------------------------------------------------------------------------

bool hasWhiteSpace(std::string_view text) {
    return text.find_first_of(" \t\r\n") != std::string_view::npos;
}

std::optional<std::string> setScopes(DeviceState& state, const xml::Node& call,
                                     nlohmann::ordered_json& record, Fault& fault) {
    std::vector<std::string> scopes;
    for (const xml::Node& s : call.children("Scopes")) scopes.push_back(s.text());
    if (scopes.empty()) {
        fault = invalidArg("ter:EmptyScope", "No scope given");
        return std::nullopt;
    }
    if (scopes.size() > 16) {
        fault = {500, "SOAP-ENV:Receiver", "ter:Action", "ter:TooManyScopes", "Too many scopes"};
        return std::nullopt;
    }
    for (const std::string& scope : scopes) {
        if (scope.empty() || hasWhiteSpace(scope) || scope.find("://") == std::string::npos) {
            fault = invalidArg("ter:EmptyScope", "'" + scope + "' is not a scope URI");
            return std::nullopt;
        }
        if (std::find(state.fixedScopes.begin(), state.fixedScopes.end(), scope) !=
            state.fixedScopes.end()) {
            fault = senderFault("ter:OperationProhibited", "ter:ScopeOverwrite",
                                "'" + scope + "' is a fixed scope");
            return std::nullopt;
        }
    }
    state.configurableScopes = scopes;
    record["scopes"] = scopes;
    return "<tds:SetScopesResponse/>";
}

std::optional<std::string> setNetworkProtocols(DeviceState& state, const xml::Node& call,
                                               nlohmann::ordered_json& record, Fault& fault) {
    NetworkSettings next = state.pending;
    const auto protocols = call.children("NetworkProtocols");
    if (protocols.empty()) {
        fault = invalidArg("ter:InvalidArgs", "No protocol given");
        return std::nullopt;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const xml::Node& p : protocols) {
        const std::string name = p.childText("Name");
        const auto enabled = parseBool(p.childText("Enabled"));
        const auto ports = p.children("Port");
        if (!enabled) {
            fault = invalidArg("ter:InvalidArgs", "Protocol " + name + " without Enabled");
            return std::nullopt;
        }
        std::optional<int> port;
        if (!ports.empty()) {
            port = parseInt(ports.front().text());
            if (!port || *port < 1 || *port > 65535) {
                fault =
                    invalidArg("ter:InvalidArgs", "Port '" + ports.front().text() + "' of " + name);
                return std::nullopt;
            }
        }
        list.push_back({{"name", name},
                        {"enabled", *enabled},
                        {"port", port ? nlohmann::ordered_json(*port) : nlohmann::ordered_json()}});
        if (name == "HTTP") {
            if (!*enabled) {
                fault = invalidArg("ter:InvalidArgs",
                                   "Turning HTTP off would leave the device unreachable");
                return std::nullopt;
            }
            if (port) next.httpPort = *port;
        } else if (name == "RTSP") {
            if (port) next.rtspPort = *port;
        } else if (name == "HTTPS") {
            if (*enabled) {
                fault = invalidArg("ter:ServiceNotSupported", "HTTPS is not supported");
                return std::nullopt;
            }
        } else {
            fault = invalidArg("ter:ServiceNotSupported", "Unknown protocol '" + name + "'");
            return std::nullopt;
        }
    }
    if (next.httpPort == next.rtspPort) {
        fault = invalidArg("ter:PortAlreadyInUse", "HTTP and RTSP cannot share a port");
        return std::nullopt;
    }
    state.pending = next;
    record["protocols"] = list;
    return "<tds:SetNetworkProtocolsResponse/>";
}

std::optional<std::string> setNetworkInterfaces(DeviceState& state, const xml::Node& call,
                                                const ServiceContext& context,
                                                nlohmann::ordered_json& record, Fault& fault) {
    const std::string token = call.childText("InterfaceToken");
    if (token != "eth0") {
        fault = invalidArg("ter:InvalidNetworkInterface", "No interface '" + token + "'");
        return std::nullopt;
    }
    const xml::Node nic = call.child("NetworkInterface");
    record["token"] = token;
    if (parseBool(nic.childText("Enabled")) == false ||
        parseBool(nic.child("IPv4").childText("Enabled")) == false) {
        fault = invalidArg("ter:InvalidNetworkInterface",
                           "Turning the only interface off would leave the device unreachable");
        return std::nullopt;
    }
    NetworkSettings next = state.pending;
    const xml::Node ipv4 = nic.child("IPv4");
    if (const std::string dhcpText = ipv4.childText("DHCP"); !dhcpText.empty()) {
        const auto dhcp = parseBool(dhcpText);
        if (!dhcp) {
            fault = invalidArg("ter:InvalidArgs", "DHCP '" + dhcpText + "'");
            return std::nullopt;
        }
        next.dhcp = *dhcp;
        record["dhcp"] = *dhcp;
    }
    if (const xml::Node manual = ipv4.child("Manual"); manual) {
        const std::string addressText = manual.childText("Address");
        const auto address = common::parseDotted(addressText);
        const auto prefix = parseInt(manual.childText("PrefixLength"));
        record["address"] = addressText;
        record["prefix_length"] =
            prefix ? nlohmann::ordered_json(*prefix) : nlohmann::ordered_json();
        if (!address || !prefix || *prefix < 8 || *prefix > 30 || !unicastHost(*address) ||
            !hostPartValid(*address, *prefix)) {
            fault = invalidArg("ter:InvalidIPv4Address", "'" + addressText + "/" +
                                                             manual.childText("PrefixLength") +
                                                             "' is not a host address");
            return std::nullopt;
        }
        if (*address != state.device.network.ip && context.addressTaken &&
            context.addressTaken(*address)) {
            fault = invalidArg("ter:InvalidIPv4Address",
                               "'" + addressText + "' is in use by another device");
            return std::nullopt;
        }
        if (next.gateway != common::Ipv4{0, 0, 0, 0} &&
            !sameSubnet(*address, next.gateway, *prefix)) {
            // The gateway would be off-link: the device could no longer answer
            // anyone outside its own subnet.
            fault = invalidArg("ter:InvalidIPv4Address", "'" + addressText +
                                                             "' is not in the subnet of gateway " +
                                                             common::formatDotted(next.gateway));
            return std::nullopt;
        }
        next.ip = *address;
        next.prefixLength = *prefix;
    }
    state.pending.ip = next.ip;
    state.pending.prefixLength = next.prefixLength;
    state.pending.dhcp = next.dhcp;
    return "<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>true</tds:RebootNeeded></"
           "tds:SetNetworkInterfacesResponse>";
}

std::optional<std::string> setNetworkDefaultGateway(DeviceState& state, const xml::Node& call,
                                                    nlohmann::ordered_json& record, Fault& fault) {
    common::Ipv4 gateway{0, 0, 0, 0};
    const auto addresses = call.children("IPv4Address");
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const xml::Node& a : addresses) list.push_back(a.text());
    record["ipv4"] = list;
    if (!addresses.empty()) {
        const std::string text = addresses.front().text();
        const auto address = common::parseDotted(text);
        if (!address || !unicastHost(*address)) {
            fault =
                invalidArg("ter:InvalidGatewayAddress", "'" + text + "' is not a gateway address");
            return std::nullopt;
        }
        if (!sameSubnet(*address, state.pending.ip, state.pending.prefixLength) ||
            *address == state.pending.ip) {
            fault =
                invalidArg("ter:InvalidGatewayAddress", "'" + text + "' is not reachable from " +
                                                            common::formatDotted(state.pending.ip));
            return std::nullopt;
        }
        gateway = *address;
    }
    state.pending.gateway = gateway;
    state.device.network.gateway = gateway;
    return "<tds:SetNetworkDefaultGatewayResponse/>";
}

std::optional<std::string> setDns(DeviceState& state, const xml::Node& call,
                                  nlohmann::ordered_json& record, Fault& fault) {
    const auto fromDhcp = parseBool(call.childText("FromDHCP"));
    if (!fromDhcp) {
        fault = invalidArg("ter:InvalidArgs", "FromDHCP missing or not a boolean");
        return std::nullopt;
    }
    std::vector<common::Ipv4> servers;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const xml::Node& manual : call.children("DNSManual")) {
        const std::string type = manual.childText("Type");
        const std::string text = manual.childText("IPv4Address");
        list.push_back(text);
        if (type != "IPv4") {
            fault = invalidArg("ter:InvalidIPv6Address", "Only IPv4 DNS servers are supported");
            return std::nullopt;
        }
        const auto address = common::parseDotted(text);
        if (!address || !unicastHost(*address)) {
            fault =
                invalidArg("ter:InvalidIPv4Address", "'" + text + "' is not a DNS server address");
            return std::nullopt;
        }
        servers.push_back(*address);
    }
    record["from_dhcp"] = *fromDhcp;
    record["dns"] = list;
    if (servers.size() > 2) {
        fault = invalidArg("ter:TooManyDNS", "At most two DNS servers");
        return std::nullopt;
    }
    servers.resize(2, common::Ipv4{0, 0, 0, 0});
    for (NetworkSettings* n : {&state.pending, &state.device.network}) {
        n->dns1 = servers[0];
        n->dns2 = servers[1];
    }
    return "<tds:SetDNSResponse/>";
}

struct Operation {
    std::string_view path;
    std::string_view ns;
    std::string_view name;
    Access access;
};

constexpr Operation kOperations[] = {
    {kMediaServicePath, ons::kTrt, "GetProfiles", Access::ReadSystem},
    {kMediaServicePath, ons::kTrt, "GetProfile", Access::ReadSystem},
    {kMediaServicePath, ons::kTrt, "GetStreamUri", Access::ReadSystem},
    {uri::kDeviceServicePath, ons::kTds, "GetSystemDateAndTime", Access::PreAuth},
    {uri::kDeviceServicePath, ons::kTds, "GetCapabilities", Access::PreAuth},
    {uri::kDeviceServicePath, ons::kTds, "GetServices", Access::PreAuth},
    {uri::kDeviceServicePath, ons::kTds, "GetDeviceInformation", Access::ReadSystem},
    {uri::kDeviceServicePath, ons::kTds, "GetNetworkInterfaces", Access::ReadSystem},
    {uri::kDeviceServicePath, ons::kTds, "GetNetworkDefaultGateway", Access::ReadSystem},
    {uri::kDeviceServicePath, ons::kTds, "GetDNS", Access::ReadSystem},
    {uri::kDeviceServicePath, ons::kTds, "GetNetworkProtocols", Access::ReadSystem},
    {uri::kDeviceServicePath, ons::kTds, "GetScopes", Access::ReadSystem},
    {uri::kDeviceServicePath, ons::kTds, "GetHostname", Access::PreAuth},
    {uri::kDeviceServicePath, ons::kTds, "SetScopes", Access::WriteSystem},
    {uri::kDeviceServicePath, ons::kTds, "SetNetworkProtocols", Access::WriteSystem},
    {uri::kDeviceServicePath, ons::kTds, "SetNetworkInterfaces", Access::WriteSystem},
    {uri::kDeviceServicePath, ons::kTds, "SetNetworkDefaultGateway", Access::WriteSystem},
    {uri::kDeviceServicePath, ons::kTds, "SetDNS", Access::WriteSystem},
    {uri::kDeviceServicePath, ons::kTds, "SystemReboot", Access::Unrecoverable},
};

// The answer a device with the malformed fault gives: its real answer cut
// off in the middle of a tag, so that no parser can take it.
std::string spoil(std::string body) {
    body.resize(body.size() / 2);
    return body + "<tds:Broken attr=\"";
}

}  // namespace

ServiceOutcome handleRequest(DeviceState& state, const HttpRequest& request,
                             const ServiceContext& context) {
    ServiceOutcome outcome;
    if (state.device.fault == OnvifFault::Silent) {
        outcome.silent = true;
        return outcome;
    }
    const auto finish = [&](HttpResponse response) {
        if (state.device.fault == OnvifFault::Malformed) response.body = spoil(response.body);
        outcome.response = std::move(response);
        return outcome;
    };
    const std::string_view path =
        std::string_view(request.target).substr(0, request.target.find('?'));
    if (request.method != "POST") {
        HttpResponse response;
        response.status = 405;
        response.contentType = "text/plain";
        response.headers.emplace_back("Allow", "POST");
        response.body = "SOAP requests are POSTed\n";
        return finish(response);
    }

    xml::Document doc;
    if (!doc.parse(request.body))
        return finish(
            faultResponse(senderFault("ter:WellFormed", {}, "Malformed XML: " + doc.error())));
    const xml::Node env = doc.root();
    if (env.name() != "Envelope")
        return finish(faultResponse(senderFault("ter:WellFormed", {}, "Not a SOAP envelope")));
    if (env.namespaceUri() != ons::kSoapEnvelope)
        return finish(faultResponse(
            {400, "SOAP-ENV:VersionMismatch", {}, {}, "Only SOAP 1.2 envelopes are understood"}));
    const auto calls = env.child("Body").children();
    if (calls.size() != 1)
        return finish(faultResponse(
            senderFault("ter:InvalidArgs", {}, "The body must hold exactly one request")));
    const xml::Node call = calls.front();
    outcome.operation = std::string(call.name());

    const Operation* operation = nullptr;
    const std::string callNamespace = call.namespaceUri();
    for (const Operation& op : kOperations)
        if (op.path == path && op.ns == callNamespace && op.name == call.name()) operation = &op;
    if (!operation)
        return finish(
            faultResponse({500,
                           "SOAP-ENV:Receiver",
                           "ter:ActionNotSupported",
                           {},
                           "Optional action not implemented: " + std::string(call.name())}));

    AuthResult auth;
    checkDigest(state, request, context, auth);
    if (!auth.account) checkUsernameToken(state, env, context, auth);
    // Wrong credentials are refused even where an anonymous user would do;
    // the queries a client makes before it knows the device's clock ignore them.
    if (operation->access != Access::PreAuth &&
        (!allowed(operation->access, auth, state) || (auth.presented && !auth.account)))
        return finish(refusal(state, auth, context));

    nlohmann::ordered_json record;
    record["op"] = std::string(operation->name);
    Fault fault{};
    std::optional<std::string> body;
    const std::string_view name = operation->name;
    if (name == "GetSystemDateAndTime")
        body = getSystemDateAndTime(context);
    else if (name == "GetCapabilities")
        body = getCapabilities(call, context, fault);
    else if (name == "GetServices")
        body = getServices(state, call, context);
    else if (name == "GetDeviceInformation")
        body = getDeviceInformation(state);
    else if (name == "GetNetworkInterfaces")
        body = getNetworkInterfaces(state);
    else if (name == "GetNetworkDefaultGateway")
        body = getNetworkDefaultGateway(state);
    else if (name == "GetDNS")
        body = getDns(state);
    else if (name == "GetNetworkProtocols")
        body = getNetworkProtocols(state);
    else if (name == "GetScopes")
        body = getScopes(state);
    else if (name == "GetHostname")
        body = getHostname(state);
    else if (name == "GetProfiles")
        body = "<trt:GetProfilesResponse>" + profile("Profiles") + "</trt:GetProfilesResponse>";
    else if (name == "GetProfile")
        body = getProfile(call, fault);
    else if (name == "GetStreamUri")
        body = getStreamUri(state, call, context, fault);
    else if (name == "SetScopes")
        body = setScopes(state, call, record, fault);
    else if (name == "SetNetworkProtocols")
        body = setNetworkProtocols(state, call, record, fault);
    else if (name == "SetNetworkInterfaces")
        body = setNetworkInterfaces(state, call, context, record, fault);
    else if (name == "SetNetworkDefaultGateway")
        body = setNetworkDefaultGateway(state, call, record, fault);
    else if (name == "SetDNS")
        body = setDns(state, call, record, fault);
    else if (name == "SystemReboot") {
        body = "<tds:SystemRebootResponse><tds:Message>Rebooting in " +
               std::to_string(context.rebootSeconds) +
               " seconds</tds:Message></tds:SystemRebootResponse>";
        outcome.reboot = true;
    }

    if (operation->access != Access::PreAuth && operation->access != Access::ReadSystem) {
        record["result"] = body ? "ok" : fault.detail.empty() ? fault.subcode : fault.detail;
        outcome.writes.push_back({record});
    }
    if (!body) return finish(faultResponse(fault));
    HttpResponse response;
    response.body = envelope(*body);
    return finish(response);
}

}  // namespace devsim::onvif
