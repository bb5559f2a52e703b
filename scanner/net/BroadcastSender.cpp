#include "scanner/net/BroadcastSender.h"

#include <algorithm>

namespace scanner::net {

using common::net::SocketOption;
using protocol::Family;

namespace {

/// format with its "%d" made the result and its "%s" the interface's name;
/// the name goes in last, so nothing in it is taken for a placeholder.
std::string interfaceLine(std::string_view format, const std::string& name, int result) {
    std::string line = formatText(format, result);
    if (const auto at = line.find("%s"); at != std::string::npos) line.replace(at, 2, name);
    return line;
}

}  // namespace

BroadcastSender::BroadcastSender(common::net::SocketLayer& sockets, Diagnostics& diagnostics,
                                 common::Ipv4 destination)
    : m_sockets(sockets), m_diagnostics(diagnostics), m_destination(destination) {}

void BroadcastSender::limitToInterfaces(std::vector<std::string> names) {
    m_interfaceNames = std::move(names);
}

bool BroadcastSender::sendsPerInterface() const {
    return m_destination == common::net::kLimitedBroadcast || !m_interfaceNames.empty();
}

std::vector<common::net::NetworkInterface> BroadcastSender::sendInterfaces() {
    if (!sendsPerInterface()) return {};
    return common::net::chooseInterfaces(m_sockets.interfaces(), m_interfaceNames).chosen;
}

int BroadcastSender::broadcastDatagram(std::uint16_t port, std::span<const std::uint8_t> bytes,
                                       int interfaceIndex) {
    const auto socket = m_sockets.createUdp();
    if (socket < 0) {
        m_diagnostics.messageBox(formatText(texts::kSocketFailed, m_sockets.lastError()));
        return socket;
    }
    if (m_sockets.setOption(socket, SocketOption::Broadcast, 1) < 0)
        m_diagnostics.messageBox(formatText(texts::kBroadcastOptionFailed, m_sockets.lastError()));

    const common::net::Endpoint to{m_destination, port};
    int sent = m_sockets.sendTo(socket, bytes, to, interfaceIndex);
    int error = 0;
    if (sent == -1) {
        m_diagnostics.print(formatText(texts::kSendFailed, -1, m_sockets.errnoValue()));
        m_sockets.sleepMs(1);
        sent = m_sockets.sendTo(socket, bytes, to, interfaceIndex);
        // Read once, before printing can disturb it.
        error = m_sockets.errnoValue();
        m_diagnostics.print(formatText(texts::kSendRetried, sent, error));
    }
    m_sockets.close(socket);
    if (sent < 0) return error > 0 ? -error : -1;
    return sent;
}

bool BroadcastSender::sendCommand(Family family, const protocol::ScanCommand& command,
                                  int onlyInterface) {
    const std::uint16_t port = protocol::portOf(family);
    const auto bytes = command.datagram(family);
    std::vector<common::net::NetworkInterface> targets = sendInterfaces();
    if (onlyInterface != 0) {
        // Where the device answered, if that is still one of them; otherwise
        // every one, rather than none.
        const auto where = std::find_if(targets.begin(), targets.end(), [&](const auto& target) {
            return target.index == onlyInterface;
        });
        if (where != targets.end()) {
            common::net::NetworkInterface only = *where;
            targets.assign(1, std::move(only));
        }
    }

    int result = -1;
    bool sentAnywhere = false;
    if (targets.empty() && m_interfaceNames.empty()) {
        // No interface to name: the routing table may still know a way out.
        result = broadcastDatagram(port, bytes);
        sentAnywhere = result >= 0;
    } else {
        for (const auto& target : targets) {
            const int sent = broadcastDatagram(port, bytes, target.index);
            if (sent >= 0) {
                sentAnywhere = true;
            } else {
                result = sent;
                if (targets.size() > 1)
                    m_diagnostics.print(
                        interfaceLine(texts::kInterfaceSendFailed, target.name, sent));
            }
        }
    }
    if (!sentAnywhere) {
        m_diagnostics.print(formatText(texts::kTransmitFailed, result));
        m_diagnostics.print(texts::kNoUsableInterface);
    }
    return sentAnywhere;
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
bool CommandChannel::sendProbe(Family family) {
    protocol::ScanCommand copy;
    {
        std::lock_guard lock(m_mutex);
        m_command.makeProbe(family);
        copy = m_command;
    }
    return m_sender.sendCommand(family, copy);
}

bool CommandChannel::sendProbes() {
    const bool first = sendProbe(Family::First);
    const bool second = sendProbe(Family::Second);
    return first && second;
}

bool CommandChannel::sendCurrent(Family family, int onlyInterface) {
    return m_sender.sendCommand(family, snapshot(), onlyInterface);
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
