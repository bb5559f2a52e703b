#pragma once
// Text as the command line prints it. Device names are 8-bit text (Latin-1)
// whose bytes a device controls: they are escaped before they reach a
// terminal or a CSV file, and converted to UTF-8 (common/text does both).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scanner::app {

/// A device name ready to print: control characters (C0, DEL and the C1
/// range of 8-bit text) as "\xNN" in lower-case hex, a backslash as "\\",
/// then UTF-8.
std::string displayName(const std::string& latin1);

/// text followed by blanks up to width columns (as a terminal shows them),
/// and at least one blank.
std::string padColumn(const std::string& utf8, std::size_t width);

/// "a", "a and b", "a, b and c"; with last "or": "a, b or c".
std::string joinWords(const std::vector<std::string>& words, std::string_view last = "and");

}  // namespace scanner::app
