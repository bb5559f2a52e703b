/*
 * Opens a listening IPv4 TCP socket on the given endpoint and returns its handle. It creates the
 * socket non-blocking and close-on-exec, turns on address reuse, binds, and then listens. On any
 * failure it puts the strerror text into error, closes whatever was opened, and returns -1.
 */
#include "common/net/TcpListener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace common::net {

SocketHandle openTcpListener(const Endpoint& local, int backlog, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket() failed: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(local.port);
    // The four address bytes are copied in order, so the endpoint's byte order is the order they
    // go out on the wire.
    std::memcpy(&address.sin_addr.s_addr, local.address.data(), 4);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0) {
        error = "cannot listen on TCP " + formatDotted(local.address) + ":" +
                std::to_string(local.port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace common::net
