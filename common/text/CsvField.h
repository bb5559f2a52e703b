#pragma once
// One CSV cell as spreadsheet programs read it, for every CSV the programs
// write.

#include <string>
#include <string_view>

namespace common::text {

/// The text as one cell: quoted when it holds a comma, a quote or a line
/// break, with its quotes doubled. A text that a spreadsheet would run as a
/// formula (one that starts with '=', '+', '-', '@', a tab or a CR) gets a
/// leading ' first, which spreadsheets take as "show as text": a device
/// chooses its own name, and "=HYPERLINK(...)" must stay a name.
std::string csvField(std::string_view text);

}  // namespace common::text
