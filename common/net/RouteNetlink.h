#pragma once
// A socket on the kernel's routing netlink, bound, through which a program
// adds and removes addresses and links; only the opening lives here, beside
// the program's other sockets. Changing the kernel's tables needs root or
// CAP_NET_ADMIN; opening the socket does not.

#include <string>

#include "common/net/SocketLayer.h"

namespace common::net {

/// The bound socket, or a negative value with the reason in error
/// ("netlink socket: …" or "netlink bind: …").
SocketHandle openRouteNetlink(std::string& error);

}  // namespace common::net
