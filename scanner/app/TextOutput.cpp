#include "scanner/app/TextOutput.h"

#include "common/text/Utf8.h"

namespace scanner::app {

std::string escapeControls(const std::string& latin1) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : latin1) {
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

std::string displayName(const std::string& latin1) {
    return common::text::latin1ToUtf8(escapeControls(latin1));
}

std::size_t displayWidth(const std::string& utf8) {
    std::size_t width = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++width;  // continuation bytes add no column
    return width;
}

std::string padColumn(const std::string& utf8, std::size_t width) {
    const std::size_t used = displayWidth(utf8);
    return utf8 + std::string(used < width ? width - used : 1, ' ');
}

std::string joinWords(const std::vector<std::string>& words, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            if (i + 1 == words.size()) {
                out += ' ';
                out += last;
                out += ' ';
            } else {
                out += ", ";
            }
        }
        out += words[i];
    }
    return out;
}

}  // namespace scanner::app
