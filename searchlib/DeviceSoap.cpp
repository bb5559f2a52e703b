/*
 * Produces Device Management request bodies as strings and reads the replies back. Requests are
 * nested element strings placed in a SOAP 1.2 envelope that declares the s, tds and tt prefixes
 * they use. Each parser loads the body into an onvif::xml::Document and finds
 * Body/<operation>Response through responseOf, returning nothing when either step fails. It then
 * reads children leniently, dropping entries it cannot parse. classify turns an HTTP exchange plus
 * the fault and response checks into a CallOutcome, and resultCode maps that onto the
 * KOVRA_SETUP_* codes.
 */
#include "searchlib/DeviceSoap.h"

#include <charconv>

#include "common/Decimal.h"
#include "searchlib/XmlNav.h"

namespace searchlib {

namespace {

// The same URI as the tds prefix that soapEnvelope declares; deviceAction appends the operation
// name to it.
constexpr std::string_view kDeviceNamespace = "http://www.onvif.org/ver10/device/wsdl";

// Content is inserted as given, so callers escape free text (scopes, names, tokens) and pass
// formatted numbers and addresses directly.
std::string element(std::string_view name, std::string_view content) {
    std::string out = "<";
    out += name;
    out += '>';
    out += content;
    out += "</";
    out += name;
    out += '>';
    return out;
}

// The response element of an operation under the body of a parsed envelope.
xml::Node responseOf(const onvif::xml::Document& document, std::string_view operation) {
    const xml::Node body = xml::soapBody(document);
    if (!body) return {};
    // "GetDNS" looks for a child named "GetDNSResponse".
    return body.child(std::string(operation) + "Response");
}

// The node's text read as a dotted address; callers skip entries for which this comes back empty.
std::optional<common::Ipv4> address(xml::Node node) {
    return common::parseDotted(node.text());
}

}  // namespace

std::string soapEnvelope(std::string_view body, std::string_view securityHeader) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
        " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
        " xmlns:tt=\"http://www.onvif.org/ver10/schema\">";
    // With an empty header the envelope has no Header element at all.
    if (!securityHeader.empty()) {
        out += "<s:Header>";
        out += securityHeader;
        out += "</s:Header>";
    }
    out += "<s:Body>";
    out += body;
    out += "</s:Body></s:Envelope>";
    return out;
}

std::string deviceAction(std::string_view operation) {
    // "GetDNS" becomes ".../device/wsdl/GetDNS".
    return std::string(kDeviceNamespace) + "/" + std::string(operation);
}

std::string emptyRequest(std::string_view operation) {
    // "SystemReboot" becomes "<tds:SystemReboot/>".
    return "<tds:" + std::string(operation) + "/>";
}

std::string setScopesRequest(const std::vector<std::string>& scopes) {
    std::string inner;
    // An empty list yields an empty SetScopes element.
    for (const std::string& scope : scopes) inner += element("tds:Scopes", xml::escape(scope));
    return element("tds:SetScopes", inner);
}

std::string setNetworkProtocolsRequest(const std::vector<ProtocolSetting>& protocols) {
    std::string inner;
    for (const ProtocolSetting& protocol : protocols) {
        std::string fields = element("tt:Name", xml::escape(protocol.name)) +
                             element("tt:Enabled", protocol.enabled ? "true" : "false");
        // Ports follow Name and Enabled in list order; a protocol with no ports gets no Port
        // elements.
        for (const int port : protocol.ports) fields += element("tt:Port", std::to_string(port));
        inner += element("tds:NetworkProtocols", fields);
    }
    return element("tds:SetNetworkProtocols", inner);
}

std::string setDnsRequest(const std::vector<common::Ipv4>& servers) {
    // FromDHCP is always false, so this request switches the device to manual DNS; an empty list
    // leaves it with no manual servers.
    std::string inner = element("tds:FromDHCP", "false");
    for (const common::Ipv4& server : servers) {
        inner +=
            element("tds:DNSManual", element("tt:Type", "IPv4") +
                                         element("tt:IPv4Address", common::formatDotted(server)));
    }
    return element("tds:SetDNS", inner);
}

std::string setGatewayRequest(const common::Ipv4& gateway) {
    return element("tds:SetNetworkDefaultGateway",
                   element("tds:IPv4Address", common::formatDotted(gateway)));
}

std::string setNetworkInterfacesRequest(std::string_view token, const common::Ipv4& address,
                                        int prefixLength) {
    const std::string manual = element("tt:Address", common::formatDotted(address)) +
                               element("tt:PrefixLength", std::to_string(prefixLength));
    // The interface gets the one manual address with DHCP turned off. No gateway is written here;
    // that goes through setGatewayRequest.
    const std::string ipv4 =
        element("tt:Enabled", "true") + element("tt:Manual", manual) + element("tt:DHCP", "false");
    return element("tds:SetNetworkInterfaces",
                   element("tds:InterfaceToken", xml::escape(token)) +
                       element("tds:NetworkInterface",
                               element("tt:Enabled", "true") + element("tt:IPv4", ipv4)));
}

std::optional<std::int64_t> toEpochSeconds(const DateTimeUtc& t) {
    // The year floor of 1970 keeps y positive below, so integer division that truncates toward
    // zero acts as floor; second 60 is let through for a leap second.
    if (t.year < 1970 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour < 0 ||
        t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60) {
        return std::nullopt;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // By this rule 1900 is not a leap year and 2000 is.
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    const int monthDays = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
    if (t.day > monthDays) return std::nullopt;
    // Days from the civil date (proleptic Gregorian), after Howard Hinnant's algorithm.
    const int y = t.year - (t.month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int mp = (t.month + 9) % 12;
    // Day of that March-based year: March 1 has mp 0 and doy 0; January 1 has mp 10 and doy 1532/5
    // = 306.
    const int doy = (153 * mp + 2) / 5 + t.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    // Traced for 2000-01-01 00:00:00: y 1999, era 4, yoe 399, doy 306, doe 146037, days 584388 +
    // 146037 - 719468 = 10957, giving 946684800 seconds.
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::optional<std::int64_t> parseSystemDateAndTime(std::string_view body) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return std::nullopt;
    const xml::Node settings =
        responseOf(document, "GetSystemDateAndTime").child("SystemDateAndTime");
    if (!settings) return std::nullopt;
    xml::Node clock = settings.child("UTCDateTime");
    if (!clock) clock = settings.child("LocalDateTime");
    const xml::Node date = clock.child("Date");
    const xml::Node time = clock.child("Time");
    const auto read = [](xml::Node parent, std::string_view name) {
        return common::exactDecimal(parent.childText(name));
    };
    const auto year = read(date, "Year"), month = read(date, "Month"), day = read(date, "Day");
    const auto hour = read(time, "Hour"), minute = read(time, "Minute"),
               second = read(time, "Second");
    // Each field must be an exact decimal; one missing or malformed field makes the whole result
    // nothing.
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // Range and calendar checks happen here, so a reply dated February 30 gives nothing.
    return toEpochSeconds(DateTimeUtc{*year, *month, *day, *hour, *minute, *second});
}

std::optional<DeviceInformation> parseDeviceInformation(std::string_view body) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return std::nullopt;
    const xml::Node response = responseOf(document, "GetDeviceInformation");
    if (!response) return std::nullopt;
    return DeviceInformation{response.childText("Manufacturer"), response.childText("Model"),
                             response.childText("FirmwareVersion"),
                             response.childText("SerialNumber"), response.childText("HardwareId")};
}

std::optional<std::vector<DeviceNetworkInterface>> parseNetworkInterfaces(std::string_view body) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return std::nullopt;
    const xml::Node response = responseOf(document, "GetNetworkInterfaces");
    if (!response) return std::nullopt;
    std::vector<DeviceNetworkInterface> out;
    for (const xml::Node node : response.children("NetworkInterfaces")) {
        DeviceNetworkInterface item;
        // An interface without a token attribute gets an empty token.
        item.token = node.attribute("token").value_or("");
        // Enabled defaults to true when absent, and DHCP below defaults to false.
        item.enabled = xml::boolean(node.child("Enabled"), true);
        item.mac = common::parseMac(node.child("Info").childText("HwAddress"));
        const xml::Node ipv4 = node.child("IPv4");
        const xml::Node config = ipv4.child("Config");
        item.dhcp = xml::boolean(config.child("DHCP"), false);
        const auto addEntry = [&](xml::Node entry) {
            const auto ip = address(entry.child("Address"));
            const auto prefix = common::exactDecimal(entry.childText("PrefixLength"));
            // An entry with an unreadable address or a prefix outside 0..32 is dropped, but the
            // interface itself is still kept.
            if (ip && prefix && *prefix >= 0 && *prefix <= 32)
                item.addresses.emplace_back(*ip, *prefix);
        };
        for (const xml::Node manual : config.children("Manual")) addEntry(manual);
        if (const xml::Node fromDhcp = config.child("FromDHCP")) addEntry(fromDhcp);
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<std::vector<common::Ipv4>> parseDefaultGateway(std::string_view body) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return std::nullopt;
    const xml::Node response = responseOf(document, "GetNetworkDefaultGateway");
    if (!response) return std::nullopt;
    std::vector<common::Ipv4> out;
    // A valid response may still give an empty list, since addresses that do not parse are
    // skipped.
    for (const xml::Node node : response.child("NetworkGateway").children("IPv4Address")) {
        if (const auto ip = address(node)) out.push_back(*ip);
    }
    return out;
}

std::optional<DnsInformation> parseDns(std::string_view body) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return std::nullopt;
    const xml::Node information = responseOf(document, "GetDNS").child("DNSInformation");
    if (!information) return std::nullopt;
    DnsInformation out;
    out.fromDhcp = xml::boolean(information.child("FromDHCP"), false);
    const auto collect = [&](std::string_view list) {
        std::vector<common::Ipv4> servers;
        for (const xml::Node node : information.children(list)) {
            if (const auto ip = address(node.child("IPv4Address"))) servers.push_back(*ip);
        }
        return servers;
    };
    std::vector<common::Ipv4> manual = collect("DNSManual");
    std::vector<common::Ipv4> dhcp = collect("DNSFromDHCP");
    out.servers = out.fromDhcp ? std::move(dhcp) : std::move(manual);
    // The list that matches FromDHCP is preferred. When it is empty, the other list is collected
    // again and used, so a device reporting FromDHCP true but listing only manual servers still
    // yields those.
    if (out.servers.empty())
        out.servers = out.fromDhcp ? collect("DNSManual") : collect("DNSFromDHCP");
    return out;
}

std::optional<std::vector<ProtocolSetting>> parseNetworkProtocols(std::string_view body) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return std::nullopt;
    const xml::Node response = responseOf(document, "GetNetworkProtocols");
    if (!response) return std::nullopt;
    std::vector<ProtocolSetting> out;
    for (const xml::Node node : response.children("NetworkProtocols")) {
        ProtocolSetting item;
        item.name = node.childText("Name");
        item.enabled = xml::boolean(node.child("Enabled"), true);
        for (const xml::Node port : node.children("Port")) {
            const auto value = common::exactDecimal(port.text());
            // Ports that are not plain decimals, or that fall outside 1..65535, are dropped.
            if (value && *value > 0 && *value <= 65535) item.ports.push_back(*value);
        }
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<std::vector<Scope>> parseScopes(std::string_view body) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return std::nullopt;
    const xml::Node response = responseOf(document, "GetScopes");
    if (!response) return std::nullopt;
    std::vector<Scope> out;
    for (const xml::Node node : response.children("Scopes")) {
        Scope scope;
        scope.uri = node.childText("ScopeItem");
        // Only the exact text "Configurable" marks a scope configurable; anything else, including
        // an empty ScopeDef, reads as not configurable.
        scope.configurable = node.childText("ScopeDef") == "Configurable";
        // Scopes whose ScopeItem text is empty are left out.
        if (!scope.uri.empty()) out.push_back(std::move(scope));
    }
    return out;
}

bool isResponse(std::string_view body, std::string_view operation) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return false;
    // Only the element's presence is checked; its contents are not read.
    return static_cast<bool>(responseOf(document, operation));
}

std::optional<bool> parseSetNetworkInterfaces(std::string_view body) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return std::nullopt;
    const xml::Node response = responseOf(document, "SetNetworkInterfaces");
    if (!response) return std::nullopt;
    return xml::boolean(response.child("RebootNeeded"), true);
}

std::optional<SoapFault> parseFault(std::string_view body) {
    onvif::xml::Document document;
    if (!xml::load(document, body)) return std::nullopt;
    // Only a Fault directly under Body counts.
    const xml::Node fault = xml::soapBody(document).child("Fault");
    if (!fault) return std::nullopt;
    SoapFault out;
    const xml::Node code = fault.child("Code");
    // Values are kept by local name, so "ter:NotAuthorized" is stored as "NotAuthorized".
    out.code = std::string(xml::localName(code.childText("Value")));
    // Subcodes nest; a hostile document could nest them deeply, so stop at a sane depth.
    xml::Node level = code.child("Subcode");
    for (int depth = 0; level && depth < 8; ++depth) {
        out.subcodes.emplace_back(xml::localName(level.childText("Value")));
        level = level.child("Subcode");
    }
    out.reason = fault.child("Reason").childText("Text");
    return out;
}

CallOutcome classify(const HttpExchange& exchange, std::string_view operation) {
    // No answer and HTTP 401 are both decided before the body is looked at.
    if (!exchange.answered) return CallOutcome::NoResponse;
    if (exchange.status == 401) return CallOutcome::NotAuthorized;
    // A fault decides over the status. A fault with a NotAuthorized subcode at any level is
    // NotAuthorized whatever the status; any other fault is Failed, even under status 200.
    if (const auto fault = parseFault(exchange.body)) {
        for (const std::string& subcode : fault->subcodes) {
            if (subcode == "NotAuthorized") return CallOutcome::NotAuthorized;
        }
        return CallOutcome::Failed;
    }
    // Ok needs both status 200 and the expected response element; a 200 with some other body is
    // Failed.
    if (exchange.status == 200 && isResponse(exchange.body, operation)) return CallOutcome::Ok;
    return CallOutcome::Failed;
}

unsigned resultCode(CallOutcome outcome) {
    switch (outcome) {
        case CallOutcome::Ok:
            return KOVRA_SETUP_SUCCESS;
        case CallOutcome::NotAuthorized:
            return KOVRA_SETUP_NO_PERMISSION;
        case CallOutcome::NoResponse:
            return KOVRA_SETUP_NO_RESPONSE;
        case CallOutcome::Failed:
            // Failed, and any value outside the four enumerators, fall through to
            // KOVRA_SETUP_FAILED.
            break;
    }
    return KOVRA_SETUP_FAILED;
}

}  // namespace searchlib
