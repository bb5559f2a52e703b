#pragma once
// The few socket operations the engine needs, behind an interface so that the
// engine runs the same over real BSD sockets and over a scripted fake in tests.
//
// Every call reports failure the way BSD sockets do (a negative result) and
// leaves the reason to lastError() (the socket layer's own error number, shown
// in messages) and errnoValue() (the C library's errno, printed in send
// diagnostics). On POSIX both are errno.

#include <cstdint>
#include <span>
#include <vector>

#include "common/Octets.h"
#include "common/net/NetworkInterface.h"

namespace common::net {

using SocketHandle = int;

struct Endpoint {
    Ipv4 address{};
    std::uint16_t port = 0;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

/// Where a datagram came from, and the interface it arrived on (0 when the
/// socket was not asked to tell, see SocketOption::ArrivalInterface).
struct Arrival {
    Endpoint from{};
    int interfaceIndex = 0;
    /// The address the datagram was sent to (a multicast group, or one of
    /// several addresses on the link); 0.0.0.0 when not asked, as above.
    Ipv4 destination{};
};

inline constexpr Ipv4 kAnyAddress{0, 0, 0, 0};
inline constexpr Ipv4 kLimitedBroadcast{255, 255, 255, 255};

enum class SocketOption {
    Broadcast,      ///< SO_BROADCAST
    ReuseAddress,   ///< SO_REUSEADDR
    ReceiveBuffer,  ///< SO_RCVBUF, value in bytes
    /// IP_PKTINFO: receive() reports the interface each datagram came in on.
    ArrivalInterface,
    /// O_NONBLOCK (value non-zero): receive() fails at once when nothing waits,
    /// so a reader can drain what is queued without blocking.
    NonBlocking,
    /// IP_MULTICAST_TTL: 1 keeps a multicast probe on the local link.
    MulticastTtl,
    SendBuffer,  ///< SO_SNDBUF, value in bytes
    /// IP_MULTICAST_LOOP (value 0): our own multicast does not come back to us.
    MulticastLoop,
};

class SocketLayer {
public:
    virtual ~SocketLayer() = default;

    /// A new IPv4 UDP socket, or a negative value.
    virtual SocketHandle createUdp() = 0;
    /// 0 on success, negative on failure.
    virtual int setOption(SocketHandle socket, SocketOption option, int value) = 0;
    virtual int bind(SocketHandle socket, const Endpoint& local) = 0;
    /// IP_MULTICAST_IF: multicast sent on this socket leaves by the interface
    /// that holds interfaceAddress, whatever the routing table says. A layer
    /// without multicast (the scanner's broadcast-only ones) fails both calls.
    virtual int setMulticastInterface(SocketHandle /*socket*/, const Ipv4& /*interfaceAddress*/) {
        return -1;
    }
    /// IP_ADD_MEMBERSHIP: the socket hears group on the interface that holds
    /// interfaceAddress.
    virtual int joinMulticast(SocketHandle /*socket*/, const Ipv4& /*group*/,
                              const Ipv4& /*interfaceAddress*/) {
        return -1;
    }
    /// The same two by interface index (ip_mreqn), for a link whose address
    /// is not known or not unique; index 0 leaves the link to the routing table.
    virtual int setMulticastLink(SocketHandle /*socket*/, int /*interfaceIndex*/) { return -1; }
    virtual int joinMulticastOnLink(SocketHandle /*socket*/, const Ipv4& /*group*/,
                                    int /*interfaceIndex*/) {
        return -1;
    }
    /// Blocks without a time-out until at least one socket of the set is
    /// readable; ready[i] tells whether set[i] is. Negative on failure.
    virtual int waitReadable(std::span<const SocketHandle> set, std::vector<bool>& ready) = 0;
    /// Takes one datagram into buffer. Returns its length, or a negative value
    /// on error, which includes a datagram larger than the buffer (then lost).
    virtual int receive(SocketHandle socket, std::span<std::uint8_t> buffer, Arrival* arrival) = 0;
    /// Bytes sent, or negative. interfaceIndex 0 lets the routing table pick
    /// the way out; any other index sends through that interface (IP_PKTINFO),
    /// which is how a broadcast reaches a link that has no route.
    virtual int sendTo(SocketHandle socket, std::span<const std::uint8_t> bytes, const Endpoint& to,
                       int interfaceIndex) = 0;
    virtual int close(SocketHandle socket) = 0;
    virtual int lastError() = 0;
    virtual int errnoValue() = 0;
    virtual void sleepMs(int milliseconds) = 0;

    /// The machine's interfaces with their IPv4 address and state; one entry
    /// per interface, also for one without an IPv4 address (address 0.0.0.0).
    virtual std::vector<NetworkInterface> interfaces() = 0;
    /// Every IPv4 address of this machine, loopback excepted, with the
    /// interface that holds it; an interface may hold several. This version
    /// knows only each interface's first address; a real layer lists them all.
    virtual std::vector<LocalAddress> localAddresses() {
        std::vector<LocalAddress> addresses;
        for (const auto& item : interfaces())
            if (!item.loopback && item.address != Ipv4{})
                addresses.push_back({item.address, item.name});
        return addresses;
    }

    /// A handle that waitReadable() can include in its set, made readable by
    /// wake(); lets another thread end a wait that has no time-out.
    virtual SocketHandle createWakeEvent() = 0;
    virtual void wake(SocketHandle event) = 0;
};

}  // namespace common::net
