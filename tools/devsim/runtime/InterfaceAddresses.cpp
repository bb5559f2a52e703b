#include "tools/devsim/runtime/InterfaceAddresses.h"

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devsim::runtime {

InterfaceAddresses::~InterfaceAddresses() {
    removeAll();
    if (m_socket >= 0) ::close(m_socket);
}

bool InterfaceAddresses::open(const std::string& interfaceName, std::string& error) {
    m_index = static_cast<int>(::if_nametoindex(interfaceName.c_str()));
    if (m_index == 0) {
        error = "no interface named '" + interfaceName + "'";
        return false;
    }
    m_socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_socket < 0) {
        error = std::string("netlink socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        error = std::string("netlink bind: ") + std::strerror(errno);
        ::close(m_socket);
        m_socket = -1;
        return false;
    }
    return true;
}

// Sends one address request and waits for its acknowledgement; returns 0 or
// the (positive) errno the kernel answered with.
int InterfaceAddresses::request(int type, int flags, const common::Ipv4& address) {
    struct {
        nlmsghdr header;
        ifaddrmsg message;
        char attributes[64];
    } req{};
    req.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    req.header.nlmsg_type = static_cast<std::uint16_t>(type);
    req.header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags);
    req.header.nlmsg_seq = ++m_sequence;
    req.message.ifa_family = AF_INET;
    req.message.ifa_prefixlen = 32;
    req.message.ifa_scope = RT_SCOPE_UNIVERSE;
    req.message.ifa_index = static_cast<unsigned>(m_index);
    for (const unsigned short kind : {IFA_LOCAL, IFA_ADDRESS}) {
        auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&req) +
                                                    NLMSG_ALIGN(req.header.nlmsg_len));
        attribute->rta_type = kind;
        attribute->rta_len = RTA_LENGTH(4);
        std::memcpy(RTA_DATA(attribute), address.data(), 4);
        req.header.nlmsg_len = NLMSG_ALIGN(req.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_socket, &req, req.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0)
        return errno;
    char buffer[4096];
    while (true) {
        const ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        auto length = static_cast<unsigned>(received);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, length);
             h = NLMSG_NEXT(h, length)) {
            if (h->nlmsg_seq != m_sequence) continue;
            if (h->nlmsg_type == NLMSG_ERROR) {
                // NLMSG_DATA spelled out: the macro's own C cast trips -Wold-style-cast.
                const auto* e = reinterpret_cast<const nlmsgerr*>(reinterpret_cast<const char*>(h) +
                                                                  NLMSG_ALIGN(sizeof(nlmsghdr)));
                return -e->error;
            }
        }
    }
}

bool InterfaceAddresses::add(const common::Ipv4& address, std::string& error) {
    if (m_socket < 0) return true;
    const int result = request(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, address);
    if (result == EEXIST) return true;
    if (result != 0) {
        error = "cannot add " + common::formatDotted(address) + ": " + std::strerror(result);
        return false;
    }
    m_added.insert(address);
    return true;
}

bool InterfaceAddresses::remove(const common::Ipv4& address, std::string& error) {
    if (m_socket < 0 || !m_added.count(address)) return true;
    const int result = request(RTM_DELADDR, 0, address);
    m_added.erase(address);
    if (result != 0 && result != EADDRNOTAVAIL) {
        error = "cannot remove " + common::formatDotted(address) + ": " + std::strerror(result);
        return false;
    }
    return true;
}

void InterfaceAddresses::removeAll() {
    if (m_socket < 0) return;
    const std::set<common::Ipv4> added = m_added;
    std::string ignored;
    for (const common::Ipv4& address : added) remove(address, ignored);
}

}  // namespace devsim::runtime
