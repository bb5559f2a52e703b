#pragma once
// Adds and removes IPv4 addresses on one named interface over rtnetlink, and
// takes away on exit every address it added (and only those). It is given the
// interface by name and never looks at any other.
//
// With links (useLinks), each camera's address goes instead on a macvlan link
// of its own on that interface, with the camera's MAC, so that a client's
// neighbour table shows the MAC the camera reports. Then the interface and the
// links answer ARP only for their own addresses (arp_ignore 1), and the
// interface asks with its own address (arp_announce 2); the interface's
// settings are put back on exit and the links deleted.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/Octets.h"

namespace devsim::runtime {

class InterfaceAddresses {
public:
    InterfaceAddresses() = default;
    ~InterfaceAddresses();
    InterfaceAddresses(const InterfaceAddresses&) = delete;
    InterfaceAddresses& operator=(const InterfaceAddresses&) = delete;

    /// Opens the netlink socket and looks the interface up; false with the reason.
    bool open(const std::string& interfaceName, std::string& error);
    bool isOpen() const { return m_socket >= 0; }
    int interfaceIndex() const { return m_index; }

    /// From now on, addresses given with a MAC go on a link with that MAC.
    /// False with the reason if the interface's ARP settings cannot be changed.
    bool useLinks(std::string& error);
    bool usingLinks() const { return m_usingLinks; }

    /// Adds address/32, on the link of mac when links are in use. An address
    /// that is already there is left alone and counts as success (it is not
    /// ours to remove later).
    bool add(const common::Ipv4& address, std::string& error, const common::Mac* mac = nullptr);
    /// Removes an address this object added; others are left alone.
    bool remove(const common::Ipv4& address, std::string& error);
    /// Removes every address this object added, and the links.
    void removeAll();
    std::size_t added() const { return m_added.size(); }
    std::size_t links() const { return m_links.size(); }

private:
    /// Sends one request and waits for its acknowledgement; 0 or the errno.
    int transact(void* message, std::size_t length);
    int addressRequest(int type, int flags, const common::Ipv4& address, int index);
    /// The link with that MAC, made on first use; 0 with the reason if it cannot be.
    int linkFor(const common::Mac& mac, std::string& error);
    bool setConf(const std::string& interfaceName, const char* key, const std::string& value);

    int m_socket = -1;
    int m_index = 0;
    std::string m_name;
    std::uint32_t m_sequence = 0;
    std::map<common::Ipv4, int> m_added;  ///< address -> interface index it is on
    bool m_usingLinks = false;
    std::map<common::Mac, int> m_links;                            ///< MAC -> link index
    std::vector<std::pair<std::string, std::string>> m_savedConf;  ///< key, value before
};

}  // namespace devsim::runtime
