#pragma once
// Draws the MACs and addresses of simulated devices, each unique across every
// device of one devsim process, both families and the ONVIF cameras alike.

#include <cstdint>
#include <set>
#include <unordered_set>

#include "common/Octets.h"
#include "tools/devsim/Fleet.h"

namespace devsim {

/// The address as a number in host order, for subnet arithmetic.
inline std::uint32_t toNumber(const common::Ipv4& a) {
    return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) |
           a[3];
}

inline common::Ipv4 fromNumber(std::uint32_t n) {
    return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

/// The first hosts of a subnet are left to the machines that run the tests.
inline constexpr std::uint32_t kReservedHosts = 16;

/// Whether a device may have this address: the scanner refuses to send to an
/// address whose last octet is 0 or 255.
inline bool usableHost(std::uint32_t address) {
    const std::uint32_t last = address & 0xFF;
    return last != 0 && last != 255;
}

class IdentityDraw {
public:
    explicit IdentityDraw(const Subnet& subnet) : m_subnet(subnet) {}

    /// Marks a device's address and MAC as taken.
    void reserve(const common::Ipv4& address, const common::Mac& mac);
    /// A locally administered unicast MAC, so that it cannot be mistaken for
    /// real hardware, not drawn before.
    common::Mac drawMac(Random& random);
    /// A usable host address of the subnet (Subnet::usableHosts), not drawn
    /// before. The caller makes sure the subnet has room.
    common::Ipv4 drawAddress(Random& random);
    std::size_t addressesTaken() const { return m_addresses.size(); }

private:
    Subnet m_subnet;
    std::unordered_set<std::uint32_t> m_addresses;
    std::set<common::Mac> m_macs;
};

}  // namespace devsim
