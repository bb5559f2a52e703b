#pragma once
// WS-Discovery as the search uses it: the Probe we send, and the ProbeMatches
// and Hello messages devices send, read into what a device record needs.
//
// Malformed input never throws: a message that is not a well-formed SOAP
// envelope gives no matches, and a ProbeMatch without an http or https XAddr
// is dropped. XAddrs that name a host (or an IPv6 address) are kept apart:
// the search reads such a device at the address its answer came from.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Octets.h"
#include "onvif/ScopeText.h"

namespace searchlib {

/// A device service address that we can reach and put in a record.
struct ServiceUrl {
    std::string scheme;  ///< "http" or "https"
    common::Ipv4 host{};
    std::uint16_t port = 0;  ///< explicit or the scheme's default
    std::string path;        ///< from the first '/', "/" when absent
    std::string text;        ///< the URL as received

    /// The same URL aimed at another address (a device that moved).
    std::string withHost(const common::Ipv4& address) const;
};

/// http or https with an IPv4 literal host; anything else (IPv6, names, other
/// schemes, bad ports) gives nothing.
std::optional<ServiceUrl> parseServiceUrl(std::string_view text);
/// http or https to a host name or an IPv6 literal: scheme, port and path
/// are read and host stays 0.0.0.0. IPv4 literals and anything malformed give nothing.
std::optional<ServiceUrl> parseNamedServiceUrl(std::string_view text);

enum class ProbeType { Device, NetworkVideoTransmitter };

/// One Probe for one type: a Probe that lists two types matches only devices
/// that advertise both, so each type goes out on its own.
std::string buildProbe(ProbeType type, std::string_view messageId);

/// One scope as a device lists it; configurable is known only from GetScopes.
struct Scope {
    std::string uri;
    bool configurable = false;
};

/// What the onvif:// scopes say about a device, percent-decoded.
struct ScopeFields {
    std::string name;
    std::string location;  ///< the path after /location/
    std::string hardware;
    std::optional<common::Mac> mac;
};

/// Reads the name, location, hardware and MacAddress scopes. When a kind
/// appears more than once, a Configurable one wins (that is the one setup
/// writes), else the first listed.
ScopeFields readScopes(const std::vector<Scope>& scopes);

/// Decodes %XX escapes into bytes; a malformed escape is kept as written.
/// Control characters (NUL included) are dropped, as they cannot stand in a
/// record's text.
std::string percentDecode(std::string_view text);
using ::onvif::scope::percentEncode;

/// Builds the name or location scope URI for a value.
std::string nameScope(std::string_view name);
std::string locationScope(std::string_view location);
/// Whether a scope URI is a name or a location scope (those that setup replaces).
bool isNameOrLocationScope(std::string_view uri);

/// Which message a match came from: an answer to our Probe, a device
/// announcing itself (it joined or moved), or a device leaving.
enum class DiscoveryKind { ProbeMatch, Hello, Bye };

struct DiscoveryMatch {
    DiscoveryKind kind = DiscoveryKind::ProbeMatch;
    std::string endpoint;            ///< EndpointReference address, may be empty
    std::vector<ServiceUrl> xaddrs;  ///< usable ones, in the order listed
    /// Those naming a host or an IPv6 address (host 0.0.0.0), at most four.
    std::vector<ServiceUrl> namedXAddrs;
    std::vector<Scope> scopes;
    ScopeFields fields;
};

/// The matches in a ProbeMatches, Hello or Bye message; empty for anything
/// else. A Bye names its endpoint and needs no XAddr; the others are dropped
/// without a usable or a named one.
std::vector<DiscoveryMatch> parseDiscoveryMessage(std::string_view bytes);

/// The addresses a search holds for one device, and whether it has said Bye.
struct HeldAddresses {
    std::vector<ServiceUrl> xaddrs;
    bool gone = false;
};

struct AddressChange {
    HeldAddresses held;
    /// What was read so far belongs to addresses no longer held (or to a
    /// device that left): drop it and read the device afresh, unless gone.
    bool restart = false;
};

/// What one discovery message for a device already heard does to its addresses:
/// - Bye: the device is gone; its reads are abandoned.
/// - Hello: the device announces where it is now; different addresses (or a
///   return after Bye) replace the old ones and start the reads over.
/// - ProbeMatch: unknown addresses are added. A device that said Bye comes
///   back only at an address it did not leave from, since a late answer
///   from before the Bye may still arrive.
AddressChange applyAnnouncement(const HeldAddresses& held, const DiscoveryMatch& heard);

}  // namespace searchlib
