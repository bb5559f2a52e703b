/*
 * Converts device text between Latin-1 and UTF-8 and prepares it for column output. displayName
 * first escapes control bytes and backslashes, then converts to UTF-8. displayWidth counts one
 * column per code point, and padColumn uses that count to pad text to a column width.
 */
#include "scanner/app/cli/TextOutput.h"

namespace scanner::app::cli {

// Bytes below 0x80 are copied as they are, and every other byte becomes a two-byte sequence. For
// example, 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
std::string latin1ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Only lead bytes 0xC2 or 0xC3 followed by a continuation byte are accepted, which covers U+0080
// to U+00FF. Any other byte, or a lead byte at the end of the text, makes the whole result
// nullopt.
std::optional<std::string> utf8ToLatin1(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((c & 0x03) << 6) |
                                     (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string escapeControls(const std::string& latin1) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : latin1) {
        // C0 controls, DEL and C1 controls become lowercase \xNN, so 0x0A gives "\x0a".
        // Backslashes are doubled so that a literal backslash cannot be read as the start of an
        // escape.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Escaping runs first because it works on single Latin-1 bytes, before any of them become two
// UTF-8 bytes.
std::string displayName(const std::string& latin1) {
    return latin1ToUtf8(escapeControls(latin1));
}

std::size_t displayWidth(const std::string& utf8) {
    std::size_t width = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++width;  // continuation bytes add no column
    return width;
}

std::string padColumn(const std::string& utf8, std::size_t width) {
    const std::size_t used = displayWidth(utf8);
    // At least one space is always added. With width 10, text 4 columns wide gets 6 spaces, and
    // text 12 columns wide gets 1.
    return utf8 + std::string(used < width ? width - used : 1, ' ');
}

}  // namespace scanner::app::cli
