/*
 * Simulates the socket layer for tests, with all state under one mutex. Datagrams wait in per-port
 * queues and reach a socket through the port it is bound to. Scripted failures are matched against
 * a 1-based count of calls kept per operation. Any call of waitReadable blocks on m_changed until
 * a queue it watches has a datagram or the wake event is set. Every change to the queues or to the
 * wake flag signals m_changed, which also lets waitUntilDrained see when the reader has emptied
 * the queues and come back to wait.
 */
#include "common/net/FakeSocketLayer.h"

#include <algorithm>

namespace testing_support {

using common::net::Endpoint;
using common::net::SocketHandle;

void FakeSocketLayer::failNth(Op op, int nth, int error) {
    std::lock_guard lock(m_mutex);
    // Failures of one operation are checked in the order they were added, and the first match
    // supplies the error.
    m_failures[op].push_back({nth, false, error});
}

void FakeSocketLayer::failFrom(Op op, int nth, int error) {
    std::lock_guard lock(m_mutex);
    m_failures[op].push_back({nth, true, error});
}

void FakeSocketLayer::deliver(std::uint16_t port, std::vector<std::uint8_t> bytes,
                              int interfaceIndex) {
    std::lock_guard lock(m_mutex);
    const std::size_t size = bytes.size();
    // The declared size equals the real size, so receive refuses such a datagram only when it
    // exceeds the reader's buffer.
    m_queues[port].push_back({std::move(bytes), size, interfaceIndex});
    // Wakes a reader blocked in waitReadable whose socket is bound to this port.
    m_changed.notify_all();
}

void FakeSocketLayer::deliverFrom(std::uint16_t port, std::vector<std::uint8_t> bytes,
                                  const Endpoint& from) {
    std::lock_guard lock(m_mutex);
    const std::size_t size = bytes.size();
    // Interface index 0: the socket does not say where the datagram arrived.
    m_queues[port].push_back({std::move(bytes), size, 0, from});
    m_changed.notify_all();
}

void FakeSocketLayer::setInterfaces(std::vector<common::net::NetworkInterface> interfaces) {
    std::lock_guard lock(m_mutex);
    m_interfaces = std::move(interfaces);
}

void FakeSocketLayer::failSendsOn(int interfaceIndex, int error) {
    std::lock_guard lock(m_mutex);
    // A second call for the same index replaces the earlier error.
    m_failingInterfaces[interfaceIndex] = error;
}

std::vector<common::net::NetworkInterface> FakeSocketLayer::interfaces() {
    std::lock_guard lock(m_mutex);
    return m_interfaces;
}

void FakeSocketLayer::deliverOversize(std::uint16_t port, std::size_t size) {
    std::lock_guard lock(m_mutex);
    // The filler is 'D' bytes, from the default sender on interface 0.
    m_queues[port].push_back({std::vector<std::uint8_t>(size, 'D'), size});
    m_changed.notify_all();
}

void FakeSocketLayer::waitUntilDrained() {
    std::unique_lock lock(m_mutex);
    // m_waiting is true only while a reader is blocked inside waitReadable, so this returns once
    // every queue is empty and the reader is waiting again. It returns only after some thread
    // enters waitReadable with nothing queued.
    m_changed.wait(lock, [&] {
        if (!m_waiting) return false;
        for (const auto& [port, queue] : m_queues)
            if (!queue.empty()) return false;
        return true;
    });
}

int FakeSocketLayer::calls(Op op) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_calls.find(op);
    // Failed calls are counted too, because shouldFail counts before it checks.
    return found == m_calls.end() ? 0 : found->second;
}

std::vector<SentDatagram> FakeSocketLayer::sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::vector<Endpoint> FakeSocketLayer::bound() const {
    std::lock_guard lock(m_mutex);
    return m_bound;
}

std::vector<int> FakeSocketLayer::sleeps() const {
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

std::vector<std::string> FakeSocketLayer::options() const {
    std::lock_guard lock(m_mutex);
    return m_options;
}

std::vector<std::string> FakeSocketLayer::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

int FakeSocketLayer::openSockets() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_open.size());
}

bool FakeSocketLayer::shouldFail(Op op) {
    // The count rises before the match, so failNth(op, 2) fails only the second call and
    // failFrom(op, 2) fails the second and every later one. A match stores the error that
    // lastError and errnoValue report.
    const int call = ++m_calls[op];
    for (const auto& failure : m_failures[op])
        if (call == failure.nth || (failure.onwards && call >= failure.nth)) {
            m_error = failure.error;
            return true;
        }
    return false;
}

int FakeSocketLayer::portOf(SocketHandle socket) const {
    const auto found = m_ports.find(socket);
    // -1 for a socket that was never bound or has been closed.
    return found == m_ports.end() ? -1 : found->second;
}

SocketHandle FakeSocketLayer::createUdp() {
    std::lock_guard lock(m_mutex);
    if (shouldFail(Op::Create)) return -1;
    // Handles start at 3 and only rise; a failed create counts as a call but uses up no handle.
    const SocketHandle socket = m_next++;
    m_open.push_back(socket);
    m_events.push_back("create:" + std::to_string(socket));
    return socket;
}

int FakeSocketLayer::setOption(SocketHandle socket, common::net::SocketOption option, int value) {
    std::lock_guard lock(m_mutex);
    if (shouldFail(Op::SetOption)) return -1;
    // ReceiveBuffer keeps this default name; every other option sets its own. A record reads like
    // "3:broadcast=1".
    const char* name = "rcvbuf";
    switch (option) {
        case common::net::SocketOption::Broadcast:
            name = "broadcast";
            break;
        case common::net::SocketOption::ReuseAddress:
            name = "reuse";
            break;
        case common::net::SocketOption::ArrivalInterface:
            name = "pktinfo";
            break;
        case common::net::SocketOption::NonBlocking:
            name = "nonblock";
            break;
        case common::net::SocketOption::MulticastTtl:
            name = "ttl";
            break;
        case common::net::SocketOption::ReceiveBuffer:
            break;
        case common::net::SocketOption::SendBuffer:
            name = "sndbuf";
            break;
        case common::net::SocketOption::MulticastLoop:
            name = "mloop";
            break;
    }
    m_options.push_back(std::to_string(socket) + ":" + name + "=" + std::to_string(value));
    return 0;
}

int FakeSocketLayer::bind(SocketHandle socket, const Endpoint& local) {
    std::lock_guard lock(m_mutex);
    if (shouldFail(Op::Bind)) return -1;
    // Binding again replaces the socket's port, while m_bound keeps every successful call. A
    // failed bind records nothing.
    m_ports[socket] = local.port;
    m_bound.push_back(local);
    m_events.push_back("bind:" + std::to_string(local.port));
    return 0;
}

int FakeSocketLayer::setMulticastInterface(SocketHandle socket,
                                           const common::Ipv4& interfaceAddress) {
    std::lock_guard lock(m_mutex);
    // Multicast setup counts as SetOption, so failNth(Op::SetOption, n) counts these calls along
    // with setOption's.
    if (shouldFail(Op::SetOption)) return -1;
    m_options.push_back(std::to_string(socket) +
                        ":multicast-if=" + common::formatDotted(interfaceAddress));
    return 0;
}

int FakeSocketLayer::joinMulticast(SocketHandle socket, const common::Ipv4& group,
                                   const common::Ipv4& interfaceAddress) {
    std::lock_guard lock(m_mutex);
    if (shouldFail(Op::SetOption)) return -1;
    m_options.push_back(std::to_string(socket) + ":join=" + common::formatDotted(group) + "@" +
                        common::formatDotted(interfaceAddress));
    return 0;
}

int FakeSocketLayer::waitReadable(std::span<const SocketHandle> set, std::vector<bool>& ready) {
    std::unique_lock lock(m_mutex);
    if (shouldFail(Op::Wait)) return -1;
    // Every entry starts not ready and is set only by anyReady.
    ready.assign(set.size(), false);
    auto anyReady = [&] {
        bool any = false;
        for (std::size_t i = 0; i < set.size(); ++i) {
            if (set[i] == m_wakeEvent) {
                // No member clears m_woken, so after one wake() the event stays ready for every
                // later wait.
                ready[i] = m_woken;
            } else {
                const int port = portOf(set[i]);
                const auto queue = m_queues.find(static_cast<std::uint16_t>(port));
                // An unbound socket gives port -1, which the cast turns into 65535; the port >= 0
                // test keeps a datagram queued for port 65535 from counting for it.
                ready[i] = port >= 0 && queue != m_queues.end() && !queue->second.empty();
            }
            any = any || ready[i];
        }
        return any;
    };
    m_waiting = true;
    // Tells waitUntilDrained that the reader is waiting again.
    m_changed.notify_all();
    m_changed.wait(lock, anyReady);
    m_waiting = false;
    // Without a scripted failure the wait has no timeout and always answers 1.
    return 1;
}

int FakeSocketLayer::receive(SocketHandle socket, std::span<std::uint8_t> buffer,
                             common::net::Arrival* arrival) {
    std::lock_guard lock(m_mutex);
    const bool fail = shouldFail(Op::Receive);
    const int port = portOf(socket);
    // operator[] creates an empty queue when none exists; an unbound socket lands on the queue for
    // 65535.
    auto& queue = m_queues[static_cast<std::uint16_t>(port)];
    // An empty queue fails without changing m_error.
    if (queue.empty()) return -1;
    Pending datagram = std::move(queue.front());
    queue.pop_front();
    m_changed.notify_all();
    m_events.push_back("receive:" + std::to_string(port));
    // A scripted failure still takes the datagram off the queue, so it is lost, as the receive
    // event already records.
    if (fail) return -1;
    if (datagram.declaredSize > buffer.size()) {
        m_error = 10040;  // too large for the buffer: lost, reported as an error
        return -1;
    }
    // Copying happens only after the size check, so the buffer has room for every byte.
    std::copy(datagram.bytes.begin(), datagram.bytes.end(), buffer.begin());
    if (arrival) {
        const std::uint16_t fromPort =
            datagram.from.port != 0 ? datagram.from.port : static_cast<std::uint16_t>(port);
        *arrival = {Endpoint{datagram.from.address, fromPort}, datagram.interfaceIndex};
    }
    return static_cast<int>(datagram.bytes.size());
}

int FakeSocketLayer::sendTo(SocketHandle socket, std::span<const std::uint8_t> bytes,
                            const Endpoint& to, int interfaceIndex) {
    std::lock_guard lock(m_mutex);
    // The event is recorded before any failure, so a failed send shows in events() but never in
    // sent().
    m_events.push_back("send:" + std::to_string(to.port));
    if (shouldFail(Op::Send)) return -1;
    // Scripted Send failures are checked first; the per-interface error applies only to calls that
    // pass them.
    if (const auto failing = m_failingInterfaces.find(interfaceIndex);
        failing != m_failingInterfaces.end()) {
        m_error = failing->second;
        return -1;
    }
    m_sent.push_back({socket, to, {bytes.begin(), bytes.end()}, interfaceIndex});
    return static_cast<int>(bytes.size());
}

int FakeSocketLayer::close(SocketHandle socket) {
    // Never fails, and an unknown handle is still counted and recorded. Datagrams queued for the
    // socket's port stay queued.
    std::lock_guard lock(m_mutex);
    ++m_calls[Op::Close];
    m_events.push_back("close:" + std::to_string(socket));
    m_open.erase(std::remove(m_open.begin(), m_open.end(), socket), m_open.end());
    m_ports.erase(socket);
    return 0;
}

int FakeSocketLayer::lastError() {
    std::lock_guard lock(m_mutex);
    // Both error getters return the error of the last failure, which no successful call resets.
    return m_error;
}

int FakeSocketLayer::errnoValue() {
    std::lock_guard lock(m_mutex);
    return m_error;
}

void FakeSocketLayer::sleepMs(int milliseconds) {
    std::lock_guard lock(m_mutex);
    // Records the requested time without sleeping, so tests run at full speed.
    m_sleeps.push_back(milliseconds);
}

SocketHandle FakeSocketLayer::createWakeEvent() {
    std::lock_guard lock(m_mutex);
    if (shouldFail(Op::WakeCreate)) return -1;
    // The handle is fixed at 1000, and waitReadable recognises it by that value.
    m_wakeEvent = 1000;
    return m_wakeEvent;
}

void FakeSocketLayer::wake(SocketHandle) {
    std::lock_guard lock(m_mutex);
    // The handle argument is ignored; this layer has only one wake event.
    m_woken = true;
    m_changed.notify_all();
}

}  // namespace testing_support
