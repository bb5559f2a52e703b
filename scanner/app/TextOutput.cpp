/*
 * Formats text for the command line. Device names are escaped and then converted to UTF-8, cells
 * are padded by terminal columns, and word lists are joined into prose.
 */
#include "scanner/app/TextOutput.h"

#include "common/text/TerminalText.h"
#include "common/text/Utf8.h"

namespace scanner::app {

std::string displayName(const std::string& latin1) {
    return common::text::latin1ToUtf8(common::text::escapeControls(
        latin1, common::text::TextEncoding::Latin1, common::HexCase::Lower));
}

std::string padColumn(const std::string& utf8, std::size_t width) {
    const std::size_t used = common::text::displayWidth(utf8);
    // Example: a width of 12 and a name 5 columns wide give 7 blanks. A name 12 or more columns
    // wide gets a single blank, so columns never touch.
    return utf8 + std::string(used < width ? width - used : 1, ' ');
}

std::string joinWords(const std::vector<std::string>& words, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            // For {"a","b","c"}, i = 1 adds ", " and i = 2, the last, adds " and ". An empty list
            // gives "".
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
