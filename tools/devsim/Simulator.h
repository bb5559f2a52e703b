#pragma once
// The devices' behaviour without sockets or clocks: datagrams and the current
// time go in, datagrams to send come out when they fall due. The event loop
// (EventLoop.h) feeds it from real sockets; tests feed it directly and move
// time by hand.
//
// What a device does:
// - answers a probe of its own family with a status reply, after a delay
//   drawn from the jitter window, to the broadcast address (or to the prober
//   with unicast replies), on its family's port;
// - applies a modify command addressed to its MAC (only the flagged groups),
//   then stays silent for the reboot delay: it neither answers nor takes
//   commands, and replies it had scheduled are dropped;
// - ignores everything else: other families, replies (its own broadcasts come
//   back to it), commands for other MACs, garbage.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <queue>
#include <span>
#include <vector>

#include "common/net/SocketLayer.h"
#include "scanner/protocol/DeviceSide.h"
#include "tools/devsim/Fleet.h"

namespace devsim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

struct SimulatorOptions {
    int jitterMs = 20;
    std::size_t firstReplyLength = 70;   ///< 50..100
    std::size_t secondReplyLength = 62;  ///< 62..100
    int rebootMs = 3000;
    bool unicastReplies = false;
    /// Devices answer probes but take no modify command, as a device with a
    /// locked configuration or a broken firmware does.
    bool ignoreCommands = false;
    common::Ipv4 broadcast = common::net::kLimitedBroadcast;
    double garbagePerSecond = 0;  ///< random datagrams, alternately to both ports
    int shortUpdateEveryMs = 0;   ///< first family: a short update round this often; 0 never
    std::uint64_t seed = 1;       ///< for the jitter and the garbage
};

struct Outgoing {
    scanner::protocol::Family family;  ///< the socket to send from
    common::net::Endpoint to;
    std::vector<std::uint8_t> bytes;
};

struct SimulatorStats {
    std::uint64_t probes = 0;
    std::uint64_t modifies = 0;  ///< applied to one of our devices
    std::uint64_t ignored = 0;   ///< datagrams that were no command for an awake device
    std::uint64_t replies = 0;   ///< status replies and short updates handed out
    std::uint64_t garbage = 0;
    std::uint64_t dropped = 0;  ///< scheduled replies dropped by a reboot
};

class Simulator {
public:
    Simulator(SimulatorOptions options, std::vector<SimDevice> devices);

    /// Starts the schedules (garbage, short-update rounds) from now.
    void start(TimePoint now);
    /// A datagram that arrived on the port of family.
    void onDatagram(scanner::protocol::Family family, std::span<const std::uint8_t> bytes,
                    const common::net::Endpoint& from, TimePoint now);
    /// Every awake first-family device sends a short update (within the jitter window).
    void requestShortUpdates(TimePoint now);

    /// Appends to out every datagram due at or before now, in the order due.
    void collectDue(TimePoint now, std::vector<Outgoing>& out);
    /// When the next datagram falls due, if any is scheduled.
    std::optional<TimePoint> nextDeadline() const;

    const std::vector<SimDevice>& devices() const { return m_devices; }
    bool rebooting(std::size_t device, TimePoint now) const;
    const SimulatorStats& stats() const { return m_stats; }

private:
    enum class EventKind { Status, ShortUpdate, Garbage, UpdateRound };
    struct Event {
        TimePoint at;
        std::uint64_t order;
        EventKind kind;
        std::uint32_t device;
        std::uint32_t epoch;
        common::net::Endpoint to;
    };
    struct Later {
        bool operator()(const Event& a, const Event& b) const {
            return a.at != b.at ? a.at > b.at : a.order > b.order;
        }
    };
    struct DeviceState {
        TimePoint awakeAt{};
        std::uint32_t epoch = 0;
    };

    void schedule(TimePoint at, EventKind kind, std::uint32_t device, common::net::Endpoint to);
    TimePoint jittered(TimePoint now);
    common::net::Endpoint replyDestination(scanner::protocol::Family family,
                                           const common::net::Endpoint& from) const;
    std::vector<std::uint8_t> encode(const SimDevice& device,
                                     scanner::protocol::ReplyKind kind) const;
    void sendGarbage(TimePoint now, std::vector<Outgoing>& out);

    SimulatorOptions m_options;
    std::vector<SimDevice> m_devices;
    std::vector<DeviceState> m_state;
    std::map<common::Mac, std::uint32_t> m_byMac;
    std::priority_queue<Event, std::vector<Event>, Later> m_events;
    std::uint64_t m_order = 0;
    Random m_random;
    TimePoint m_garbageStart{};
    std::uint64_t m_garbageOwed = 0;
    SimulatorStats m_stats;
};

/// A device's reply as it goes on the wire, faults included.
std::vector<std::uint8_t> encodeReply(const SimDevice& device, scanner::protocol::ReplyKind kind,
                                      std::size_t firstReplyLength, std::size_t secondReplyLength);

}  // namespace devsim
