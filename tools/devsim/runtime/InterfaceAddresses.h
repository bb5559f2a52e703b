#pragma once
// Adds and removes IPv4 addresses on one named interface over rtnetlink, and
// takes away on exit every address it added (and only those). It is given the
// interface by name and never looks at any other.

#include <cstdint>
#include <set>
#include <string>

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

    /// Adds address/32. An address that is already there is left alone and
    /// counts as success (it is not ours to remove later).
    bool add(const common::Ipv4& address, std::string& error);
    /// Removes an address this object added; others are left alone.
    bool remove(const common::Ipv4& address, std::string& error);
    /// Removes every address this object added.
    void removeAll();
    std::size_t added() const { return m_added.size(); }

private:
    int request(int type, int flags, const common::Ipv4& address);

    int m_socket = -1;
    int m_index = 0;
    std::uint32_t m_sequence = 0;
    std::set<common::Ipv4> m_added;
};

}  // namespace devsim::runtime
