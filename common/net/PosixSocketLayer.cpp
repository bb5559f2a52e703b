/*
 * Implements SocketLayer directly over Linux system calls: socket, setsockopt, fcntl, poll,
 * recvmsg, sendto, getifaddrs and eventfd. Each method passes the call's result through, so a
 * failure is negative with errno set, and lastError and errnoValue both read that errno back.
 * receive reports the arrival interface only after SocketOption::ArrivalInterface has been set on
 * the socket. sendTo hands any non-zero interface index to sendWithPacketInfo. A wait can include
 * the eventfd from createWakeEvent, which wake makes readable from another thread.
 */
#include "common/net/PosixSocketLayer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/net/PacketInfoSend.h"

namespace common::net {

SocketHandle PosixSocketLayer::createUdp() {
    // SOCK_CLOEXEC keeps the socket out of any program this process starts with exec.
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

int PosixSocketLayer::setOption(SocketHandle socket, SocketOption option, int value) {
    // Options without their own return reach the shared SOL_SOCKET setsockopt at the end, using
    // the name chosen here.
    int name = SO_BROADCAST;
    switch (option) {
        case SocketOption::Broadcast:
            name = SO_BROADCAST;
            break;
        case SocketOption::ReuseAddress:
            name = SO_REUSEADDR;
            break;
        case SocketOption::ArrivalInterface:
            // A non-zero value makes recvmsg attach the IP_PKTINFO control message that receive()
            // decodes.
            return ::setsockopt(socket, IPPROTO_IP, IP_PKTINFO, &value, sizeof value);
        case SocketOption::NonBlocking: {
            const int flags = ::fcntl(socket, F_GETFL);
            if (flags < 0) return -1;
            // Reads the current flags first so that only O_NONBLOCK changes; a value of 0 clears
            // it.
            return ::fcntl(socket, F_SETFL, value ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
        }
        case SocketOption::MulticastTtl: {
            // The multicast TTL is passed as a single byte, so the cast keeps only the low 8 bits;
            // for example, 257 becomes 1.
            const unsigned char ttl = static_cast<unsigned char>(value);
            return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
        }
        case SocketOption::ReceiveBuffer: {
            // As root, SO_RCVBUFFORCE passes the system's cap; otherwise take what is allowed.
            if (::setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &value, sizeof value) == 0)
                return 0;
            // Reached when the forced option is refused, for example without privilege; SO_RCVBUF
            // is then capped by the system limit.
            name = SO_RCVBUF;
            break;
        }
        case SocketOption::SendBuffer: {
            if (::setsockopt(socket, SOL_SOCKET, SO_SNDBUFFORCE, &value, sizeof value) == 0)
                return 0;
            // Same fallback as for the receive buffer.
            name = SO_SNDBUF;
            break;
        }
        case SocketOption::MulticastLoop:
            return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof value);
    }
    return ::setsockopt(socket, SOL_SOCKET, name, &value, sizeof value);
}

int PosixSocketLayer::bind(SocketHandle socket, const Endpoint& local) {
    const sockaddr_in address = toSockaddr(local);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int PosixSocketLayer::setMulticastInterface(SocketHandle socket, const Ipv4& interfaceAddress) {
    in_addr outgoing{};
    // The outgoing interface is picked by one of its IPv4 addresses, copied in network order.
    std::memcpy(&outgoing.s_addr, interfaceAddress.data(), 4);
    return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing);
}

int PosixSocketLayer::joinMulticast(SocketHandle socket, const Ipv4& group,
                                    const Ipv4& interfaceAddress) {
    ip_mreq membership{};
    std::memcpy(&membership.imr_multiaddr.s_addr, group.data(), 4);
    std::memcpy(&membership.imr_interface.s_addr, interfaceAddress.data(), 4);
    return ::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
}

int PosixSocketLayer::setMulticastLink(SocketHandle socket, int interfaceIndex) {
    // Passing ip_mreqn instead of in_addr lets the kernel pick the interface by index; imr_address
    // stays zero.
    ip_mreqn outgoing{};
    outgoing.imr_ifindex = interfaceIndex;
    return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing);
}

int PosixSocketLayer::joinMulticastOnLink(SocketHandle socket, const Ipv4& group,
                                          int interfaceIndex) {
    ip_mreqn membership{};
    std::memcpy(&membership.imr_multiaddr.s_addr, group.data(), 4);
    membership.imr_ifindex = interfaceIndex;
    return ::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
}

int PosixSocketLayer::waitReadable(std::span<const SocketHandle> set, std::vector<bool>& ready) {
    // poll rather than select: select cannot watch descriptors numbered 1024 or more.
    std::vector<pollfd> fds(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) fds[i] = pollfd{set[i], POLLIN, 0};
    // A timeout of -1 waits indefinitely; a signal ends the wait with a negative result and EINTR.
    const int result = ::poll(fds.data(), fds.size(), -1);
    // ready is resized and cleared before the error check, so the caller gets a full-length,
    // all-false vector even when poll fails.
    ready.assign(set.size(), false);
    if (result < 0) return result;
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (fds[i].revents & POLLNVAL) {
            // A closed handle in the set: a failed wait, not a readable socket.
            errno = EBADF;
            return -1;
        }
        // Errors and hang-ups count as readable, so the next receive() on that socket returns the
        // condition instead of the socket being passed over.
        ready[i] = (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    }
    return result;
}

int PosixSocketLayer::receive(SocketHandle socket, std::span<std::uint8_t> buffer,
                              Arrival* arrival) {
    sockaddr_in source{};
    iovec vector{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{};
    message.msg_name = &source;
    message.msg_namelen = sizeof source;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    // msg_controllen goes in and out: recvmsg shrinks it to what it wrote, which bounds the
    // CMSG_NXTHDR walk below.
    message.msg_controllen = sizeof control;
    const ssize_t length = ::recvmsg(socket, &message, 0);
    if (length < 0) return -1;
    if (message.msg_flags & MSG_TRUNC) {
        // The datagram did not fit: report it as an error, like a receive into a short buffer.
        errno = EMSGSIZE;
        return -1;
    }
    if (arrival) {
        std::memcpy(arrival->from.address.data(), &source.sin_addr.s_addr, 4);
        arrival->from.port = ntohs(source.sin_port);
        arrival->interfaceIndex = 0;
        arrival->destination = Ipv4{};
        // Visits every control message, keeping only IP_PKTINFO.
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
             header = CMSG_NXTHDR(&message, header))
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                in_pktinfo info{};
                // Copied out with memcpy because CMSG_DATA need not be aligned for in_pktinfo.
                std::memcpy(&info, CMSG_DATA(header), sizeof info);
                arrival->interfaceIndex = info.ipi_ifindex;
                // ipi_addr is the destination in the IP header, such as a multicast group or a
                // broadcast address, not the local address in ipi_spec_dst.
                std::memcpy(arrival->destination.data(), &info.ipi_addr.s_addr, 4);
            }
    }
    return static_cast<int>(length);
}

int PosixSocketLayer::sendTo(SocketHandle socket, std::span<const std::uint8_t> bytes,
                             const Endpoint& to, int interfaceIndex) {
    sockaddr_in address = toSockaddr(to);
    // Index 0 takes the plain sendto path, so the routing table picks the way out.
    if (interfaceIndex == 0)
        return static_cast<int>(::sendto(socket, bytes.data(), bytes.size(), 0,
                                         reinterpret_cast<const sockaddr*>(&address),
                                         sizeof address));
    // The outgoing interface travels with the datagram (IP_PKTINFO): no
    // privilege needed, unlike SO_BINDTODEVICE, and no route either, since
    // the kernel sends a limited broadcast straight out of the named link.
    return static_cast<int>(
        common::net::sendWithPacketInfo(socket, bytes, address, interfaceIndex));
}

int PosixSocketLayer::close(SocketHandle socket) {
    return ::close(socket);
}
int PosixSocketLayer::lastError() {
    return errno;
}
int PosixSocketLayer::errnoValue() {
    return errno;
}

void PosixSocketLayer::sleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::vector<NetworkInterface> PosixSocketLayer::interfaces() {
    std::vector<NetworkInterface> found;
    ifaddrs* list = nullptr;
    // When getifaddrs fails, the caller gets an empty list, not an error.
    if (::getifaddrs(&list) != 0) return found;
    // getifaddrs yields one entry per address and family, so a name recurs; entries are merged by
    // name into one NetworkInterface.
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        if (!item->ifa_name) continue;
        const std::string name = item->ifa_name;
        auto known = std::find_if(found.begin(), found.end(),
                                  [&](const NetworkInterface& i) { return i.name == name; });
        if (known == found.end()) {
            NetworkInterface entry;
            entry.name = name;
            entry.index = static_cast<int>(::if_nametoindex(item->ifa_name));
            // Up requires both IFF_UP and IFF_RUNNING, so an enabled port with no link counts as
            // down.
            entry.up = (item->ifa_flags & IFF_UP) != 0 && (item->ifa_flags & IFF_RUNNING) != 0;
            entry.loopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
            entry.broadcast = (item->ifa_flags & IFF_BROADCAST) != 0;
            entry.multicast = (item->ifa_flags & IFF_MULTICAST) != 0;
            found.push_back(entry);
            // Points known at the new entry so the address step below can fill it in.
            known = found.end() - 1;
        }
        // The first IPv4 address stands for the interface.
        if (item->ifa_addr && item->ifa_addr->sa_family == AF_INET && known->address == Ipv4{}) {
            sockaddr_in address{};
            std::memcpy(&address, item->ifa_addr, sizeof address);
            std::memcpy(known->address.data(), &address.sin_addr.s_addr, 4);
            if (item->ifa_netmask) {
                sockaddr_in mask{};
                std::memcpy(&mask, item->ifa_netmask, sizeof mask);
                std::memcpy(known->netmask.data(), &mask.sin_addr.s_addr, 4);
            }
        }
    }
    ::freeifaddrs(list);
    return found;
}

std::vector<LocalAddress> PosixSocketLayer::localAddresses() {
    std::vector<LocalAddress> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        // Unlike interfaces(), each IPv4 address becomes its own entry, so an interface with two
        // addresses appears twice; up and broadcast state are not consulted.
        if (!item->ifa_name || !item->ifa_addr || item->ifa_addr->sa_family != AF_INET) continue;
        if ((item->ifa_flags & IFF_LOOPBACK) != 0) continue;
        sockaddr_in address{};
        std::memcpy(&address, item->ifa_addr, sizeof address);
        LocalAddress local;
        std::memcpy(local.address.data(), &address.sin_addr.s_addr, 4);
        local.interfaceName = item->ifa_name;
        found.push_back(std::move(local));
    }
    ::freeifaddrs(list);
    return found;
}

SocketHandle PosixSocketLayer::createWakeEvent() {
    // The counter starts at 0, so the handle is not readable until wake() writes to it.
    return ::eventfd(0, EFD_CLOEXEC);
}

void PosixSocketLayer::wake(SocketHandle event) {
    const std::uint64_t one = 1;
    // Adding 1 to the counter makes the handle readable, and it stays readable until the counter
    // is read.
    [[maybe_unused]] const ssize_t written = ::write(event, &one, sizeof one);
}

}  // namespace common::net
