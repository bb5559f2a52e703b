#pragma once
// The ONVIF cameras devsim plays: their identity, settings and accounts,
// drawn reproducibly from the seed like the UDP families.

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "common/Octets.h"
#include "tools/devsim/Fleet.h"

namespace devsim::onvif {

/// How a faulty ONVIF device misbehaves.
enum class OnvifFault {
    None,
    Silent,            ///< accepts connections and never answers
    Malformed,         ///< answers with XML that does not parse
    DoubleDiscovery,   ///< sends every ProbeMatches twice
    UnreachableXAddr,  ///< lists an address nobody answers at before its own
};

const char* onvifFaultName(OnvifFault fault);

enum class UserLevel { Administrator, Operator, User };

struct Account {
    std::string name;
    std::string password;
    UserLevel level = UserLevel::Administrator;
};

/// What a device is set to; the network part takes effect at the next boot.
struct NetworkSettings {
    common::Ipv4 ip{};
    int prefixLength = 16;
    bool dhcp = false;
    common::Ipv4 gateway{};
    common::Ipv4 dns1{};
    common::Ipv4 dns2{};
    int httpPort = 80;
    int rtspPort = 554;
    friend bool operator==(const NetworkSettings&, const NetworkSettings&) = default;
};

struct OnvifDevice {
    std::string endpoint;  ///< "urn:uuid:..."
    common::Mac mac{};
    std::string manufacturer;
    std::string model;
    std::string firmware;
    std::string serial;
    std::string name;       ///< plain UTF-8; percent-encoded only in the scope
    std::string location;   ///< plain UTF-8
    bool macScope = false;  ///< lists onvif://www.onvif.org/MacAddress/...
    NetworkSettings network;
    std::vector<Account> accounts;  ///< the first is the administrator
    bool acceptsDigest = true;
    bool acceptsUsernameToken = true;
    bool anonymousReads = false;
    std::chrono::seconds clockOffset{0};  ///< the device's clock minus the true time
    OnvifFault fault = OnvifFault::None;
};

struct OnvifFleetOptions {
    int count = 0;
    int silent = 0;
    int malformed = 0;
    int doubleDiscovery = 0;
    int unreachableXAddr = 0;
    /// "user:password" lines; device i takes line i modulo their number.
    /// Empty: every device has admin / admin.
    std::vector<std::pair<std::string, std::string>> credentials;
};

/// The ONVIF devices: well-behaved ones first, then the faulty ones; their
/// addresses are unique in the subnet and distinct from the UDP devices'
/// (other), their MACs too. Which devices take Digest, UsernameToken or both,
/// allow anonymous reads or run a clock hours off follows the device number,
/// so that even a handful of devices covers every kind:
///   auth: number % 3 == 0 both, 1 Digest only, 2 UsernameToken only;
///   clock hours off: number % 4 == 3;  anonymous reads: number % 5 == 4.
bool makeOnvifFleet(const OnvifFleetOptions& options, std::uint64_t seed, const Subnet& subnet,
                    const std::vector<SimDevice>& other, std::vector<OnvifDevice>& out,
                    std::string& error);

/// Whether a device works well enough that a finder lists it.
bool listedByFinder(const OnvifDevice& device);

/// The device as a finder's `kovra search --json` shows it: name, location,
/// ip, mac, mask, gateway, dns [dns1, dns2], http_port, rtsp_port, firmware,
/// model, in that order, each text cut to what the finder's record holds
/// (fittedToRecord). With details, the texts are the device's own, in full,
/// and the simulator's own facts follow (endpoint, auth, anonymous,
/// clock_offset_s, fault); never credentials.
nlohmann::ordered_json seenByFinder(const OnvifDevice& device, bool details);

/// text as a record field of width bytes (terminator included) holds it: at
/// most width - 1 bytes, never cut inside a UTF-8 sequence.
std::string fittedToRecord(const std::string& text, std::size_t width);

/// "Entrée Est" -> "Entr%C3%A9e%20Est": every byte outside the unreserved
/// set percent-encoded, as scope segments need.
std::string percentEncode(std::string_view text);
/// The reverse; malformed escapes are kept as they are.
std::string percentDecode(std::string_view text);

/// The scopes a device announces, fixed ones first.
std::vector<std::string> defaultScopes(const OnvifDevice& device);

common::Ipv4 prefixToMask(int prefixLength);
std::string formatUuid(std::uint64_t high, std::uint64_t low);

}  // namespace devsim::onvif
