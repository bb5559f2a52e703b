/*
 * Percent-encodes and decodes scope text byte by byte. Encoding escapes everything outside the
 * unreserved set, and decoding reverses any well-formed escape.
 */
#include "onvif/ScopeText.h"

#include "common/Hex.h"

namespace onvif::scope {

using common::hexValue;

std::string percentEncode(std::string_view text, bool keepSlash) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~' || (keepSlash && byte == '/');
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // The high nibble comes first, then the low one: a space (0x20) becomes %20, and each
            // byte of a multi-byte UTF-8 letter gets its own escape.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 2 < size requires both hex digits to be present, so a trailing "%4" or a "%zz" is
        // copied as written.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace onvif::scope
