#pragma once
// Text from a device on its way to a terminal or a CSV file. A device chooses
// its own name, so nothing in it may move the cursor, start a new row, or
// reorder or hide what a reader sees; and columns line up by what a terminal
// shows, not by bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/Hex.h"

namespace common::text {

enum class TextEncoding { Latin1, Utf8 };

/// Each control character (C0, DEL, C1) becomes "\xNN", one escape per byte
/// of its encoding, and a backslash becomes "\\", so that the result is
/// unambiguous. In UTF-8 the bidi and other invisible format characters
/// (U+202E, U+200B, U+FEFF, ...) and the line and paragraph separators are
/// escaped the same way. Ill-formed UTF-8 passes through unchanged; the
/// result keeps the encoding of the text. The hex digits' case is the
/// caller's: each tool keeps the one its users already see.
std::string escapeControls(std::string_view text, TextEncoding encoding, HexCase letters);

/// Columns a UTF-8 text takes on a terminal: East Asian wide characters
/// take two, combining and zero-width characters none, ill-formed bytes one.
std::size_t displayWidth(std::string_view utf8);

}  // namespace common::text
