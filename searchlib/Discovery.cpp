#include "searchlib/Discovery.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "searchlib/XmlNav.h"

namespace searchlib {

namespace {

constexpr std::string_view kScopePrefix = ::onvif::scope::kPrefix;

// Each byte is cast to unsigned char before tolower, so bytes above 0x7f never become negative
// arguments. A text shorter than the prefix fails at once.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    // Equal sizes plus a case-insensitive prefix match means the whole strings match, ignoring
    // ASCII case.
    return a.size() == b.size() && startsWithNoCase(a, b);
}

// Runs of blanks collapse and leading or trailing blanks are skipped, so " a  b\n" gives {"a",
// "b"}. The views point into text, so the caller's string must outlive the result.
std::vector<std::string_view> splitBlanks(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (pos < text.size()) {
        while (pos < text.size() && blank(text[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !blank(text[pos])) ++pos;
        if (pos > start) out.push_back(text.substr(start, pos - start));
    }
    return out;
}

// Splits an onvif:// scope into its kind ("name") and the rest, undecoded.
std::optional<std::pair<std::string_view, std::string_view>> splitScope(std::string_view uri) {
    if (!startsWithNoCase(uri, kScopePrefix)) return std::nullopt;
    const std::string_view rest = uri.substr(kScopePrefix.size());
    const auto slash = rest.find('/');
    // With no slash, the whole remainder is the kind and the value is empty. "location/city/hall"
    // after the prefix gives kind "location" and value "city/hall".
    if (slash == std::string_view::npos) return std::pair{rest, std::string_view{}};
    return std::pair{rest.substr(0, slash), rest.substr(slash + 1)};
}

}  // namespace

std::string ServiceUrl::withHost(const common::Ipv4& address) const {
    std::string out = scheme + "://" + common::formatDotted(address);
    const std::uint16_t standard = scheme == "https" ? 443 : 80;
    if (port != standard) out.append(":").append(std::to_string(port));
    return out + path;
}

namespace {

// Reads scheme, port and path; the host is handed back as written.
std::optional<ServiceUrl> parseUrlParts(std::string_view text, std::string_view& hostText) {
    ServiceUrl url;
    std::string_view rest;
    if (startsWithNoCase(text, "http://")) {
        url.scheme = "http";
        url.port = 80;
        rest = text.substr(7);
    } else if (startsWithNoCase(text, "https://")) {
        url.scheme = "https";
        url.port = 443;
        rest = text.substr(8);
    } else {
        return std::nullopt;
    }
    const auto pathStart = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, pathStart);
    url.path = pathStart == std::string_view::npos ? "/" : std::string(rest.substr(pathStart));
    if (!url.path.empty() && url.path.front() != '/') url.path.insert(url.path.begin(), '/');
    // User information in a device's own address has no business there.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    // An IPv6 literal keeps its colons inside the brackets.
    std::size_t hostEnd = 0;
    // A bracketed host keeps its brackets in hostText, and the port is looked for after the ']'.
    // "[fe80::1]:8080" gives host "[fe80::1]" and port text "8080".
    if (!authority.empty() && authority.front() == '[') {
        hostEnd = authority.find(']');
        if (hostEnd == std::string_view::npos) return std::nullopt;
        ++hostEnd;
    } else {
        // find gives npos when there is no colon, and min clamps that to the size, so the whole
        // authority becomes the host.
        hostEnd = std::min(authority.find(':'), authority.size());
    }
    hostText = authority.substr(0, hostEnd);
    const std::string_view after = authority.substr(hostEnd);
    if (!after.empty()) {
        if (after.front() != ':') return std::nullopt;
        const std::string_view portText = after.substr(1);
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // from_chars must consume every character. "", "80x", "0" and "70000" are all rejected, so
        // an explicit port is always within 1 to 65535.
        if (portText.empty() || error != std::errc{} || end != portText.data() + portText.size() ||
            value == 0 || value > 65535) {
            return std::nullopt;
        }
        url.port = static_cast<std::uint16_t>(value);
    }
    if (hostText.empty()) return std::nullopt;
    // text keeps the string exactly as received. applyAnnouncement compares URLs by this text.
    url.text = std::string(text);
    return url;
}

}  // namespace

std::optional<ServiceUrl> parseServiceUrl(std::string_view text) {
    std::string_view hostText;
    auto url = parseUrlParts(text, hostText);
    if (!url) return std::nullopt;
    // Only a host text that parseDotted accepts fills host. A bracketed or named host makes the
    // whole URL unusable here.
    const auto host = common::parseDotted(hostText);
    if (!host) return std::nullopt;
    url->host = *host;
    return url;
}

std::optional<ServiceUrl> parseNamedServiceUrl(std::string_view text) {
    std::string_view hostText;
    auto url = parseUrlParts(text, hostText);
    if (!url) return std::nullopt;
    // Digits and dots only is an IPv4 address, well formed or not, never a name.
    if (hostText.find_first_not_of("0123456789.") == std::string_view::npos) return std::nullopt;
    return url;
}

std::string buildProbe(ProbeType type, std::string_view messageId) {
    // Any type other than Device probes for NetworkVideoTransmitter.
    const std::string_view types =
        type == ProbeType::Device ? "tds:Device" : "dn:NetworkVideoTransmitter";
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
        " xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
        " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
        " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
        " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
        "<s:Header>"
        "<a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe"
        "</a:Action>"
        "<a:MessageID>";
    // messageId is escaped because it goes into element text. The type strings are fixed and are
    // written as they are.
    out += xml::escape(messageId);
    out +=
        "</a:MessageID>"
        "<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"
        "</a:Address></a:ReplyTo>"
        "<a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
        "</s:Header>"
        "<s:Body><d:Probe><d:Types>";
    out += types;
    out += "</d:Types></d:Probe></s:Body></s:Envelope>";
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out = ::onvif::scope::percentDecode(text);
    // Bytes below 0x20 and 0x7f are removed after decoding, so "a%0Ab" becomes "ab" and a decoded
    // NUL disappears.
    std::erase_if(out, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    return out;
}

std::string nameScope(std::string_view name) {
    return std::string(kScopePrefix) + "name/" + percentEncode(name, false);
}

std::string locationScope(std::string_view location) {
    return std::string(kScopePrefix) + "location/" + percentEncode(location, true);
}

bool isNameOrLocationScope(std::string_view uri) {
    const auto parts = splitScope(uri);
    // The kind is compared without case, so "Name" and "LOCATION" count too.
    return parts && (equalNoCase(parts->first, "name") || equalNoCase(parts->first, "location"));
}

ScopeFields readScopes(const std::vector<Scope>& scopes) {
    ScopeFields out;
    // Which scope filled each field, so that a Configurable one can replace a Fixed one.
    bool nameConfigurable = false, locationConfigurable = false, hardwareSet = false;
    bool nameSet = false, locationSet = false;
    for (const Scope& scope : scopes) {
        const auto parts = splitScope(scope.uri);
        if (!parts) continue;
        const std::string_view kind = parts->first;
        const std::string_view value = parts->second;
        const auto take = [&](std::string& field, bool& set, bool& configurable) {
            // A held value is replaced only when it came from a Fixed scope and the new one is
            // Configurable. Fixed "A" then Configurable "B" keeps B; a later Configurable "C"
            // leaves B; Fixed then Fixed keeps the first.
            if (set && (configurable || !scope.configurable)) return;
            field = percentDecode(value);
            set = true;
            configurable = scope.configurable;
        };
        if (equalNoCase(kind, "name")) {
            take(out.name, nameSet, nameConfigurable);
        } else if (equalNoCase(kind, "location")) {
            take(out.location, locationSet, locationConfigurable);
        } else if (equalNoCase(kind, "hardware")) {
            // For hardware the first one listed always wins, whether or not it is configurable.
            if (!hardwareSet) out.hardware = percentDecode(value);
            hardwareSet = true;
        } else if (equalNoCase(kind, "MacAddress") && !out.mac) {
            out.mac = common::parseMac(percentDecode(value));
        }
    }
    return out;
}

std::vector<DiscoveryMatch> parseDiscoveryMessage(std::string_view bytes) {
    std::vector<DiscoveryMatch> out;
    onvif::xml::Document document;
    // A body that fails to load, or has no SOAP body, gives an empty result rather than an error.
    if (!xml::load(document, bytes)) return out;
    const xml::Node body = xml::soapBody(document);
    if (!body) return out;

    std::vector<xml::Node> entries;
    DiscoveryKind kind = DiscoveryKind::ProbeMatch;
    // Only the first of ProbeMatches, Hello and Bye found, in that order, is read. A body holding
    // both ProbeMatches and Hello yields only the matches.
    if (const xml::Node matches = body.child("ProbeMatches")) {
        entries = matches.children("ProbeMatch");
    } else if (const xml::Node hello = body.child("Hello")) {
        kind = DiscoveryKind::Hello;
        entries.push_back(hello);
    } else if (const xml::Node bye = body.child("Bye")) {
        kind = DiscoveryKind::Bye;
        entries.push_back(bye);
    }
    for (const xml::Node entry : entries) {
        DiscoveryMatch match;
        match.kind = kind;
        match.endpoint = entry.child("EndpointReference").childText("Address");
        const std::string xaddrs = entry.childText("XAddrs");
        // An XAddr is tried as an IPv4 URL first and as a named one only if that fails. Named ones
        // past the fourth are dropped without notice.
        for (const std::string_view address : splitBlanks(xaddrs)) {
            if (auto url = parseServiceUrl(address)) {
                match.xaddrs.push_back(std::move(*url));
            } else if (auto named = parseNamedServiceUrl(address);
                       named && match.namedXAddrs.size() < 4) {
                match.namedXAddrs.push_back(std::move(*named));
            }
        }
        // Bye is handled before the address check, so a Bye with no XAddrs is still kept when it
        // names an endpoint.
        if (kind == DiscoveryKind::Bye) {
            // Only the endpoint says who left; without it nothing can be dropped.
            if (!match.endpoint.empty()) out.push_back(std::move(match));
            continue;
        }
        // A ProbeMatch or Hello with neither a usable nor a named address is dropped before its
        // scopes are read.
        if (match.xaddrs.empty() && match.namedXAddrs.empty()) continue;
        const std::string scopes = entry.childText("Scopes");
        for (const std::string_view uri : splitBlanks(scopes)) {
            // Discovery messages do not say which scopes are configurable, so every scope is
            // marked Fixed. readScopes therefore keeps the first of each kind.
            match.scopes.push_back(Scope{std::string(uri), false});
        }
        match.fields = readScopes(match.scopes);
        out.push_back(std::move(match));
    }
    return out;
}

AddressChange applyAnnouncement(const HeldAddresses& held, const DiscoveryMatch& heard) {
    const auto holds = [](const std::vector<ServiceUrl>& list, const ServiceUrl& url) {
        return std::any_of(list.begin(), list.end(),
                           [&](const ServiceUrl& item) { return item.text == url.text; });
    };
    // The result starts as a copy of held with restart false. Any path that returns before
    // overwriting it leaves the addresses untouched.
    AddressChange change{held, false};
    switch (heard.kind) {
        case DiscoveryKind::Bye:
            change.held.gone = true;
            // Only the first Bye asks for a restart; a repeated Bye keeps restart false.
            change.restart = !held.gone;
            return change;
        case DiscoveryKind::Hello: {
            // The comparison ignores order: held {A, B} and heard {B, A} count as the same.
            const bool same =
                held.xaddrs.size() == heard.xaddrs.size() &&
                std::all_of(heard.xaddrs.begin(), heard.xaddrs.end(),
                            [&](const ServiceUrl& url) { return holds(held.xaddrs, url); });
            // After a Bye, even a Hello with the same addresses replaces them and clears gone.
            if (same && !held.gone) return change;
            change.held = HeldAddresses{heard.xaddrs, false};
            change.restart = true;
            return change;
        }
        case DiscoveryKind::ProbeMatch:
            break;
    }
    std::vector<ServiceUrl> fresh;
    for (const ServiceUrl& url : heard.xaddrs) {
        // fresh skips addresses already held and repeats within the same message.
        if (!holds(held.xaddrs, url) && !holds(fresh, url)) fresh.push_back(url);
    }
    if (held.gone) {
        if (fresh.empty()) return change;  // a late answer from where it left
        // A device that said Bye is held only at its new addresses, its gone flag is cleared and
        // its reads start over.
        change.held = HeldAddresses{std::move(fresh), false};
        change.restart = true;
        return change;
    }
    // While the device is present, new addresses are appended in the order heard and no restart is
    // asked for.
    change.held.xaddrs.insert(change.held.xaddrs.end(), fresh.begin(), fresh.end());
    return change;
}

}  // namespace searchlib
