#pragma once
// WS-Discovery as a device speaks it: reading a Probe, deciding whether it
// matches, and writing ProbeMatches, Hello and Bye. Pure functions over text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim::onvif {

struct QualifiedName {
    std::string namespaceUri;  ///< empty when the prefix was not bound
    std::string local;
    friend bool operator==(const QualifiedName&, const QualifiedName&) = default;
};

struct Probe {
    std::string messageId;
    std::vector<QualifiedName> types;
    std::vector<std::string> scopes;
    std::string matchBy;  ///< empty: the default (RFC 3986)
};

/// A Probe in a SOAP 1.2 envelope with a MessageID. Nullopt for anything
/// else: malformed XML, another message, a missing MessageID.
std::optional<Probe> parseProbe(std::string_view datagram);

/// What a device announces about itself.
struct DiscoveryIdentity {
    std::string endpoint;             ///< "urn:uuid:..."
    std::vector<std::string> scopes;  ///< full URIs
    std::vector<std::string> xaddrs;  ///< device service URLs, in order
    unsigned metadataVersion = 1;
};

/// Types: every type asked for must be tds:Device or dn:NetworkVideoTransmitter
/// (an unbound prefix is matched by local name alone); scopes: every scope
/// asked for must be a prefix, segment by segment, of one of ours (RFC 3986
/// rule) or equal to one (strcmp rule); other rules match nothing.
bool probeMatches(const Probe& probe, const std::vector<std::string>& scopes);

/// AppSequence: the instance (boot count) and the message number.
struct Sequence {
    unsigned instanceId = 1;
    unsigned messageNumber = 1;
};

std::string buildProbeMatches(const DiscoveryIdentity& identity, std::string_view relatesTo,
                              std::string_view messageId, Sequence sequence);
std::string buildHello(const DiscoveryIdentity& identity, std::string_view messageId,
                       Sequence sequence);
std::string buildBye(const DiscoveryIdentity& identity, std::string_view messageId,
                     Sequence sequence);

}  // namespace devsim::onvif
