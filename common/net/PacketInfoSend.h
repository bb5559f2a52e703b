#pragma once
// One datagram sent with an IP_PKTINFO control message, which lets a sender
// pick the outgoing link (interfaceIndex) or the source address (source)
// datagram by datagram, without privileges, routes or a socket per address.

#include <netinet/in.h>

#include <cstdint>
#include <span>

#include "common/Octets.h"
#include "common/net/SocketLayer.h"

namespace common::net {

/// endpoint as the BSD calls take it.
sockaddr_in toSockaddr(const Endpoint& endpoint);

/// sendmsg's result: the bytes sent, or -1 with errno set. interfaceIndex 0
/// leaves the link to the kernel; a source of 0.0.0.0 leaves the address to it.
long sendWithPacketInfo(int socket, std::span<const std::uint8_t> bytes, const sockaddr_in& to,
                        int interfaceIndex, const Ipv4& source = {});

}  // namespace common::net
