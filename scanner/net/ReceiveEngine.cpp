/*
 * Runs the receive side: two UDP sockets, one per reply family, and a wake event, all served by
 * one thread. start launches that thread, which in run marks the channel's start, sets the sockets
 * up, reports success or failure through a promise, optionally sends probes, and then loops. Each
 * pass waits on all three handles; a readable socket yields one datagram through receiveOne, which
 * drops datagrams from rejected interfaces and hands the rest to deliverDatagram to decode and
 * apply to the table. stop raises a flag, signals the wake event and joins; the destructor then
 * closes the sockets.
 */
#include "scanner/net/ReceiveEngine.h"

#include <algorithm>
#include <array>
#include <vector>

#include "scanner/protocol/DeviceReply.h"

namespace scanner::net {

using common::net::SocketHandle;
using common::net::SocketOption;

ReceiveEngine::ReceiveEngine(common::net::SocketLayer& sockets, Diagnostics& diagnostics,
                             CommandChannel& channel, DeviceTable& table, ReceiveOptions options)
    : m_sockets(sockets),
      m_diagnostics(diagnostics),
      m_channel(channel),
      m_table(table),
      m_options(options),
      m_wake(sockets.createWakeEvent()) {}

ReceiveEngine::~ReceiveEngine() {
    // The thread is joined before the sockets it waits on are closed.
    stop();
    closeListeners();
    if (m_wake >= 0) m_sockets.close(m_wake);
}

void ReceiveEngine::closeListeners() {
    m_listening.store(false);
    if (m_first >= 0) m_sockets.close(m_first);
    if (m_second >= 0) m_sockets.close(m_second);
    // Handles go back to -1, so a later close skips them.
    m_first = m_second = -1;
}

// Returns nothing on success; on failure a negative handle when a socket could not be made,
// otherwise the error value. With first made as 5 and second as -1, 5 is closed and -1 returned.
std::optional<int> ReceiveEngine::setUp() {
    const SocketHandle first = m_sockets.createUdp();
    const SocketHandle second = m_sockets.createUdp();
    if (first < 0 || second < 0) {
        m_diagnostics.messageBox(formatText(texts::kSocketFailed, m_sockets.lastError()));
        // Close whichever of the two was made rather than leak it.
        if (first >= 0) m_sockets.close(first);
        if (second >= 0) m_sockets.close(second);
        return first < 0 ? first : second;
    }
    m_first = first;
    m_second = second;

    auto fail = [&](const char* text) {
        m_diagnostics.messageBox(formatText(text, m_sockets.lastError()));
        // The message and the error value are both taken before the listeners are closed.
        const int error = m_sockets.errnoValue();
        closeListeners();
        return error;
    };
    if (m_sockets.setOption(first, SocketOption::ReuseAddress, 1) < 0 ||
        m_sockets.setOption(second, SocketOption::ReuseAddress, 1) < 0)
        return fail(texts::kReuseOptionFailed);
    if (m_options.receiveBufferBytes > 0) {
        // Best effort: a smaller buffer only makes bursts lossier.
        m_sockets.setOption(first, SocketOption::ReceiveBuffer, m_options.receiveBufferBytes);
        m_sockets.setOption(second, SocketOption::ReceiveBuffer, m_options.receiveBufferBytes);
    }
    // Best effort too: without it replies are taken as before, but a device's
    // modify command cannot be aimed at the interface it answered on.
    m_sockets.setOption(first, SocketOption::ArrivalInterface, 1);
    m_sockets.setOption(second, SocketOption::ArrivalInterface, 1);
    // Each family's socket binds to the configured address on its own port.
    if (m_sockets.bind(first, {m_options.bindAddress, m_options.firstFamilyPort}) < 0 ||
        m_sockets.bind(second, {m_options.bindAddress, m_options.secondFamilyPort}) < 0)
        return fail(texts::kBindFailed);
    m_listening.store(true);
    return std::nullopt;
}

const ReceiveEngine::KnownInterface& ReceiveEngine::interfaceOf(int index) {
    // The reference points into m_interfaces, so it holds only until a later call adds to it.
    const auto find = [&] {
        return std::find_if(m_interfaces.begin(), m_interfaces.end(),
                            [&](const KnownInterface& known) { return known.index == index; });
    };
    auto found = find();
    if (found != m_interfaces.end()) return *found;
    // A new index: an interface that came up since the last look.
    const auto all = m_sockets.interfaces();
    const auto& names = m_options.interfaceNames;
    // Only indices not yet known are added; with no names configured every interface is accepted,
    // otherwise only those named.
    for (const auto& candidate : all) {
        if (std::any_of(m_interfaces.begin(), m_interfaces.end(),
                        [&](const KnownInterface& k) { return k.index == candidate.index; }))
            continue;
        const bool accepted =
            names.empty() || std::find(names.begin(), names.end(), candidate.name) != names.end();
        m_interfaces.push_back({candidate.index, candidate.name, accepted});
    }
    found = find();
    if (found != m_interfaces.end()) return *found;
    // Gone again before we looked; remembered so that it costs one lookup.
    m_interfaces.push_back({index, {}, names.empty()});
    return m_interfaces.back();
}

void ReceiveEngine::receiveOne(SocketHandle socket, bool firstFamily) {
    std::array<std::uint8_t, protocol::reply::kMaxLength> buffer{};
    common::net::Arrival arrival;
    const int length = m_sockets.receive(socket, buffer, &arrival);
    net::HeardOn heardOn;
    // Index 0 means the arrival interface is unknown: no filter applies and the default HeardOn
    // goes on.
    if (arrival.interfaceIndex != 0) {
        const KnownInterface& known = interfaceOf(arrival.interfaceIndex);
        // A datagram from a rejected interface is dropped before it is decoded.
        if (!known.accepted) return;
        heardOn = {known.index, known.name};
    }
    deliverDatagram(m_table, firstFamily ? protocol::Family::First : protocol::Family::Second,
                    buffer, length, heardOn);
}

bool deliverDatagram(DeviceTable& table, protocol::Family family,
                     std::span<const std::uint8_t> buffer, int length, HeardOn heardOn) {
    // A receive error (or a datagram the buffer could not hold) is no reply.
    if (length < 0 || static_cast<std::size_t>(length) > buffer.size()) return false;
    const auto datagram = buffer.first(static_cast<std::size_t>(length));
    const auto reply = family == protocol::Family::First ? protocol::decodeFirstFamily(datagram)
                                                         : protocol::decodeSecondFamily(datagram);
    // False for a receive error, an undecodable datagram, or a reply that left the rows as they
    // were.
    return reply && table.apply(*reply, heardOn);
}

void ReceiveEngine::loop() {
    // ready[0] and ready[1] follow the order of this set; the wake event, last, only ends the
    // wait.
    std::vector<SocketHandle> set{m_first, m_second};
    if (m_wake >= 0) set.push_back(m_wake);
    std::vector<bool> ready;
    while (!m_stopping.load()) {
        m_table.clearBusy();
        if (m_sockets.waitReadable(set, ready) < 0) {
            // Wait again, but not in a tight loop: a wait that keeps failing
            // must not take a whole core.
            m_sockets.sleepMs(1);
            continue;
        }
        // The flag is checked again after the wait, so a wake from stop ends the loop without
        // reading.
        if (m_stopping.load()) break;
        // The first family's socket is always served first.
        if (ready[0]) receiveOne(m_first, true);
        if (ready[1]) receiveOne(m_second, false);
    }
}

void ReceiveEngine::run(const StartPlan& plan) {
    std::promise<bool> setUpDone;
    // The result goes to a local promise that nobody reads.
    run(plan, setUpDone);
}

void ReceiveEngine::run(const StartPlan& plan, std::promise<bool>& setUpDone) {
    m_channel.markStart();
    if (const auto failure = setUp()) {
        // The promise is set exactly once on either path, before run returns or enters the loop.
        setUpDone.set_value(false);
        if (plan.exit) {
            // Only a socket that could not be made adds this second message before exit is called
            // with 0.
            if (*failure < 0)
                m_diagnostics.messageBox(
                    formatText(texts::kSocketTestFailed, m_sockets.lastError()));
            plan.exit(0);
        }
        return;
    }
    setUpDone.set_value(true);
    // Probes go out only once both sockets are bound, so their replies can be heard.
    if (plan.firstProbes) m_channel.sendProbes();
    loop();
}

bool ReceiveEngine::start(StartPlan plan) {
    // Without its wake event the thread could never be stopped.
    if (m_wake < 0) return false;
    std::promise<bool> setUpDone;
    // The shared future lets waitForSetUp read the result any number of times.
    m_setUpResult = setUpDone.get_future().share();
    try {
        m_thread =
            std::thread([this, plan = std::move(plan), setUpDone = std::move(setUpDone)]() mutable {
                run(plan, setUpDone);
            });
        return true;
    } catch (const std::system_error&) {
        // std::thread throws std::system_error when it cannot start; with the future reset,
        // waitForSetUp returns false.
        m_setUpResult = {};
        return false;
    }
}

bool ReceiveEngine::waitForSetUp() {
    // Blocks until run has set up the sockets; false when no thread was started.
    return m_setUpResult.valid() && m_setUpResult.get();
}

void ReceiveEngine::stop() {
    m_stopping.store(true);
    if (m_wake >= 0) m_sockets.wake(m_wake);
    // A second call finds nothing joinable and returns.
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace scanner::net
