/*
 * Makes one CSV cell: a text that starts like a formula gets a leading apostrophe, and only a cell
 * holding a comma, quote or line break is quoted, with its quotes doubled.
 */
#include "common/text/CsvField.h"

namespace common::text {

std::string csvField(std::string_view text) {
    std::string cell;
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        cell += '\'';
    cell += text;
    if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace common::text
