/*
 * Hands out device MACs and addresses that are unique within one draw. Inserting into the taken
 * sets doubles as the uniqueness test, so each draw repeats until an insert succeeds. reserve()
 * fills the sets beforehand with identities that are already in use.
 */
#include "tools/devsim/IdentityDraw.h"

namespace devsim {

void IdentityDraw::reserve(const common::Ipv4& address, const common::Mac& mac) {
    m_addresses.insert(toNumber(address));
    m_macs.insert(mac);
}

common::Mac IdentityDraw::drawMac(Random& random) {
    common::Mac mac{};
    do {
        // The low 40 bits of one draw fill the last five octets; the first octet is fixed.
        const std::uint64_t bits = random.next();
        mac = {0x02,
               static_cast<std::uint8_t>(bits),
               static_cast<std::uint8_t>(bits >> 8),
               static_cast<std::uint8_t>(bits >> 16),
               static_cast<std::uint8_t>(bits >> 24),
               static_cast<std::uint8_t>(bits >> 32)};
    } while (!m_macs.insert(mac).second);
    return mac;
}

common::Ipv4 IdentityDraw::drawAddress(Random& random) {
    const std::uint32_t base = toNumber(m_subnet.network);
    const auto size = static_cast<std::uint32_t>(std::uint64_t{1} << (32 - m_subnet.prefix));
    std::uint32_t address = 0;
    do {
        // The offset runs from kReservedHosts to size−2, and the draw repeats until the last octet
        // is usable and the address is not yet taken.
        address = base + kReservedHosts +
                  static_cast<std::uint32_t>(random.below(size - kReservedHosts - 1));
    } while (!usableHost(address) || !m_addresses.insert(address).second);
    return fromNumber(address);
}

}  // namespace devsim
