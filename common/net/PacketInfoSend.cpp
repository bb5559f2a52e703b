/*
 * Converts Endpoint into a BSD address and sends one datagram carrying an in_pktinfo control
 * message that names the outgoing interface index and the source address.
 */
#include "common/net/PacketInfoSend.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

namespace common::net {

sockaddr_in toSockaddr(const Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    // Ipv4 holds its octets in dotted order, which is network order, so they are copied as they
    // stand; only the port needs htons.
    std::memcpy(&address.sin_addr.s_addr, endpoint.address.data(), 4);
    return address;
}

long sendWithPacketInfo(int socket, std::span<const std::uint8_t> bytes, const sockaddr_in& to,
                        int interfaceIndex, const Ipv4& source) {
    sockaddr_in address = to;
    // sendmsg takes a non-const iovec but only reads the bytes it sends.
    iovec vector{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    // Zero-filled and aligned for cmsghdr, sized for exactly one in_pktinfo, so CMSG_FIRSTHDR
    // returns a usable header here.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))]{};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = interfaceIndex;
    std::memcpy(&info.ipi_spec_dst.s_addr, source.data(), source.size());
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    return static_cast<long>(::sendmsg(socket, &message, 0));
}

}  // namespace common::net
