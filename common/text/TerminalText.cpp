/*
 * Makes device text safe and measurable for a terminal. escapeControls walks the text one
 * character at a time, byte by byte for Latin-1 or one decoded UTF-8 step at a time. It replaces
 * each control or invisible-format character with one \xNN per byte and doubles backslashes.
 * displayWidth adds up utf8proc's column width per decoded character. Both advance by
 * decodeUtf8At's step length, so ill-formed bytes are passed over one part at a time.
 */
#include "common/text/TerminalText.h"

#include <utf8proc.h>

#include <cstdint>

#include "common/text/Utf8.h"

namespace common::text {

namespace {

bool isControl(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// Characters that show nothing themselves but change how the text around
// them is shown: bidi overrides and isolates, zero-width joiners and spaces,
// the byte order mark, tag characters; and the separators that end a line.
bool isInvisibleFormat(char32_t c) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_CF || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP;
}

void appendEscaped(std::string& out, std::string_view bytes, HexCase letters) {
    for (const char byte : bytes) {
        out += "\\x";
        appendHexByte(out, static_cast<std::uint8_t>(byte), letters);
    }
}

}  // namespace

std::string escapeControls(std::string_view text, TextEncoding encoding, HexCase letters) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 1;
        bool escape = false;
        if (encoding == TextEncoding::Latin1) {
            // In Latin-1 each byte is its own character, so the bytes 0x80–0x9F count as C1
            // controls and are escaped too.
            escape = isControl(static_cast<std::uint8_t>(text[pos]));
        } else {
            const Utf8Step step = decodeUtf8At(text, pos);
            length = step.length;
            // Ill-formed parts are never escaped; they are copied unchanged.
            escape = step.valid && (isControl(step.codePoint) || isInvisibleFormat(step.codePoint));
        }
        const std::string_view piece = text.substr(pos, length);
        if (escape)
            appendEscaped(out, piece, letters);
        else if (piece == "\\")
            out += "\\\\";
        else
            out += piece;
        pos += length;
    }
    return out;
}

std::size_t displayWidth(std::string_view utf8) {
    std::size_t columns = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Utf8Step step = decodeUtf8At(utf8, pos);
        columns += step.valid ? static_cast<std::size_t>(utf8proc_charwidth(
                                    static_cast<utf8proc_int32_t>(step.codePoint)))
                              : 1;
        pos += step.length;
    }
    return columns;
}

}  // namespace common::text
