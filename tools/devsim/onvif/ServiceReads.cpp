// The reads a camera answers: its clock, capabilities, services, identity and
// network settings.

#include <sstream>

#include "onvif/Namespaces.h"
#include "tools/devsim/onvif/ServiceParts.h"

namespace devsim::onvif::service {

namespace ons = ::onvif::ns;
using ::onvif::SystemTime;

namespace {

// Builds one tt:Time plus tt:Date pair for an instant. Flooring to whole days gives the calendar
// date, and the rest of the day, floored to whole seconds, is split into hours, minutes and
// seconds, so fractions of a second are dropped. For example, an instant 90061.7 s after the
// clock's epoch gives 1 day and 3661 s, so the date is one day after the epoch date and the time
// is 1:1:1. Numbers are written without zero padding.
std::string dateTimeElement(std::string_view name, SystemTime time) {
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(days);
    const std::chrono::hh_mm_ss clock(std::chrono::floor<std::chrono::seconds>(time - days));
    std::ostringstream out;
    // The name is written bare, as both the opening and the closing tag. Callers pass it without a
    // prefix, and the tt: prefix is added here.
    out << "<tt:" << name << "><tt:Time><tt:Hour>" << clock.hours().count()
        << "</tt:Hour><tt:Minute>" << clock.minutes().count() << "</tt:Minute><tt:Second>"
        << clock.seconds().count() << "</tt:Second></tt:Time><tt:Date><tt:Year>"
        << static_cast<int>(date.year()) << "</tt:Year><tt:Month>"
        << static_cast<unsigned>(date.month()) << "</tt:Month><tt:Day>"
        << static_cast<unsigned>(date.day()) << "</tt:Day></tt:Date></tt:" << name << ">";
    return out.str();
}

// The event and media addresses keep the device service URL's scheme, host and port, and change
// only the path.
std::string eventsUrl(const ServiceContext& context) {
    return serviceUrl(context, kEventServicePath);
}
std::string mediaUrl(const ServiceContext& context) {
    return serviceUrl(context, kMediaServicePath);
}

// The XAddr comes from the connection's local address, port and https flag, so it names the
// address the client actually reached. Every optional network, system and security feature is
// declared false except DiscoveryBye, and IO reports no input connectors and no relay outputs.
std::string deviceCapabilities(const ServiceContext& context) {
    return "<tt:Device>" +
           tag("tt:XAddr",
               deviceServiceUrl(context.localAddress, context.localPort, context.https)) +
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

// Gives the events address but claims no subscription policy, pull point or pausable subscription
// manager support.
std::string eventCapabilities(const ServiceContext& context) {
    return "<tt:Events>" + tag("tt:XAddr", eventsUrl(context)) +
           "<tt:WSSubscriptionPolicySupport>false</tt:WSSubscriptionPolicySupport>"
           "<tt:WSPullPointSupport>false</tt:WSPullPointSupport>"
           "<tt:WSPausableSubscriptionManagerInterfaceSupport>false</"
           "tt:WSPausableSubscriptionManagerInterfaceSupport></tt:Events>";
}

// Offers RTP over TCP and over RTSP/TCP, and no multicast.
std::string mediaCapabilities(const ServiceContext& context) {
    return "<tt:Media>" + tag("tt:XAddr", mediaUrl(context)) +
           "<tt:StreamingCapabilities><tt:RTPMulticast>false</tt:RTPMulticast><tt:RTP_TCP>true</"
           "tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP></tt:StreamingCapabilities></"
           "tt:Media>";
}

}  // namespace

// The time zone is GMT0, so the UTC and local elements both carry the same context.deviceNow, and
// the reported clock is whatever the context supplies.
std::optional<std::string> getSystemDateAndTime(Call& call) {
    const ServiceContext& context = call.context;
    return "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
           "<tt:DateTimeType>Manual</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings>"
           "<tt:TimeZone><tt:TZ>GMT0</tt:TZ></tt:TimeZone>" +
           dateTimeElement("UTCDateTime", context.deviceNow) +
           dateTimeElement("LocalDateTime", context.deviceNow) +
           "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
}

// HardwareID is filled with the same model string as Model.
std::optional<std::string> getDeviceInformation(Call& call) {
    const DeviceState& state = call.state;
    const OnvifDevice& d = state.device;
    return "<tds:GetDeviceInformationResponse>" + tag("tds:Manufacturer", d.manufacturer) +
           tag("tds:Model", d.model) + tag("tds:FirmwareVersion", d.firmware) +
           tag("tds:SerialNumber", d.serial) + tag("tds:HardwareID", d.model) +
           "</tds:GetDeviceInformationResponse>";
}

std::optional<std::string> getCapabilities(Call& call) {
    const xml::Node& request = call.node;
    const ServiceContext& context = call.context;
    Fault& fault = call.fault;
    // Each Category element adds one entry in request order. Repeats are not merged, so "All" plus
    // "Device" emits the Device block twice.
    std::vector<std::string> categories;
    for (const xml::Node& c : request.children("Category")) categories.push_back(c.text());
    // A request with no Category is treated as asking for All.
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
            // Services the device does not have get a Receiver fault with status 500. The first
            // such category ends the call, and any blocks already built are discarded.
            fault = {500, "SOAP-ENV:Receiver", "ter:ActionNotSupported", "ter:NoSuchService",
                     "The device has no " + category + " service"};
            return std::nullopt;
        } else {
            // Any other text, including a known name in different case, gets a Sender
            // InvalidArgVal fault with status 400 from senderFault.
            fault = invalidArg("", "Unknown capability category '" + category + "'");
            return std::nullopt;
        }
    }
    return "<tds:GetCapabilitiesResponse><tds:Capabilities>" + body +
           "</tds:Capabilities></tds:GetCapabilitiesResponse>";
}

std::optional<std::string> getServices(Call& call) {
    const DeviceState& state = call.state;
    const xml::Node& request = call.node;
    const ServiceContext& context = call.context;
    // A missing or unparsable IncludeCapability counts as false, and then no Capabilities elements
    // are emitted.
    const bool withCapabilities =
        ::onvif::xml::parseBoolean(request.childText("IncludeCapability")).value_or(false);
    // Services are listed in a fixed order: device, events, device I/O and media.
    std::string out =
        "<tds:GetServicesResponse><tds:Service>" + tag("tds:Namespace", ons::kTds) +
        tag("tds:XAddr", deviceServiceUrl(context.localAddress, context.localPort, context.https));
    // The Security attributes follow the device's acceptsUsernameToken and acceptsDigest flags, so
    // the advertised schemes change with the device's configuration.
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
    // The tev prefix is declared inline because the envelope opening binds tt, tds, trt and ter
    // only.
    if (withCapabilities)
        out +=
            "<tds:Capabilities><tev:Capabilities "
            "xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" "
            "WSSubscriptionPolicySupport=\"false\" "
            "WSPullPointSupport=\"false\"/></tds:Capabilities>";
    out += "<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>";
    // Device I/O is served at the device service's address, as many cameras
    // do; it has no operations here, but clients look for its address.
    out +=
        "<tds:Service>" + tag("tds:Namespace", ons::kTmd) +
        tag("tds:XAddr", deviceServiceUrl(context.localAddress, context.localPort, context.https)) +
        "<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>";
    out += "<tds:Service>" + tag("tds:Namespace", ons::kTrt) + tag("tds:XAddr", mediaUrl(context));
    // One media profile at most, with the same streaming options as the Media block in
    // GetCapabilities.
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

// Reports device.network, the live settings, not the pending ones. There is always one interface
// with token eth0, which is the only token setNetworkInterfaces accepts. The address and prefix go
// under FromDHCP when dhcp is set, otherwise under Manual.
std::optional<std::string> getNetworkInterfaces(Call& call) {
    const DeviceState& state = call.state;
    const NetworkSettings& n = state.device.network;
    std::string config =
        n.dhcp ? "<tt:FromDHCP>" + tag("tt:Address", common::formatDotted(n.ip)) +
                     tag("tt:PrefixLength", std::to_string(n.prefixLength)) + "</tt:FromDHCP>"
               : "<tt:Manual>" + tag("tt:Address", common::formatDotted(n.ip)) +
                     tag("tt:PrefixLength", std::to_string(n.prefixLength)) + "</tt:Manual>";
    // Name, MTU and the enabled flags are fixed. Only the MAC, address, prefix and DHCP flag come
    // from the state.
    return "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"eth0\">"
           "<tt:Enabled>true</tt:Enabled><tt:Info><tt:Name>eth0</tt:Name>" +
           tag("tt:HwAddress", common::formatMacColon(state.device.mac)) +
           "<tt:MTU>1500</tt:MTU></tt:Info><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config>" +
           config + "<tt:DHCP>" + boolText(n.dhcp) +
           "</tt:DHCP></tt:Config></tt:IPv4></tds:NetworkInterfaces></"
           "tds:GetNetworkInterfacesResponse>";
}

std::optional<std::string> getNetworkDefaultGateway(Call& call) {
    const DeviceState& state = call.state;
    return "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway>" +
           tag("tt:IPv4Address", common::formatDotted(state.device.network.gateway)) +
           "</tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>";
}

std::optional<std::string> getDns(Call& call) {
    const DeviceState& state = call.state;
    // The DnsFails device fault makes this read fail with a Receiver fault, status 500 and no
    // detail subcode.
    if (state.device.fault == OnvifFault::DnsFails) {
        call.fault = {500, "SOAP-ENV:Receiver", "ter:Action", "",
                      "The DNS settings cannot be read"};
        return std::nullopt;
    }
    const NetworkSettings& n = state.device.network;
    // A DHCP camera reports the servers its lease gave it as DNSFromDHCP.
    const std::string element = n.dhcp ? "tt:DNSFromDHCP" : "tt:DNSManual";
    std::string servers;
    for (const common::Ipv4& server : {n.dns1, n.dns2})
        if (server != common::Ipv4{0, 0, 0, 0})
            servers += "<" + element + "><tt:Type>IPv4</tt:Type>" +
                       tag("tt:IPv4Address", common::formatDotted(server)) + "</" + element + ">";
    return "<tds:GetDNSResponse><tds:DNSInformation><tt:FromDHCP>" + std::string(boolText(n.dhcp)) +
           "</tt:FromDHCP>" + servers + "</tds:DNSInformation></tds:GetDNSResponse>";
}

// Reads the live settings. The protocols come in the order HTTP, HTTPS, RTSP, and RTSP is always
// reported enabled.
std::optional<std::string> getNetworkProtocols(Call& call) {
    const NetworkSettings& n = call.state.device.network;
    std::string http = "<tds:NetworkProtocols><tt:Name>HTTP</tt:Name>" +
                       tag("tt:Enabled", boolText(n.httpEnabled)) +
                       tag("tt:Port", std::to_string(n.httpPort));
    // A zero extraHttpPort means no second HTTP port. setNetworkProtocols stores 0 when only one
    // port is given.
    if (n.extraHttpPort != 0) http += tag("tt:Port", std::to_string(n.extraHttpPort));
    return "<tds:GetNetworkProtocolsResponse>" + http +
           "</tds:NetworkProtocols><tds:NetworkProtocols><tt:Name>HTTPS</tt:Name>" +
           tag("tt:Enabled", boolText(n.httpsEnabled)) +
           tag("tt:Port", std::to_string(n.httpsPort)) +
           "</tds:NetworkProtocols>"
           "<tds:NetworkProtocols><tt:Name>RTSP</tt:Name><tt:Enabled>true</tt:Enabled>" +
           tag("tt:Port", std::to_string(n.rtspPort)) +
           "</tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>";
}

std::optional<std::string> getHostname(Call& call) {
    const DeviceState& state = call.state;
    char name[32];
    const auto& m = state.device.mac;
    // The name is built from the last three MAC bytes in lowercase hex, so a MAC ending 0a:1b:2c
    // gives cam-0a1b2c. The 32-byte buffer holds those 10 characters and the terminator.
    std::snprintf(name, sizeof name, "cam-%02x%02x%02x", m[3], m[4], m[5]);
    return "<tds:GetHostnameResponse><tds:HostnameInformation><tt:FromDHCP>false</tt:FromDHCP>" +
           tag("tt:Name", name) + "</tds:HostnameInformation></tds:GetHostnameResponse>";
}

// Fixed scopes come first and configurable scopes after them, each group in its stored order.
std::optional<std::string> getScopes(Call& call) {
    const DeviceState& state = call.state;
    std::string out = "<tds:GetScopesResponse>";
    for (const auto& scope : state.fixedScopes)
        out += "<tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef>" + tag("tt:ScopeItem", scope) +
               "</tds:Scopes>";
    for (const auto& scope : state.configurableScopes)
        out += "<tds:Scopes><tt:ScopeDef>Configurable</tt:ScopeDef>" + tag("tt:ScopeItem", scope) +
               "</tds:Scopes>";
    return out + "</tds:GetScopesResponse>";
}

}  // namespace devsim::onvif::service
