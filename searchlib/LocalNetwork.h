#pragma once
// What the search needs from this machine's network: its multicast-capable
// IPv4 interfaces, sockets that send on one of them, and the neighbour table.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Octets.h"

namespace searchlib {

struct LocalInterface {
    std::string name;
    common::Ipv4 address{};
};

/// Every interface that is up, multicast-capable and not loopback, with each
/// of its IPv4 addresses.
std::vector<LocalInterface> multicastInterfaces();

/// A non-blocking UDP socket bound to the interface's address (any port) that
/// sends its multicast out of that interface; -1 on failure.
int openProbeSocket(const common::Ipv4& interfaceAddress);

/// A socket on the discovery port that hears Hello messages on the given
/// interfaces; -1 when the port cannot be shared (the search then relies on
/// its probes alone).
int openHelloSocket(const std::vector<LocalInterface>& interfaces);

/// Sends bytes to address:port; false on failure.
bool sendDatagram(int socket, std::string_view bytes, const common::Ipv4& address,
                  std::uint16_t port);

/// Reads one pending datagram; nothing when none is waiting.
std::optional<std::string> receiveDatagram(int socket);

void closeSocket(int socket);

/// The MAC of address in a /proc/net/arp style table (complete entries only).
std::optional<common::Mac> macFromArpTable(std::string_view table, const common::Ipv4& address);
/// The same over this machine's own table.
std::optional<common::Mac> neighbourMac(const common::Ipv4& address);

}  // namespace searchlib
