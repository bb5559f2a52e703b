#pragma once
// Broadcast sends and the shared command record they go out from.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include "common/net/SocketLayer.h"
#include "scanner/net/Diagnostics.h"
#include "scanner/protocol/ScanCommand.h"

namespace scanner::net {

namespace texts {
inline constexpr const char* kSocketFailed = "ERROR:  %d socket() failed";
inline constexpr const char* kBroadcastOptionFailed = "ERROR:  %d setsockopt( SO_BROADCAST )";
inline constexpr const char* kSendFailed = "ERROR:  sendto failed %d,errno:%d\n";
inline constexpr const char* kSendRetried = "again:  sendto st %d,errno:%d\n";
inline constexpr const char* kTransmitFailed = "ERROR:  SOCKET transmit test fails %d\n";
inline constexpr const char* kReuseOptionFailed = "ERROR:  %d setsockopt( SO_REUSEADDR )";
inline constexpr const char* kBindFailed = "ERROR:  %d bind() failed";
inline constexpr const char* kSocketTestFailed = "ERROR:  %d SOCKET test fails";
}  // namespace texts

/// Sends single datagrams to one destination address (255.255.255.255 unless
/// told otherwise), a new unbound socket for each send.
class BroadcastSender {
public:
    BroadcastSender(common::net::SocketLayer& sockets, Diagnostics& diagnostics,
                    common::Ipv4 destination = common::net::kLimitedBroadcast);

    /// Bytes sent. A negative result is a failure: the failed socket value
    /// when no socket was made, otherwise minus errno after both attempts
    /// failed (negated so that no caller can take a failed send for a sent one).
    int broadcastDatagram(std::uint16_t port, std::span<const std::uint8_t> bytes);

    /// Sends a family's command datagram; prints the transmit failure line on
    /// failure. Returns whether the datagram went out.
    bool sendCommand(protocol::Family family, const protocol::ScanCommand& command);

private:
    common::net::SocketLayer& m_sockets;
    Diagnostics& m_diagnostics;
    common::Ipv4 m_destination;
};

/// The program's one ScanCommand and the sends made from it. The lock keeps
/// the receive thread's first probes and the dialog's writes from tearing the
/// record; it is never held during a send.
class CommandChannel {
public:
    explicit CommandChannel(BroadcastSender& sender) : m_sender(sender) {}

    void markStart();
    void clear();
    /// The first-family probe, then the second-family probe.
    void sendProbes();
    bool sendFirstFamilyProbe();
    bool sendSecondFamilyProbe();
    /// Sends the record as it stands as a family's datagram.
    bool sendCurrent(protocol::Family family);
    /// Writes the record without sending.
    void edit(const std::function<void(protocol::ScanCommand&)>& fill);
    protocol::ScanCommand snapshot() const;

private:
    BroadcastSender& m_sender;
    mutable std::mutex m_mutex;  // guards m_command
    protocol::ScanCommand m_command;
};

}  // namespace scanner::net
