#pragma once
// Text as the command line prints it. Device names are 8-bit text (Latin-1)
// whose bytes a device controls: they are escaped before they reach a
// terminal or a CSV file, and converted to UTF-8 (common/text does the
// conversion itself).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scanner::app {

/// Control characters (C0, DEL and the C1 range of 8-bit text) become "\xNN",
/// and a backslash becomes "\\", so that the result is unambiguous and cannot
/// move a terminal's cursor or break a line.
std::string escapeControls(const std::string& latin1);
/// A device name ready to print: escaped, then UTF-8.
std::string displayName(const std::string& latin1);

/// Columns a UTF-8 text takes on a terminal: one per character. (8-bit names
/// hold no wide or combining characters, and control characters are escaped
/// before they get here.)
std::size_t displayWidth(const std::string& utf8);
/// text followed by blanks up to width columns, and at least one blank.
std::string padColumn(const std::string& utf8, std::size_t width);

/// "a", "a and b", "a, b and c"; with last "or": "a, b or c".
std::string joinWords(const std::vector<std::string>& words, std::string_view last = "and");

}  // namespace scanner::app
