#pragma once
// The ONVIF cameras devsim plays: their identity, settings and accounts,
// drawn reproducibly from the seed like the UDP families.

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "common/Octets.h"
#include "onvif/ScopeText.h"
#include "tools/devsim/Fleet.h"

namespace devsim::onvif {

/// How a faulty ONVIF device misbehaves.
enum class OnvifFault {
    None,
    Silent,            ///< accepts connections and never answers
    Malformed,         ///< answers with XML that does not parse
    DoubleDiscovery,   ///< sends every ProbeMatches twice
    UnreachableXAddr,  ///< lists an address nobody answers at before its own
    // Quirks of real cameras that a careful client must keep as they are:
    ClonedMac,      ///< reports the MAC of another camera (a cloned MAC, a two-channel encoder)
    Dhcp,           ///< takes its address, and its DNS servers, from DHCP
    TwoHttpPorts,   ///< serves HTTP on 80 and on 8080
    HttpsOnly,      ///< serves its service over HTTPS only (XAddr https://, HTTP off)
    DnsFails,       ///< GetDNS answers with a fault
    ExtraScopes,    ///< a second name scope and two more location scopes
    Latin1Name,     ///< its name and location scopes are percent-encoded Latin-1, not UTF-8
    BasicOnly,      ///< takes HTTP Basic only: no Digest, no UsernameToken
    ForeignXAddr,   ///< its XAddr names another host, not its own address
    RebootRefused,  ///< SystemReboot answers a fault (busy), and the camera keeps running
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
    int extraHttpPort = 0;  ///< a second HTTP port; 0: none
    bool httpEnabled = true;
    bool httpsEnabled = false;  ///< then served on httpsPort
    int httpsPort = 443;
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
    bool acceptsBasic = false;
    bool anonymousReads = false;
    std::chrono::seconds clockOffset{0};  ///< the device's clock minus the true time
    OnvifFault fault = OnvifFault::None;
    /// More scopes (full URIs). Those under name/ and location/ are
    /// configurable, as the camera's own name and location are; others are fixed.
    std::vector<std::string> extraScopes;
    /// The name and location scopes encode Latin-1 bytes, as some firmware does.
    bool latin1Scopes = false;
    /// The host (and ":port") its XAddr names instead of its own address; empty: its own.
    std::string xaddrHost;
    /// Answers this many requests, then takes the rest and never answers (a
    /// camera gone from its address in the middle of being read); negative: no limit.
    int answersBeforeSilence = -1;
    /// Takes a gateway anywhere on its subnet, its own current address too, as
    /// firmware that checks each setting alone does: a setup that moves the
    /// camera and makes its old address the gateway sends the gateway first.
    bool gatewayMayBeOwnAddress = false;
    /// SetNetworkInterfaces takes effect at once and answers RebootNeeded
    /// false, as many cameras do.
    bool appliesInterfaceAtOnce = false;
};

struct OnvifFleetOptions {
    int count = 0;
    int silent = 0;
    int malformed = 0;
    int doubleDiscovery = 0;
    int unreachableXAddr = 0;
    int clonedMac = 0;
    int dhcp = 0;
    int twoHttpPorts = 0;
    int httpsOnly = 0;
    int dnsFails = 0;
    int extraScopes = 0;
    int latin1Name = 0;
    int basicOnly = 0;
    int foreignXAddr = 0;
    /// Hosts ("10.77.0.3" or "10.77.0.3:8081") that foreign-XAddr devices
    /// name, device k of them taking host k modulo their number.
    std::vector<std::string> foreignHosts{"127.0.0.1"};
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
/// (kovra::fittedText). With details, the texts are the device's own, in full,
/// and the simulator's own facts follow (endpoint, auth, anonymous,
/// clock_offset_s, fault); never credentials.
nlohmann::ordered_json seenByFinder(const OnvifDevice& device, bool details);

// "Entrée Est" -> "Entr%C3%A9e%20Est" and back, as scope segments need.
using ::onvif::scope::percentDecode;
using ::onvif::scope::percentEncode;

/// "Entrée" as ISO-8859-1 bytes; characters beyond it become '?'.
std::string latin1FromUtf8(std::string_view text);

/// "both", "digest", "usernametoken" or "basic".
const char* authName(const OnvifDevice& device);

/// The scopes a device announces, fixed ones first.
std::vector<std::string> defaultScopes(const OnvifDevice& device);

common::Ipv4 prefixToMask(int prefixLength);
std::string formatUuid(std::uint64_t high, std::uint64_t low);

}  // namespace devsim::onvif
