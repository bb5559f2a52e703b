/*
 * Wraps the POSIX socket and interface calls the search needs. multicastInterfaces lists the IPv4
 * addresses to probe from. openProbeSocket and openHelloSocket create the non-blocking UDP sockets
 * that send probes and hear announcements, and sendDatagram and receiveDatagram move single
 * datagrams through them. Sockets are plain descriptors that the caller owns and releases with
 * closeSocket, which accepts -1. neighbourMac reads /proc/net/arp whole and passes the text to
 * macFromArpTable, so the parser works on any table with the same layout.
 */
#include "searchlib/LocalNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace searchlib {

namespace {

// The octets are stored first to last, which is already network byte order for s_addr, so no byte
// swap is applied in either direction.
in_addr toInAddr(const common::Ipv4& address) {
    in_addr out{};
    std::memcpy(&out.s_addr, address.data(), 4);
    return out;
}

common::Ipv4 fromInAddr(const in_addr& address) {
    common::Ipv4 out{};
    std::memcpy(out.data(), &address.s_addr, 4);
    return out;
}

// The multicast group and port that discovery probes are sent to and Hello messages are heard on.
constexpr common::Ipv4 kDiscoveryGroup{239, 255, 255, 250};
constexpr std::uint16_t kDiscoveryPort = 3702;

}  // namespace

std::vector<LocalInterface> multicastInterfaces() {
    std::vector<LocalInterface> out;
    ifaddrs* list = nullptr;
    // A failure gives an empty list rather than an error; search then falls back to a probe socket
    // on the any address.
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET) continue;
        const unsigned flags = item->ifa_flags;
        // An interface that is down, cannot multicast, or is loopback is skipped. An interface
        // with several IPv4 addresses yields one entry per address, because getifaddrs lists each
        // one separately.
        if (!(flags & IFF_UP) || !(flags & IFF_MULTICAST) || (flags & IFF_LOOPBACK)) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
        out.push_back(LocalInterface{item->ifa_name, fromInAddr(address->sin_addr)});
    }
    freeifaddrs(list);
    return out;
}

int openProbeSocket(const common::Ipv4& interfaceAddress) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = toInAddr(interfaceAddress);
    // IP_MULTICAST_IF takes the interface's own address, so group traffic leaves through this
    // interface rather than the one the routing table picks.
    const in_addr outgoing = toInAddr(interfaceAddress);
    // Answers to a probe come back by unicast to this socket's port; a larger
    // buffer keeps a burst of a thousand ProbeMatches from being dropped.
    const int buffer = 4 << 20;
    // A TTL of 1 keeps probes on the local link.
    const unsigned char ttl = 1;
    // Binding with port 0 lets the kernel pick a port, and answers come back to it by unicast.
    // Only the bind and the interface choice are fatal; failures to set the buffer size or the TTL
    // are ignored.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing) != 0) {
        ::close(fd);
        return -1;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    return fd;
}

int openHelloSocket(const std::vector<LocalInterface>& interfaces) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kDiscoveryPort);
    // Binding to the group address rather than the any address limits the socket to datagrams sent
    // to the group.
    local.sin_addr = toInAddr(kDiscoveryGroup);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    bool joined = false;
    for (const LocalInterface& item : interfaces) {
        ip_mreq membership{};
        membership.imr_multiaddr = toInAddr(kDiscoveryGroup);
        membership.imr_interface = toInAddr(item.address);
        // setsockopt comes first in the expression, so every interface is still joined after one
        // succeeds; joined is true if any one membership took.
        joined =
            ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0 ||
            joined;
    }
    // With no membership the socket would hear nothing, so it is closed.
    if (!joined) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendDatagram(int socket, std::string_view bytes, const common::Ipv4& address,
                  std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr = toInAddr(address);
    // Only a send that takes the whole datagram counts as success; a short send or an error such
    // as EAGAIN on this non-blocking socket returns false.
    return ::sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
}

std::optional<std::string> receiveDatagram(int socket) {
    // 65536 bytes exceeds any UDP payload, so a datagram is never truncated; the buffer is then
    // shrunk to the length received.
    std::string buffer(65536, '\0');
    const ssize_t received = ::recv(socket, buffer.data(), buffer.size(), 0);
    // On these non-blocking sockets an empty queue shows up as -1, which ends the caller's drain
    // loop just as a real error does.
    if (received < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(received));
    return buffer;
}

void closeSocket(int socket) {
    if (socket >= 0) ::close(socket);
}

std::optional<common::Mac> macFromArpTable(std::string_view table, const common::Ipv4& address) {
    // "IP address  HW type  Flags  HW address  Mask  Device", flags 0x2 when complete.
    std::istringstream lines{std::string(table)};
    std::string line;
    const std::string wanted = common::formatDotted(address);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string ip, type, flags, hardware;
        // Lines with fewer than four fields are skipped; the header line passes this check but
        // never equals a dotted address.
        if (!(fields >> ip >> type >> flags >> hardware)) continue;
        if (ip != wanted) continue;
        // Flags are hex text such as 0x2; entries without bit 0x2, such as 0x0 for an unresolved
        // lookup, are ignored.
        const long flagValue = std::strtol(flags.c_str(), nullptr, 16);
        if (!(flagValue & 0x2)) continue;
        const auto mac = common::parseMac(hardware);
        // An all-zero or unparsable hardware address does not end the scan, so a later line for
        // the same address can still match.
        if (mac && *mac != common::Mac{}) return mac;
    }
    return std::nullopt;
}

std::optional<common::Mac> neighbourMac(const common::Ipv4& address) {
    // If the file is missing or unreadable, no MAC is returned rather than an error.
    std::ifstream file("/proc/net/arp");
    if (!file) return std::nullopt;
    std::stringstream content;
    content << file.rdbuf();
    return macFromArpTable(content.str(), address);
}

}  // namespace searchlib
