/*
 * Turns bytes into hexadecimal text and single digits back into values, with the letter case
 * picked per call; hexText builds on appendHexByte, which builds on hexDigit.
 */
#include "common/Hex.h"

namespace common {

char hexDigit(unsigned value, HexCase letters) {
    static constexpr char kLower[] = "0123456789abcdef";
    static constexpr char kUpper[] = "0123456789ABCDEF";
    // The mask keeps only the low four bits, so appendHexByte can pass the whole byte for its low
    // digit: 0xAB gives 'b' (or 'B').
    return (letters == HexCase::Upper ? kUpper : kLower)[value & 0xF];
}

void appendHexByte(std::string& out, std::uint8_t byte, HexCase letters) {
    out += hexDigit(byte >> 4, letters);
    out += hexDigit(byte, letters);
}

std::string hexText(std::span<const std::uint8_t> bytes, HexCase letters) {
    std::string out;
    // Each byte always adds exactly two characters, so one reservation covers the whole result.
    out.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) appendHexByte(out, byte, letters);
    return out;
}

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

}  // namespace common
