/*
 * Parses WS-Discovery probes, decides whether a camera answers them, and builds the camera's
 * ProbeMatches, Hello and Bye messages as SOAP 1.2 text. parseProbe turns a datagram into a Probe
 * with resolved type names, scopes and a match rule. probeMatches then checks that Probe against
 * the camera's scopes. The builders share an envelope opening, a WS-Addressing header carrying the
 * application sequence, and the endpoint, type, scope and XAddrs blocks. No state is kept here:
 * message IDs and sequence numbers come from the caller.
 */
#include "tools/devsim/onvif/Discovery.h"

#include <sstream>

#include "onvif/Namespaces.h"
#include "onvif/Xml.h"

namespace devsim::onvif {

namespace ns = ::onvif::ns;
namespace uri = ::onvif::uri;
namespace xml = ::onvif::xml;

namespace {

// Splits on space, tab, CR and LF. Runs of whitespace, and whitespace at either end, give no empty
// items, and empty text gives an empty list.
std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() &&
               !(text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// Writes the items for output with single spaces between them and none at either end, so splitList
// recovers the same items.
std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ' ';
        out += item;
    }
    return out;
}

// RFC 3986 rule: scheme and authority compared without case, the path
// segment by segment, and the probe's scope may stop at a segment boundary.
bool scopeMatchesRfc3986(std::string_view asked, std::string_view ours) {
    while (asked.size() > 1 && asked.back() == '/') asked.remove_suffix(1);
    // Returns the index of the first slash after "://", where the path starts; the full length
    // when there is no path; or npos when there is no scheme.
    const auto authorityEnd = [](std::string_view s) {
        const auto scheme = s.find("://");
        if (scheme == std::string_view::npos) return std::string_view::npos;
        const auto slash = s.find('/', scheme + 3);
        return slash == std::string_view::npos ? s.size() : slash;
    };
    const auto askedHead = authorityEnd(asked);
    const auto ourHead = authorityEnd(ours);
    // If either side has no scheme, the two scopes must match exactly, case included.
    if (askedHead == std::string_view::npos || ourHead == std::string_view::npos)
        return asked == ours;
    if (askedHead != ourHead) return false;
    for (std::size_t i = 0; i < askedHead; ++i)
        if (std::tolower(static_cast<unsigned char>(asked[i])) !=
            std::tolower(static_cast<unsigned char>(ours[i])))
            return false;
    const std::string_view askedPath = asked.substr(askedHead);
    const std::string_view ourPath = ours.substr(ourHead);
    // The asked path has already lost any trailing slashes and must be a prefix of our path.
    if (askedPath.size() > ourPath.size() || ourPath.substr(0, askedPath.size()) != askedPath)
        return false;
    return askedPath.size() == ourPath.size() || ourPath[askedPath.size()] == '/' ||
           askedPath.empty();
}

// An empty relatesTo leaves out RelatesTo; Hello and Bye always pass it empty.
std::string header(std::string_view action, std::string_view messageId, std::string_view to,
                   std::string_view relatesTo, Sequence sequence) {
    std::ostringstream out;
    out << "<SOAP-ENV:Header>"
        << "<wsa:MessageID>" << xml::escape(messageId) << "</wsa:MessageID>";
    if (!relatesTo.empty())
        out << "<wsa:RelatesTo>" << xml::escape(relatesTo) << "</wsa:RelatesTo>";
    out << "<wsa:To SOAP-ENV:mustUnderstand=\"true\">" << to << "</wsa:To>"
        << "<wsa:Action SOAP-ENV:mustUnderstand=\"true\">" << action << "</wsa:Action>"
        << "<wsd:AppSequence SOAP-ENV:mustUnderstand=\"true\" InstanceId=\"" << sequence.instanceId
        << "\" MessageNumber=\"" << sequence.messageNumber << "\"/>"
        << "</SOAP-ENV:Header>";
    return out.str();
}

// Declares every prefix the builders use (SOAP-ENV, wsa, wsd, tds, dn); each builder's literal
// tail closes the envelope.
std::string envelopeStart() {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        << "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" << ns::kSoapEnvelope << "\" xmlns:wsa=\""
        << ns::kWsa << "\" xmlns:wsd=\"" << ns::kWsd << "\" xmlns:tds=\"" << ns::kTds
        << "\" xmlns:dn=\"" << ns::kDn << "\">";
    return out.str();
}

// Every message advertises both dn:NetworkVideoTransmitter and tds:Device, the two types
// probeMatches accepts.
std::string endpointAndTypes(const DiscoveryIdentity& identity) {
    std::ostringstream out;
    out << "<wsa:EndpointReference><wsa:Address>" << xml::escape(identity.endpoint)
        << "</wsa:Address></wsa:EndpointReference>"
        << "<wsd:Types>dn:NetworkVideoTransmitter tds:Device</wsd:Types>";
    return out.str();
}

// Scopes and XAddrs each become one space-separated list that is escaped as a whole.
std::string scopesAndAddresses(const DiscoveryIdentity& identity) {
    std::ostringstream out;
    out << "<wsd:Scopes>" << xml::escape(join(identity.scopes)) << "</wsd:Scopes>"
        << "<wsd:XAddrs>" << xml::escape(join(identity.xaddrs)) << "</wsd:XAddrs>"
        << "<wsd:MetadataVersion>" << identity.metadataVersion << "</wsd:MetadataVersion>";
    return out.str();
}

}  // namespace

// Returns nullopt for XML that does not parse, a non-SOAP-1.2 envelope, a body without a
// WS-Discovery Probe, a different Action, or an empty MessageID.
std::optional<Probe> parseProbe(std::string_view datagram) {
    xml::Document doc;
    if (!doc.parse(datagram)) return std::nullopt;
    const xml::Node envelope = doc.root();
    if (envelope.name() != "Envelope" || envelope.namespaceUri() != ns::kSoapEnvelope)
        return std::nullopt;
    const xml::Node head = envelope.child("Header");
    const xml::Node probeNode = envelope.child("Body").child("Probe");
    if (!probeNode || probeNode.namespaceUri() != ns::kWsd) return std::nullopt;
    const std::string action = head.childText("Action");
    // A missing Action is accepted; only a different Action rejects the datagram.
    if (!action.empty() && action != uri::kProbeAction) return std::nullopt;
    Probe probe;
    probe.messageId = head.childText("MessageID");
    // A MessageID is required because the ProbeMatches reply echoes it in RelatesTo.
    if (probe.messageId.empty()) return std::nullopt;
    const xml::Node types = probeNode.child("Types");
    for (const std::string& item : splitList(types.text())) {
        const auto colon = item.find(':');
        QualifiedName name;
        // An unprefixed type takes the default namespace in effect at the Types element; a
        // prefixed one takes that prefix's declaration there.
        if (colon == std::string::npos) {
            name.namespaceUri = types.resolvePrefix("");
            name.local = item;
        } else {
            name.namespaceUri = types.resolvePrefix(std::string_view(item).substr(0, colon));
            name.local = item.substr(colon + 1);
        }
        probe.types.push_back(std::move(name));
    }
    const xml::Node scopes = probeNode.child("Scopes");
    probe.scopes = splitList(scopes.text());
    // A missing MatchBy is stored as empty, which probeMatches treats like the RFC 3986 rule.
    probe.matchBy = scopes.attribute("MatchBy").value_or("");
    return probe;
}

// Every requested type must be one the camera has, and every requested scope must match at least
// one of ours. A probe with no types and no scopes always matches.
bool probeMatches(const Probe& probe, const std::vector<std::string>& scopes) {
    for (const QualifiedName& type : probe.types) {
        const bool knownLocal = type.local == "Device" || type.local == "NetworkVideoTransmitter";
        // An empty namespace is accepted too. One unknown type, such as "tds:Foo", rejects the
        // whole probe even if the other listed types are known.
        const bool knownNamespace = type.namespaceUri.empty() || type.namespaceUri == ns::kTds ||
                                    type.namespaceUri == ns::kDn;
        if (!knownLocal || !knownNamespace) return false;
    }
    if (probe.scopes.empty()) return true;
    const bool strcmp = probe.matchBy == "http://schemas.xmlsoap.org/ws/2005/04/discovery/strcmp0";
    // An unknown match rule means no match at all, not a fallback to another rule.
    if (!probe.matchBy.empty() && probe.matchBy != uri::kScopeMatchRfc3986 && !strcmp) return false;
    for (const std::string& asked : probe.scopes) {
        bool found = false;
        for (const std::string& ours : scopes)
            if (strcmp ? asked == ours : scopeMatchesRfc3986(asked, ours)) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

// The reply goes to the anonymous address and relates to the probe's MessageID; it holds exactly
// one ProbeMatch.
std::string buildProbeMatches(const DiscoveryIdentity& identity, std::string_view relatesTo,
                              std::string_view messageId, Sequence sequence) {
    return envelopeStart() +
           header(uri::kProbeMatchesAction, messageId, uri::kAnonymous, relatesTo, sequence) +
           "<SOAP-ENV:Body><wsd:ProbeMatches><wsd:ProbeMatch>" + endpointAndTypes(identity) +
           scopesAndAddresses(identity) +
           "</wsd:ProbeMatch></wsd:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Hello goes to the discovery address with no RelatesTo and carries the full identity.
std::string buildHello(const DiscoveryIdentity& identity, std::string_view messageId,
                       Sequence sequence) {
    return envelopeStart() + header(uri::kHelloAction, messageId, uri::kDiscoveryTo, {}, sequence) +
           "<SOAP-ENV:Body><wsd:Hello>" + endpointAndTypes(identity) +
           scopesAndAddresses(identity) + "</wsd:Hello></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Bye carries only the endpoint reference: no types, scopes, XAddrs or metadata version.
std::string buildBye(const DiscoveryIdentity& identity, std::string_view messageId,
                     Sequence sequence) {
    return envelopeStart() + header(uri::kByeAction, messageId, uri::kDiscoveryTo, {}, sequence) +
           "<SOAP-ENV:Body><wsd:Bye><wsa:EndpointReference><wsa:Address>" +
           xml::escape(identity.endpoint) +
           "</wsa:Address></wsa:EndpointReference></wsd:Bye></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

}  // namespace devsim::onvif
