/*
 * Treats an address as a 32-bit integer, first octet in the top byte, so that mask, subnet and
 * class checks become bit operations. Each function converts through toUint32 and fromUint32 and
 * keeps no state.
 */
#include "common/Ipv4Math.h"

namespace common {

std::uint32_t toUint32(const Ipv4& address) {
    return (std::uint32_t{address[0]} << 24) | (std::uint32_t{address[1]} << 16) |
           (std::uint32_t{address[2]} << 8) | std::uint32_t{address[3]};
}

Ipv4 fromUint32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

bool isContiguousMask(const Ipv4& mask) {
    // Ones from the top: inverting gives ones at the bottom, and adding one to such a run
    // leaves a single bit (or zero), which has no bit in common with the run.
    const std::uint32_t inverted = ~toUint32(mask);
    return (inverted & (inverted + 1)) == 0;
}

std::optional<int> prefixLength(const Ipv4& mask) {
    if (!isContiguousMask(mask)) return std::nullopt;
    int length = 0;
    for (std::uint32_t bits = toUint32(mask); bits != 0; bits <<= 1) ++length;
    return length;
}

Ipv4 maskFromPrefix(int length) {
    // Both ends return early because 32 - length would otherwise be a shift of 32 or more, which
    // is undefined for a 32-bit value.
    if (length <= 0) return {0, 0, 0, 0};
    if (length >= 32) return {255, 255, 255, 255};
    // Example: length 24 shifts all ones left by 8, giving 0xFFFFFF00, which is 255.255.255.0.
    return fromUint32(~std::uint32_t{0} << (32 - length));
}

bool sameSubnet(const Ipv4& a, const Ipv4& b, const Ipv4& mask) {
    const std::uint32_t m = toUint32(mask);
    return (toUint32(a) & m) == (toUint32(b) & m);
}

Ipv4 subnetNetwork(const Ipv4& address, const Ipv4& mask) {
    return fromUint32(toUint32(address) & toUint32(mask));
}

Ipv4 subnetBroadcast(const Ipv4& address, const Ipv4& mask) {
    return fromUint32(toUint32(address) | ~toUint32(mask));
}

bool isThisNetwork(const Ipv4& address) {
    return address[0] == 0;
}
bool isLoopback(const Ipv4& address) {
    return address[0] == 127;
}
bool isMulticast(const Ipv4& address) {
    // The top four bits are 1110 for 224 through 239.
    return (address[0] & 0xF0) == 0xE0;
}
bool isReservedClassE(const Ipv4& address) {
    return (address[0] & 0xF0) == 0xF0;
}

}  // namespace common
