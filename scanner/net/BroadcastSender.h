#pragma once
// Broadcast sends and the shared command record they go out from.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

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
/// After the transmit failure line, when a datagram left by no interface at all.
inline constexpr const char* kNoUsableInterface = "ERROR:  no usable IPv4 interface is up\n";
/// One interface of several could not send; the others may have.
inline constexpr const char* kInterfaceSendFailed = "ERROR:  not sent on %s (%d)\n";
}  // namespace texts

/// Sends single datagrams to one destination address (255.255.255.255 unless
/// told otherwise), a new unbound socket for each send.
///
/// A limited broadcast goes out once through each usable interface (see
/// common::net::chooseInterfaces), so that it reaches links without a route;
/// the interfaces are looked up at every send, so one that comes up later is
/// used from the next probe on. Another destination (a directed broadcast the
/// user gave) takes the routing table's way, as it always did, unless
/// interfaces were named. With no usable interface at all, a limited
/// broadcast also takes the routing table's way, which may still know one
/// (a point-to-point link).
class BroadcastSender {
public:
    BroadcastSender(common::net::SocketLayer& sockets, Diagnostics& diagnostics,
                    common::Ipv4 destination = common::net::kLimitedBroadcast);
    /// Sends only on these interfaces, as the user named them (empty: every
    /// usable one). Call before the first send.
    void limitToInterfaces(std::vector<std::string> names);

    /// Bytes sent. A negative result is a failure: the failed socket value
    /// when no socket was made, otherwise minus errno after both attempts
    /// failed (negated so that no caller can take a failed send for a sent one).
    /// interfaceIndex 0 leaves the way out to the routing table.
    int broadcastDatagram(std::uint16_t port, std::span<const std::uint8_t> bytes,
                          int interfaceIndex = 0);

    /// Sends a family's command datagram on every interface it goes out on,
    /// or, when onlyInterface is one of them, on that one alone (a modify
    /// command goes where its device answered). When it went out nowhere,
    /// prints the transmit failure line and the no-interface line. Returns
    /// whether the datagram went out on at least one interface.
    bool sendCommand(protocol::Family family, const protocol::ScanCommand& command,
                     int onlyInterface = 0);

    /// The interfaces a send would go out on now; empty when sends take the
    /// routing table's way.
    std::vector<common::net::NetworkInterface> sendInterfaces();

private:
    bool sendsPerInterface() const;

    common::net::SocketLayer& m_sockets;
    Diagnostics& m_diagnostics;
    common::Ipv4 m_destination;
    std::vector<std::string> m_interfaceNames;
};

/// The program's one ScanCommand and the sends made from it. The lock keeps
/// the receive thread's first probes and the dialog's writes from tearing the
/// record; it is never held during a send.
class CommandChannel {
public:
    explicit CommandChannel(BroadcastSender& sender) : m_sender(sender) {}

    void markStart();
    void clear();
    /// The first-family probe, then the second-family probe; true when both
    /// went out somewhere.
    bool sendProbes();
    /// One family's probe; true when it went out somewhere.
    bool sendProbe(protocol::Family family);
    /// Sends the record as it stands as a family's datagram; onlyInterface
    /// as in BroadcastSender::sendCommand.
    bool sendCurrent(protocol::Family family, int onlyInterface = 0);
    /// Writes the record without sending.
    void edit(const std::function<void(protocol::ScanCommand&)>& fill);
    protocol::ScanCommand snapshot() const;

private:
    BroadcastSender& m_sender;
    mutable std::mutex m_mutex;  // guards m_command
    protocol::ScanCommand m_command;
};

}  // namespace scanner::net
