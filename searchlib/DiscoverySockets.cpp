/*
 * Opens and runs the UDP sockets the search uses for WS-Discovery, over an injected SocketLayer.
 * open builds one non-blocking probe socket per multicast interface, or a single one on the
 * unspecified address when allowed. It can also open a socket bound to the discovery group and
 * port that joins the group on each interface. handles lists these sockets for polling, sendProbe
 * sends one datagram out of every probe socket, and drain reads waiting datagrams into one shared
 * buffer and passes each to a callback. close releases everything and runs first in open and in
 * the destructor, so reopening never keeps the previous set.
 */
#include "searchlib/DiscoverySockets.h"

#include <cstring>

namespace searchlib {

namespace {

using common::net::Endpoint;
using common::net::SocketHandle;
using common::net::SocketOption;

constexpr common::Ipv4 kDiscoveryGroup{239, 255, 255, 250};
constexpr std::uint16_t kDiscoveryPort = 3702;
// Answers to a probe come back by unicast to its socket; a large buffer keeps
// a burst of a thousand ProbeMatches from being dropped.
constexpr int kReceiveBuffer = 4 << 20;

}  // namespace

std::vector<LocalInterface> multicastInterfaces(common::net::SocketLayer& layer) {
    std::vector<LocalInterface> out;
    for (const common::net::NetworkInterface& item : layer.interfaces()) {
        // An interface without an IPv4 address is skipped, since each probe socket binds to and
        // sends from that address.
        if (!item.up || !item.multicast || item.loopback || item.address == common::Ipv4{})
            continue;
        out.push_back(LocalInterface{item.name, item.address, item.netmask});
    }
    return out;
}

DiscoverySockets::DiscoverySockets(std::shared_ptr<common::net::SocketLayer> layer, Trace& trace)
    : m_owner(std::move(layer)), m_layer(*m_owner), m_trace(trace), m_buffer(65536) {}

DiscoverySockets::~DiscoverySockets() {
    close();
}

void DiscoverySockets::failed(std::string_view what, std::string_view where) {
    m_trace.line("socket: " + std::string(what) + " failed on " + std::string(where) + ": " +
                 std::strerror(m_layer.lastError()));
}

SocketHandle DiscoverySockets::openProbeSocket(const common::Ipv4& address, bool setInterface) {
    const std::string where = common::formatDotted(address);
    const SocketHandle socket = m_layer.createUdp();
    if (socket < 0) {
        failed("socket", where);
        return -1;
    }
    // The steps stop at the first failure: non-blocking mode, a bind to the address with port 0 so
    // the system picks the port, then the multicast interface only when asked. Any failure closes
    // the socket.
    const bool ok = m_layer.setOption(socket, SocketOption::NonBlocking, 1) == 0 &&
                    m_layer.bind(socket, Endpoint{address, 0}) == 0 &&
                    (!setInterface || m_layer.setMulticastInterface(socket, address) == 0);
    if (!ok) {
        failed("probe socket setup", where);
        m_layer.close(socket);
        return -1;
    }
    // Best effort: a smaller buffer or the default TTL still searches.
    m_layer.setOption(socket, SocketOption::ReceiveBuffer, kReceiveBuffer);
    // A TTL of 1 keeps the multicast probe on the local link.
    m_layer.setOption(socket, SocketOption::MulticastTtl, 1);
    return socket;
}

SocketHandle DiscoverySockets::openHelloSocket(const std::vector<LocalInterface>& interfaces) {
    const SocketHandle socket = m_layer.createUdp();
    if (socket < 0) return -1;
    // ReuseAddress is set before bind, since it only affects binds that follow it.
    if (m_layer.setOption(socket, SocketOption::NonBlocking, 1) != 0 ||
        m_layer.setOption(socket, SocketOption::ReuseAddress, 1) != 0 ||
        m_layer.bind(socket, Endpoint{kDiscoveryGroup, kDiscoveryPort}) != 0) {
        failed("Hello socket", "the discovery port");
        m_layer.close(socket);
        return -1;
    }
    bool joined = false;
    for (const LocalInterface& item : interfaces) {
        // One successful join is enough to keep the socket. It is closed only when every interface
        // fails, including when the list is empty.
        if (m_layer.joinMulticast(socket, kDiscoveryGroup, item.address) == 0) {
            joined = true;
        } else {
            failed("joining the discovery group", item.name);
        }
    }
    if (!joined) {
        m_layer.close(socket);
        return -1;
    }
    return socket;
}

bool DiscoverySockets::open(const std::vector<LocalInterface>& interfaces, bool listenForHello,
                            bool anyWhenNone) {
    close();
    for (const LocalInterface& item : interfaces) {
        const SocketHandle socket = openProbeSocket(item.address, true);
        if (socket >= 0) m_probes.push_back(ProbeSocket{socket, item.name, item.address});
    }
    // The fallback applies only when no per-interface socket opened, an empty list included. It
    // binds the unspecified address and sets no multicast interface.
    if (m_probes.empty() && anyWhenNone) {
        // No multicast interface: let the routing table pick one.
        const SocketHandle socket = openProbeSocket(common::Ipv4{}, false);
        if (socket >= 0) m_probes.push_back(ProbeSocket{socket, "any", common::Ipv4{}});
    }
    // The Hello socket is tried only once a probe socket exists, and its failure does not make
    // open fail.
    if (m_probes.empty()) return false;
    if (listenForHello) {
        m_hello = openHelloSocket(interfaces);
        if (m_hello < 0) m_trace.line("no Hello socket: the search relies on its probes alone");
    }
    return true;
}

std::size_t DiscoverySockets::sendProbe(std::string_view bytes, const Endpoint& to) {
    std::size_t sent = 0;
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    for (const ProbeSocket& probe : m_probes) {
        const std::string where =
            probe.interfaceName + " (" + common::formatDotted(probe.address) + ")";
        // A socket counts only when the layer reports the whole datagram sent. With three probe
        // sockets and one failing, the result is 2.
        if (m_layer.sendTo(probe.handle, data, to, 0) == static_cast<int>(bytes.size())) {
            ++sent;
            m_trace.line("probe sent on " + where + " to " + common::formatDotted(to.address) +
                         ":" + std::to_string(to.port));
        } else {
            failed("probe send", where);
        }
    }
    return sent;
}

std::vector<SocketHandle> DiscoverySockets::handles() const {
    std::vector<SocketHandle> out;
    for (const ProbeSocket& probe : m_probes) out.push_back(probe.handle);
    if (m_hello >= 0) out.push_back(m_hello);
    return out;
}

std::size_t DiscoverySockets::drain(
    SocketHandle socket, std::size_t most,
    const std::function<void(std::string_view, const common::Ipv4&)>& sink) {
    std::size_t read = 0;
    // Reading stops after `most` datagrams or when receive reports nothing; a `most` of 0 reads
    // nothing. The view handed to sink points into m_buffer, which the next receive overwrites.
    while (read < most) {
        common::net::Arrival arrival;
        const int length = m_layer.receive(socket, m_buffer, &arrival);
        if (length < 0) break;  // nothing more waiting (or one too large, already dropped)
        ++read;
        sink(std::string_view(reinterpret_cast<const char*>(m_buffer.data()),
                              static_cast<std::size_t>(length)),
             arrival.from.address);
    }
    return read;
}

void DiscoverySockets::close() {
    for (const ProbeSocket& probe : m_probes) m_layer.close(probe.handle);
    m_probes.clear();
    // m_hello is reset to -1 and m_probes cleared, so a second close, such as the destructor's
    // after an explicit one, closes nothing twice.
    if (m_hello >= 0) m_layer.close(m_hello);
    m_hello = -1;
}

}  // namespace searchlib
