#pragma once
// Hexadecimal digits, both ways, written once: digests, nonces and MACs in
// lower case, escapes in whichever case their readers expect.

#include <cstdint>
#include <span>
#include <string>

namespace common {

enum class HexCase { Lower, Upper };

/// The digit for the low four bits of value.
char hexDigit(unsigned value, HexCase letters = HexCase::Lower);
/// Two digits for the byte, high half first, appended to out.
void appendHexByte(std::string& out, std::uint8_t byte, HexCase letters = HexCase::Lower);
/// Two digits per byte, in order.
std::string hexText(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Lower);
/// The value of one digit in either case, or -1 for anything else.
int hexValue(char digit);

}  // namespace common
