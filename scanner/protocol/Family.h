#pragma once

#include <cstddef>
#include <cstdint>

namespace scanner::protocol {

/// The two device families, each with its own port and magics. The numeric
/// values are the ones the device table stores.
enum class Family : int { First = 1, Second = 2 };

inline constexpr std::uint16_t kFirstFamilyPort = 4022;
inline constexpr std::uint16_t kSecondFamilyPort = 4000;

constexpr std::uint16_t portOf(Family family) {
    return family == Family::First ? kFirstFamilyPort : kSecondFamilyPort;
}

}  // namespace scanner::protocol
