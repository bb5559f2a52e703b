#pragma once

#include <cstddef>
#include <cstdint>

namespace scanner::protocol {

/// The two device families, each with its own port and magics. The numeric
/// values are the ones the device table stores.
enum class Family : int { First = 1, Second = 2 };

inline constexpr std::uint16_t kFirstFamilyPort = 4022;

/// The second family's IP-mode byte, the same in commands and replies; any
/// other value in a reply means the device does not say.
inline constexpr std::uint8_t kSecondFamilyDhcpMode = 220;
inline constexpr std::uint8_t kSecondFamilyStaticMode = 253;
inline constexpr std::uint16_t kSecondFamilyPort = 4000;

/// The family's number where a number is written out (JSON, CSV, messages).
constexpr int familyNumber(Family family) {
    return static_cast<int>(family);
}

constexpr std::uint16_t portOf(Family family) {
    return family == Family::First ? kFirstFamilyPort : kSecondFamilyPort;
}

}  // namespace scanner::protocol
