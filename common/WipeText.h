#pragma once
// Secrets in ordinary strings: overwritten before the memory is let go, so a
// password does not linger in freed heap blocks or end up in a later dump.

#include <string>

namespace common {

/// Overwrites text with zeros in a way the compiler may not leave out, then empties it.
void wipeText(std::string& text);

}  // namespace common
