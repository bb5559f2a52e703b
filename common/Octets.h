#pragma once
// Addresses as they travel: four IPv4 octets, first octet first, and six MAC
// octets in written order. They are copied as arrays and never byte-swapped.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

using Ipv4 = std::array<std::uint8_t, 4>;
using Mac = std::array<std::uint8_t, 6>;

/// "10.0.0.5"
std::string formatDotted(const Ipv4& address);
/// "010.000.000.005": every octet three digits, so text order equals numeric order.
std::string formatPadded(const Ipv4& address);
/// "00:1a:2b:3c:4d:5e"
std::string formatMacColon(const Mac& mac);

/// Strict dotted decimal: exactly four parts of 1 to 3 digits, each 0..255.
std::optional<Ipv4> parseDotted(std::string_view text);
/// Six two-digit hex octets separated by ':' or '-' (either case), or twelve hex digits.
std::optional<Mac> parseMac(std::string_view text);

}  // namespace common
