#pragma once
// The search's discovery sockets over the common socket layer: one probe
// socket per interface (bound to its address, sending multicast out of it,
// non-blocking so that a burst of answers is drained without blocking), and
// one socket on the discovery port that hears Hello and Bye on every
// interface. Tests run it over the fake socket layer.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/net/SocketLayer.h"
#include "searchlib/FoundDevice.h"
#include "searchlib/Trace.h"

namespace searchlib {

/// Every interface that is up, multicast-capable, not loopback and has an IPv4 address.
std::vector<LocalInterface> multicastInterfaces(common::net::SocketLayer& layer);

class DiscoverySockets {
public:
    DiscoverySockets(std::shared_ptr<common::net::SocketLayer> layer, Trace& trace);
    ~DiscoverySockets();
    DiscoverySockets(const DiscoverySockets&) = delete;
    DiscoverySockets& operator=(const DiscoverySockets&) = delete;

    /// Opens a probe socket per interface, and the Hello socket when asked.
    /// With no interface at all and anyWhenNone, one probe socket on any
    /// address lets the routing table choose. False when no probe socket opened.
    bool open(const std::vector<LocalInterface>& interfaces, bool listenForHello, bool anyWhenNone);
    /// Sends one datagram on every probe socket; the number that went out.
    std::size_t sendProbe(std::string_view bytes, const common::net::Endpoint& to);
    /// Every socket to watch for answers.
    std::vector<common::net::SocketHandle> handles() const;
    /// Reads up to `most` datagrams waiting on one socket and hands each to
    /// sink with its sender; the number read.
    std::size_t drain(common::net::SocketHandle socket, std::size_t most,
                      const std::function<void(std::string_view, const common::Ipv4&)>& sink);
    void close();

private:
    struct ProbeSocket {
        common::net::SocketHandle handle;
        std::string interfaceName;
        common::Ipv4 address;
    };
    common::net::SocketHandle openProbeSocket(const common::Ipv4& address, bool setInterface);
    common::net::SocketHandle openHelloSocket(const std::vector<LocalInterface>& interfaces);
    void failed(std::string_view what, std::string_view where);

    std::shared_ptr<common::net::SocketLayer> m_owner;
    common::net::SocketLayer& m_layer;
    Trace& m_trace;
    std::vector<ProbeSocket> m_probes;
    common::net::SocketHandle m_hello = -1;
    std::vector<std::uint8_t> m_buffer;
};

}  // namespace searchlib
