#pragma once
// The 5-byte decimal text field that carries HTTP ports.

#include <cstdint>
#include <span>

namespace scanner::protocol {

inline constexpr std::size_t kDecimalFieldWidth = 5;

/// Reads only the field's own 5 bytes: leading white space skipped, an
/// optional sign, digits up to the first non-digit or the field's end; no
/// digits give 0. "80\0\0\0" is 80, "8080 " is 8080.
int readDecimalField(std::span<const std::uint8_t, kDecimalFieldWidth> field);

/// Writes value (0 to 65536; callers validate) without sign or leading zeros,
/// zero bytes after it; five digits fill the field with no terminator.
/// Values outside 0..99999 are clamped so that the field never overflows.
void writeDecimalField(int value, std::span<std::uint8_t, kDecimalFieldWidth> field);

}  // namespace scanner::protocol
