#pragma once
// The state a search and the setup after it share: the options the library
// runs with, the login it holds, and what a search learnt about each device.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kovra.h"
#include "common/Octets.h"
#include "common/net/SocketLayer.h"
#include "searchlib/Auth.h"
#include "searchlib/DeviceSoap.h"
#include "searchlib/Discovery.h"
#include "searchlib/LibraryClock.h"

namespace searchlib {

/// One interface the search probes on.
struct LocalInterface {
    std::string name;
    common::Ipv4 address{};
    common::Ipv4 netmask{};  ///< 0.0.0.0 when unknown
};

struct LibraryOptions {
    /// Where probes go: the WS-Discovery group unless a test aims them elsewhere.
    common::Ipv4 probeAddress{239, 255, 255, 250};
    std::uint16_t probePort = 3702;
    /// The interfaces to probe on; unset means every up, multicast-capable one.
    std::optional<std::vector<LocalInterface>> interfaces;
    bool listenForHello = true;
    /// When each round of probes goes out, from the start of the search. One
    /// multicast datagram is easily lost, so the rounds come early and close together.
    std::vector<std::chrono::milliseconds> probeRounds{std::chrono::milliseconds(0),
                                                       std::chrono::milliseconds(150),
                                                       std::chrono::milliseconds(400)};
    /// How long discovery stays open after the last round. Devices should answer
    /// within half a second, but real ones are seen answering two seconds late
    /// and more under load; 2.5 s keeps a device that answers even the last
    /// round two seconds late, with half a second to spare, while a search of a
    /// quiet network still ends in about 2.9 s.
    std::chrono::milliseconds quietWindow{2500};
    /// An answer from a new device inside the window keeps it open at least this
    /// much longer: a burst that is still arriving is not cut off.
    std::chrono::milliseconds quietAfterNewDevice{1000};
    /// A cap per HTTP request, below the operation's own duration.
    std::chrono::milliseconds requestTimeout{3000};
    /// The cap per request while a search reads devices. A device on the LAN
    /// answers a device-management request in well under a second; one that
    /// went away mid-read (it rebooted onto another address) must not hold
    /// the search for long, and after one unanswered read its others are skipped.
    std::chrono::milliseconds searchRequestTimeout{1500};
    /// Devices read at once, each over one connection of its own. Zero: as
    /// many as the descriptor limit allows (see connectionBudget()).
    long maxConnections = 0;
    /// Cameras often serve only a few clients at once, so each device gets
    /// one connection that its requests take in turn (kept alive between them).
    long maxConnectionsPerHost = 1;
    /// Idle connections kept for reuse at least; the search keeps one for each
    /// device it reads at once, and a device's last read closes its own.
    long idleConnections = 16;
    /// The most devices one search holds (KOVRA_MAX_SEARCH_DEVICES by default).
    std::size_t maxDevices = KOVRA_MAX_SEARCH_DEVICES;
    /// Deadlines and windows; the system's unless a test steps its own.
    std::shared_ptr<const LibraryClock> clock = std::make_shared<SystemClock>();
    /// The discovery sockets' layer; unset: the machine's own sockets.
    std::shared_ptr<common::net::SocketLayer> socketLayer;
};

/// Devices read at once when LibraryOptions::maxConnections is zero: what the
/// soft descriptor limit leaves after a reserve for the host program, raising
/// the soft limit toward the hard one first. Between 16 and 256.
long connectionBudget();

/// Keeps the process from dumping core while it lives: a crash must not
/// write a password into a core file. The first guard marks the process not
/// dumpable (PR_SET_DUMPABLE 0); the last one gone restores what it was.
class DumpGuard {
public:
    DumpGuard();
    ~DumpGuard();
    DumpGuard(const DumpGuard&) : DumpGuard() {}
    DumpGuard& operator=(const DumpGuard&) { return *this; }
    /// Whether any guard is alive now (tests).
    static bool active();
};

/// A login. Its bytes are wiped when it is cleared or destroyed; it never
/// prints; while one holds a password the process is not dumpable.
struct Credentials {
    std::string user;
    std::string password;
    Credentials() = default;
    Credentials(std::string u, std::string p);
    Credentials(const Credentials& other);
    Credentials& operator=(const Credentials&);
    ~Credentials();
    void clear();
    bool empty() const { return user.empty(); }

private:
    std::optional<DumpGuard> m_guard;
};

/// How one device wants to be asked, learnt by its calls and kept for the next.
struct DeviceAuth {
    std::int64_t clockOffset = 0;           ///< device clock minus ours, seconds
    AuthMode mode = AuthMode::None;         ///< what worked last
    std::optional<DigestChallenge> digest;  ///< the device's last challenge, answered ahead
    unsigned digestCount = 0;               ///< requests made under its nonce
    Challenges offered;                     ///< what its 401s offered so far
};

/// What a search learnt about one device, kept for the setup that may follow.
struct FoundDevice {
    std::string endpoint;
    /// Where its discovery answers came from: it is this device's identity,
    /// with the endpoint, and the only host a login may go to.
    common::Ipv4 answeredFrom{};
    /// Candidate service addresses, in the order they are tried.
    std::vector<ServiceUrl> xaddrs;
    std::optional<ServiceUrl> service;  ///< the XAddr that answered
    DeviceAuth auth;
    std::vector<Scope> discoveryScopes;
    std::optional<std::vector<Scope>> scopes;  ///< from GetScopes, with their kinds
    std::optional<DeviceInformation> information;
    std::optional<std::vector<DeviceNetworkInterface>> interfaces;
    std::optional<std::vector<common::Ipv4>> gateways;
    std::optional<DnsInformation> dns;
    std::optional<std::vector<ProtocolSetting>> protocols;
    common::Mac mac{};
    bool macFromDevice = false;  ///< from its interfaces or scopes, not the neighbour table
    /// The record the search returned for it, byte for byte: a setup tells
    /// which fields the user changed by comparing against it.
    std::optional<DeviceRecord> record;
};

}  // namespace searchlib
