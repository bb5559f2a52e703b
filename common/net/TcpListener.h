#pragma once
// A listening TCP socket for a server that multiplexes its connections itself
// (epoll): non-blocking, close-on-exec, and with SO_REUSEADDR so that a restart
// does not wait for the old connections' TIME_WAIT.

#include <string>

#include "common/net/SocketLayer.h"

namespace common::net {

/// The listening socket, or a negative value with the reason in error:
/// "socket() failed: …" or "cannot listen on TCP a.b.c.d:port: …".
SocketHandle openTcpListener(const Endpoint& local, int backlog, std::string& error);

}  // namespace common::net
