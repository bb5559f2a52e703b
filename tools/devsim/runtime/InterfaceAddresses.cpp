#include "tools/devsim/runtime/InterfaceAddresses.h"

#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/net/RouteNetlink.h"

namespace devsim::runtime {

namespace {

// A netlink message under construction: a header, a fixed part, attributes.
class NetlinkMessage {
public:
    NetlinkMessage(int type, int flags, const void* fixed, std::size_t fixedLength) {
        m_bytes.resize(NLMSG_LENGTH(fixedLength));
        nlmsghdr header{};
        header.nlmsg_type = static_cast<std::uint16_t>(type);
        header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags);
        std::memcpy(m_bytes.data(), &header, sizeof header);
        std::memcpy(m_bytes.data() + NLMSG_HDRLEN, fixed, fixedLength);
    }
    void add(unsigned short type, const void* data, std::size_t length) {
        m_bytes.resize(NLMSG_ALIGN(m_bytes.size()));
        rtattr attribute{};
        attribute.rta_type = type;
        attribute.rta_len = static_cast<unsigned short>(RTA_LENGTH(length));
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + RTA_ALIGN(attribute.rta_len));
        std::memcpy(m_bytes.data() + at, &attribute, sizeof attribute);
        if (length > 0) std::memcpy(m_bytes.data() + at + RTA_LENGTH(0), data, length);
    }
    /// Opens a nested attribute; close it with end(offset).
    std::size_t begin(unsigned short type) {
        m_bytes.resize(NLMSG_ALIGN(m_bytes.size()));
        const std::size_t at = m_bytes.size();
        add(type, nullptr, 0);
        return at;
    }
    void end(std::size_t at) {
        const auto length = static_cast<unsigned short>(m_bytes.size() - at);
        std::memcpy(m_bytes.data() + at, &length, sizeof length);
    }
    std::vector<char>& finish(std::uint32_t sequence) {
        nlmsghdr header{};
        std::memcpy(&header, m_bytes.data(), sizeof header);
        header.nlmsg_len = static_cast<std::uint32_t>(m_bytes.size());
        header.nlmsg_seq = sequence;
        std::memcpy(m_bytes.data(), &header, sizeof header);
        return m_bytes;
    }

private:
    std::vector<char> m_bytes;
};

}  // namespace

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
    m_name = interfaceName;
    m_socket = common::net::openRouteNetlink(error);
    if (m_socket < 0) return false;
    return true;
}

int InterfaceAddresses::transact(void* message, std::size_t length) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_socket, message, length, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0)
        return errno;
    char buffer[4096];
    while (true) {
        const ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        auto remaining = static_cast<unsigned>(received);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, remaining);
             h = NLMSG_NEXT(h, remaining)) {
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

int InterfaceAddresses::addressRequest(int type, int flags, const common::Ipv4& address,
                                       int index) {
    ifaddrmsg fixed{};
    fixed.ifa_family = AF_INET;
    fixed.ifa_prefixlen = 32;
    fixed.ifa_scope = RT_SCOPE_UNIVERSE;
    fixed.ifa_index = static_cast<unsigned>(index);
    NetlinkMessage message(type, flags, &fixed, sizeof fixed);
    message.add(IFA_LOCAL, address.data(), 4);
    message.add(IFA_ADDRESS, address.data(), 4);
    auto& bytes = message.finish(++m_sequence);
    return transact(bytes.data(), bytes.size());
}

bool InterfaceAddresses::setConf(const std::string& interfaceName, const char* key,
                                 const std::string& value) {
    std::ofstream out("/proc/sys/net/ipv4/conf/" + interfaceName + "/" + key);
    out << value << '\n';
    out.flush();
    return static_cast<bool>(out);
}

bool InterfaceAddresses::useLinks(std::string& error) {
    if (m_socket < 0 || m_usingLinks) return true;
    for (const auto& [key, value] :
         {std::pair<const char*, const char*>{"arp_ignore", "1"}, {"arp_announce", "2"}}) {
        std::ifstream in("/proc/sys/net/ipv4/conf/" + m_name + "/" + key);
        std::string before;
        if (!(in >> before) || !setConf(m_name, key, value)) {
            error = "cannot set " + std::string(key) + " on " + m_name;
            return false;
        }
        m_savedConf.emplace_back(key, before);
    }
    m_usingLinks = true;
    return true;
}

int InterfaceAddresses::linkFor(const common::Mac& mac, std::string& error) {
    if (const auto it = m_links.find(mac); it != m_links.end()) return it->second;
    // Short enough for IFNAMSIZ; the process id keeps two devsims apart.
    const std::string name =
        "dv" + std::to_string(::getpid() % 100000) + "m" + std::to_string(m_links.size());
    ifinfomsg fixed{};
    fixed.ifi_family = AF_UNSPEC;
    fixed.ifi_flags = IFF_UP;
    fixed.ifi_change = IFF_UP;
    NetlinkMessage message(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL, &fixed, sizeof fixed);
    const auto parent = static_cast<std::uint32_t>(m_index);
    message.add(IFLA_LINK, &parent, sizeof parent);
    message.add(IFLA_IFNAME, name.c_str(), name.size() + 1);
    message.add(IFLA_ADDRESS, mac.data(), mac.size());
    const std::size_t info = message.begin(IFLA_LINKINFO);
    message.add(IFLA_INFO_KIND, "macvlan", 8);
    const std::size_t data = message.begin(IFLA_INFO_DATA);
    const std::uint32_t mode = MACVLAN_MODE_BRIDGE;
    message.add(IFLA_MACVLAN_MODE, &mode, sizeof mode);
    message.end(data);
    message.end(info);
    auto& bytes = message.finish(++m_sequence);
    if (const int result = transact(bytes.data(), bytes.size()); result != 0) {
        error = "cannot add a macvlan link on " + m_name + " for " + common::formatMacColon(mac) +
                ": " + std::strerror(result);
        return 0;
    }
    const int index = static_cast<int>(::if_nametoindex(name.c_str()));
    m_links[mac] = index;
    // Its own addresses only, and the replies to it leave by the parent.
    setConf(name, "arp_ignore", "1");
    setConf(name, "rp_filter", "2");
    return index;
}

bool InterfaceAddresses::add(const common::Ipv4& address, std::string& error,
                             const common::Mac* mac) {
    if (m_socket < 0) return true;
    int index = m_index;
    if (m_usingLinks && mac) {
        index = linkFor(*mac, error);
        if (index == 0) return false;
    }
    const int result = addressRequest(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, address, index);
    if (result == EEXIST) return true;
    if (result != 0) {
        error = "cannot add " + common::formatDotted(address) + ": " + std::strerror(result);
        return false;
    }
    m_added[address] = index;
    return true;
}

bool InterfaceAddresses::remove(const common::Ipv4& address, std::string& error) {
    const auto it = m_added.find(address);
    if (m_socket < 0 || it == m_added.end()) return true;
    const int result = addressRequest(RTM_DELADDR, 0, address, it->second);
    m_added.erase(it);
    if (result != 0 && result != EADDRNOTAVAIL) {
        error = "cannot remove " + common::formatDotted(address) + ": " + std::strerror(result);
        return false;
    }
    return true;
}

void InterfaceAddresses::removeAll() {
    if (m_socket < 0) return;
    const std::map<common::Ipv4, int> added = m_added;
    std::string ignored;
    for (const auto& [address, index] : added) remove(address, ignored);
    for (const auto& [mac, index] : m_links) {
        ifinfomsg fixed{};
        fixed.ifi_family = AF_UNSPEC;
        fixed.ifi_index = index;
        NetlinkMessage message(RTM_DELLINK, 0, &fixed, sizeof fixed);
        auto& bytes = message.finish(++m_sequence);
        transact(bytes.data(), bytes.size());
    }
    m_links.clear();
    for (const auto& [key, value] : m_savedConf) setConf(m_name, key.c_str(), value);
    m_savedConf.clear();
    m_usingLinks = false;
}

}  // namespace devsim::runtime
