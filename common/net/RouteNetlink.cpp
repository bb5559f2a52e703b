/*
 * Opens a raw NETLINK_ROUTE socket and binds it with nl_pid 0, so the kernel assigns the port id.
 * On either failure, error carries the strerror text, and a descriptor that was already opened is
 * closed.
 */
#include "common/net/RouteNetlink.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace common::net {

SocketHandle openRouteNetlink(std::string& error) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        error = std::string("netlink socket: ") + std::strerror(errno);
        return -1;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        error = std::string("netlink bind: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace common::net
