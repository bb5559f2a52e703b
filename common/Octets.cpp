/*
 * Formats and strictly parses the array forms of IPv4 and MAC addresses. Formatting goes through
 * fixed buffers sized for the longest text. Parsing walks the text by index and refuses anything
 * that is not exactly the expected shape, with no blanks allowed around it.
 */
#include "common/Octets.h"

#include <cctype>
#include <cstdio>

#include "common/HexDigit.h"

namespace common {

std::string formatDotted(const Ipv4& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    return text;
}

std::string formatPadded(const Ipv4& a) {
    char text[16];
    // The precision ".3" pads each octet with zeros to three digits, so 5 becomes "005".
    std::snprintf(text, sizeof text, "%.3d.%.3d.%.3d.%.3d", a[0], a[1], a[2], a[3]);
    return text;
}

std::string formatMacColon(const Mac& m) {
    // Seventeen characters of six pairs and five colons, plus the terminator.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4],
                  m[5]);
    return text;
}

std::optional<Ipv4> parseDotted(std::string_view text) {
    Ipv4 out{};
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        int value = 0;
        int digits = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            // A fourth digit is refused, so "0001" fails while "010" is read as 10. Three digits
            // keep value at or below 999, so it cannot overflow before the range check.
            if (++digits > 3) return std::nullopt;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        out[static_cast<std::size_t>(part)] = static_cast<std::uint8_t>(value);
    }
    if (pos != text.size()) return std::nullopt;
    return out;
}

std::optional<Mac> parseMac(std::string_view text) {
    Mac out{};
    const bool separated = text.size() == 17;
    if (!separated && text.size() != 12) return std::nullopt;
    // The separator is fixed by the third character, and every later one must match it, so a mix
    // such as "00:1a-2b:..." is refused.
    const char separator = separated ? text[2] : 0;
    if (separated && separator != ':' && separator != '-') return std::nullopt;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        if (separated && i > 0) {
            if (text[pos] != separator) return std::nullopt;
            ++pos;
        }
        const int high = hexValue(text[pos]);
        const int low = hexValue(text[pos + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
        pos += 2;
    }
    return out;
}

}  // namespace common
