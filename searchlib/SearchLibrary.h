#pragma once
// The library behind the IPT_* exports: one worker thread that runs one
// search or setup at a time, discovery sockets and HTTP requests multiplexed
// on it, and the results and credentials that outlive an operation.
//
// Calls may come from any thread. A second operation while one is in flight
// is refused (a search returns non-zero, a setup completes at once with
// 4104). Every completion runs on the worker thread, exactly once per started
// operation, and never after destroy() has returned: destroy() stops the
// operation in flight, lets it complete with what it has, and joins.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Kovra.h"
#include "common/Octets.h"
#include "searchlib/Auth.h"
#include "searchlib/DeviceSoap.h"
#include "searchlib/Discovery.h"
#include "searchlib/LocalNetwork.h"

namespace searchlib {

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
    /// Open connections in all, and to one device: cameras often serve only a
    /// few clients at once, so each device gets one connection that its
    /// requests take in turn (kept alive between them).
    long maxConnections = 48;
    long maxConnectionsPerHost = 1;
    /// Idle connections kept for reuse; beyond this the oldest are closed, so
    /// devices that are done are not left holding a connection.
    long idleConnections = 16;
};

struct Credentials {
    std::string user;
    std::string password;
    Credentials() = default;
    Credentials(std::string u, std::string p) : user(std::move(u)), password(std::move(p)) {}
    Credentials(const Credentials&) = default;
    Credentials& operator=(const Credentials&) = default;
    ~Credentials();
    void clear();
    bool empty() const { return user.empty(); }
};

/// What a search learnt about one device, kept for the setup that may follow.
struct FoundDevice {
    std::string endpoint;
    std::vector<ServiceUrl> xaddrs;
    std::optional<ServiceUrl> service;      ///< the XAddr that answered
    std::int64_t clockOffset = 0;           ///< device clock minus ours, seconds
    AuthMode mode = AuthMode::None;         ///< what worked last
    std::optional<DigestChallenge> digest;  ///< the device's last challenge, answered ahead
    unsigned digestCount = 0;               ///< requests made under its nonce
    std::vector<Scope> discoveryScopes;
    std::optional<std::vector<Scope>> scopes;  ///< from GetScopes, with their kinds
    std::optional<DeviceInformation> information;
    std::optional<std::vector<NetworkInterface>> interfaces;
    std::optional<std::vector<common::Ipv4>> gateways;
    std::optional<DnsInformation> dns;
    std::optional<std::vector<ProtocolSetting>> protocols;
    common::Mac mac{};
    bool macFromDevice = false;  ///< from its interfaces or scopes, not the neighbour table
};

/// The record a device shows in the list, as complete as the device allowed.
DeviceRecord toRecord(const FoundDevice& device);

class SearchLibrary {
public:
    explicit SearchLibrary(LibraryOptions options = {});
    ~SearchLibrary();
    SearchLibrary(const SearchLibrary&) = delete;
    SearchLibrary& operator=(const SearchLibrary&) = delete;

    void setDuration(int milliseconds);
    int search(const DeviceRecord** records, SearchDone done, void* context, std::int32_t* count);
    int setup(const DeviceRecord& record, SetupDone done, void* context);
    int setCredentials(const char* user, const char* password);
    void destroy();

private:
    struct Worker;
    void startWorker();
    bool submit(std::function<void()> job);

    LibraryOptions m_options;
    std::atomic<int> m_duration{8000};
    std::mutex m_mutex;  // guards the fields below and the worker's start and stop
    std::unique_ptr<Worker> m_worker;
    Credentials m_searchCredentials;
};

}  // namespace searchlib
