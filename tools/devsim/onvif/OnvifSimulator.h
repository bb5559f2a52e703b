#pragma once
// Every ONVIF device of one devsim process, without sockets or clocks:
// discovery datagrams, HTTP requests and the current time go in; datagrams
// to send and address changes come out when they fall due. The runtime
// (OnvifRuntime.h) feeds it from real sockets under one lock; tests feed it
// directly and move time by hand.
//
// A reboot: the answer to SystemReboot goes out, a moment later the device
// says Bye and goes silent (its address is taken down), and after the reboot
// delay it comes back with its pending settings, brings up its (possibly
// new) address and says Hello. A device that takes a new address at once
// answers only there from then on; a moment later (its answer out) the old
// address goes down, the new one comes up, and it says Hello there.

#include <chrono>
#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/net/SocketLayer.h"
#include "tools/devsim/Fleet.h"
#include "tools/devsim/onvif/DeviceService.h"
#include "tools/devsim/onvif/Discovery.h"

namespace devsim::onvif {

using SteadyTime = std::chrono::steady_clock::time_point;

struct OnvifSimulatorOptions {
    int discoveryDelayMs = 500;  ///< ProbeMatches go out at a random moment within this
    int rebootMs = 3000;
    int goSilentMs = 200;  ///< after answering SystemReboot, so that the answer gets out
    std::uint64_t seed = 1;
    std::string digestSecret = "devsim";
};

/// Something the runtime must do, in order.
struct OnvifAction {
    enum class Kind { Send, AddAddress, RemoveAddress };
    Kind kind = Kind::Send;
    common::Ipv4 address{};    ///< Send: the source; otherwise the address to add or remove
    common::net::Endpoint to;  ///< Send only
    std::string bytes;         ///< Send only
    common::Mac mac{};         ///< Add/RemoveAddress: the MAC of the device that owns the address
};

struct OnvifStats {
    std::uint64_t probes = 0;     ///< well-formed probes received
    std::uint64_t malformed = 0;  ///< discovery datagrams ignored as malformed
    std::uint64_t probeMatches = 0;
    std::uint64_t requests = 0;  ///< HTTP requests handled
    std::uint64_t reboots = 0;
};

struct HttpResult {
    ServiceOutcome outcome;
    std::optional<std::size_t> device;  ///< which device answered
};

class OnvifSimulator {
public:
    OnvifSimulator(OnvifSimulatorOptions options, std::vector<OnvifDevice> devices);

    /// Every device brings up its address and says Hello (within the discovery delay).
    void start(SteadyTime now);
    /// A datagram on UDP 3702; destination is the address it was sent to (the
    /// multicast group, or one device's own address for a directed probe).
    void onDiscoveryDatagram(std::string_view bytes, const common::net::Endpoint& from,
                             const common::Ipv4& destination, SteadyTime now);
    /// An HTTP request that came in on local address and port. A device that
    /// is rebooting or not there gives a silent outcome.
    HttpResult onHttpRequest(const ServiceRequest& request, const common::Ipv4& local,
                             int localPort, SteadyTime now, ::onvif::SystemTime wallClock);

    void collectDue(SteadyTime now, std::vector<OnvifAction>& out);
    std::optional<SteadyTime> nextDeadline() const;

    const std::vector<DeviceState>& devices() const { return m_devices; }
    bool awake(std::size_t device) const { return m_awake[device]; }
    /// The ports a device's service is served on (HTTP, a second HTTP, HTTPS).
    static std::vector<int> servedPorts(const NetworkSettings& settings);
    /// The HTTP and HTTPS ports that devices listen on, each once.
    std::vector<int> httpPorts() const;
    /// Those of them served over TLS.
    std::vector<int> httpsPorts() const;
    const OnvifStats& stats() const { return m_stats; }
    /// The XAddrs a device announces.
    std::vector<std::string> xaddrs(std::size_t device) const;

private:
    enum class EventKind { Hello, ProbeMatch, GoSilent, Boot, Readdress };
    struct Event {
        SteadyTime at;
        std::uint64_t order;
        EventKind kind;
        std::uint32_t device;
        std::uint32_t epoch;
        common::net::Endpoint to;  ///< ProbeMatch: the prober; Readdress: the old address
        std::string relatesTo;
    };
    struct Later {
        bool operator()(const Event& a, const Event& b) const {
            return a.at != b.at ? a.at > b.at : a.order > b.order;
        }
    };

    void schedule(Event event);
    SteadyTime jittered(SteadyTime now);
    std::string newMessageId();
    DiscoveryIdentity identity(std::size_t device) const;
    Sequence nextSequence(std::size_t device);
    static std::uint64_t routeKey(const common::Ipv4& address, int port);
    void route(std::size_t device, bool add);
    void route(std::size_t device, const common::Ipv4& address, const NetworkSettings& settings,
               bool add);

    OnvifSimulatorOptions m_options;
    std::vector<DeviceState> m_devices;
    std::vector<bool> m_awake;
    std::vector<std::uint32_t> m_epoch;
    std::vector<unsigned> m_messageNumber;
    std::unordered_map<std::uint64_t, std::uint32_t> m_byAddressAndPort;
    std::unordered_map<std::uint32_t, std::uint32_t> m_byAddress;
    std::priority_queue<Event, std::vector<Event>, Later> m_events;
    std::uint64_t m_order = 0;
    Random m_random;
    OnvifStats m_stats;
};

}  // namespace devsim::onvif
