#include "scanner/net/BroadcastSender.h"

namespace scanner::net {

using common::net::SocketOption;
using protocol::Family;

BroadcastSender::BroadcastSender(common::net::SocketLayer& sockets, Diagnostics& diagnostics,
                                 common::Ipv4 destination)
    : m_sockets(sockets), m_diagnostics(diagnostics), m_destination(destination) {}

int BroadcastSender::broadcastDatagram(std::uint16_t port, std::span<const std::uint8_t> bytes) {
    const auto socket = m_sockets.createUdp();
    if (socket < 0) {
        m_diagnostics.messageBox(formatText(texts::kSocketFailed, m_sockets.lastError()));
        return socket;
    }
    if (m_sockets.setOption(socket, SocketOption::Broadcast, 1) < 0)
        m_diagnostics.messageBox(formatText(texts::kBroadcastOptionFailed, m_sockets.lastError()));

    const common::net::Endpoint to{m_destination, port};
    int sent = m_sockets.sendTo(socket, bytes, to);
    int error = 0;
    if (sent == -1) {
        m_diagnostics.print(formatText(texts::kSendFailed, -1, m_sockets.errnoValue()));
        m_sockets.sleepMs(1);
        sent = m_sockets.sendTo(socket, bytes, to);
        // Read once, before printing can disturb it.
        error = m_sockets.errnoValue();
        m_diagnostics.print(formatText(texts::kSendRetried, sent, error));
    }
    m_sockets.close(socket);
    if (sent < 0) return error > 0 ? -error : -1;
    return sent;
}

bool BroadcastSender::sendCommand(Family family, const protocol::ScanCommand& command) {
    const int result = broadcastDatagram(protocol::portOf(family), command.datagram(family));
    if (result < 0) m_diagnostics.print(formatText(texts::kTransmitFailed, result));
    return result >= 0;
}

void CommandChannel::markStart() {
    std::lock_guard lock(m_mutex);
    m_command.markStart();
}

void CommandChannel::clear() {
    std::lock_guard lock(m_mutex);
    m_command.clear();
}

// Each send goes out from a copy taken under the lock, never with the lock
// held: a failed send may show a message box, and a box raised from the
// receive thread waits for the GUI, which may itself be waiting to send.
bool CommandChannel::sendFirstFamilyProbe() {
    protocol::ScanCommand copy;
    {
        std::lock_guard lock(m_mutex);
        m_command.makeProbe(Family::First);
        copy = m_command;
    }
    return m_sender.sendCommand(Family::First, copy);
}

bool CommandChannel::sendSecondFamilyProbe() {
    protocol::ScanCommand copy;
    {
        std::lock_guard lock(m_mutex);
        m_command.makeProbe(Family::Second);
        copy = m_command;
    }
    return m_sender.sendCommand(Family::Second, copy);
}

void CommandChannel::sendProbes() {
    sendFirstFamilyProbe();
    sendSecondFamilyProbe();
}

bool CommandChannel::sendCurrent(Family family) {
    return m_sender.sendCommand(family, snapshot());
}

void CommandChannel::edit(const std::function<void(protocol::ScanCommand&)>& fill) {
    std::lock_guard lock(m_mutex);
    fill(m_command);
}

protocol::ScanCommand CommandChannel::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_command;
}

}  // namespace scanner::net
