#include "scanner/net/ReceiveEngine.h"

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
    stop();
    closeListeners();
    if (m_wake >= 0) m_sockets.close(m_wake);
}

void ReceiveEngine::closeListeners() {
    m_listening.store(false);
    if (m_first >= 0) m_sockets.close(m_first);
    if (m_second >= 0) m_sockets.close(m_second);
    m_first = m_second = -1;
}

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
    if (m_sockets.bind(first, {m_options.bindAddress, m_options.firstFamilyPort}) < 0 ||
        m_sockets.bind(second, {m_options.bindAddress, m_options.secondFamilyPort}) < 0)
        return fail(texts::kBindFailed);
    m_listening.store(true);
    return std::nullopt;
}

void ReceiveEngine::receiveOne(SocketHandle socket, bool firstFamily) {
    std::array<std::uint8_t, protocol::reply::kMaxLength> buffer{};
    const int length = m_sockets.receive(socket, buffer, nullptr);
    deliverDatagram(m_table, firstFamily ? protocol::Family::First : protocol::Family::Second,
                    buffer, length);
}

bool deliverDatagram(DeviceTable& table, protocol::Family family,
                     std::span<const std::uint8_t> buffer, int length) {
    const auto reply = family == protocol::Family::First
                           ? protocol::decodeFirstFamily(buffer, length)
                           : protocol::decodeSecondFamily(buffer, length);
    return reply && table.apply(*reply);
}

void ReceiveEngine::loop() {
    std::vector<SocketHandle> set{m_first, m_second};
    if (m_wake >= 0) set.push_back(m_wake);
    std::vector<bool> ready;
    while (!m_stopping.load()) {
        m_table.busyMark().store(0);
        if (m_sockets.waitReadable(set, ready) < 0) {
            // Wait again, but not in a tight loop: a wait that keeps failing
            // must not take a whole core.
            m_sockets.sleepMs(1);
            continue;
        }
        if (m_stopping.load()) break;
        // The first family's socket is always served first.
        if (ready[0]) receiveOne(m_first, true);
        if (ready[1]) receiveOne(m_second, false);
    }
}

void ReceiveEngine::run(const ProcessExit& exit) {
    m_channel.markStart();
    if (const auto failure = setUp()) {
        if (*failure < 0)
            m_diagnostics.messageBox(formatText(texts::kSocketTestFailed, m_sockets.lastError()));
        if (exit) exit(0);
        return;
    }
    m_channel.sendProbes();
    loop();
}

bool ReceiveEngine::start(ProcessExit exit) {
    // Without its wake event the thread could never be stopped.
    if (m_wake < 0) return false;
    try {
        m_thread = std::thread([this, exit = std::move(exit)] { run(exit); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool ReceiveEngine::startLoop() {
    if (m_wake < 0) return false;
    try {
        m_thread = std::thread([this] { loop(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void ReceiveEngine::stop() {
    m_stopping.store(true);
    if (m_wake >= 0) m_sockets.wake(m_wake);
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace scanner::net
