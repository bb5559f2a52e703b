#pragma once
// Device names and other 8-bit texts are Latin-1 bytes; terminals, JSON and
// typed arguments are UTF-8. These are the only conversions between the two.
// (The Qt side, bytes to QString and back, is in common/qt/EightBitText.h.)

#include <optional>
#include <string>
#include <string_view>

namespace common::text {

/// Every byte becomes the character of the same number; always succeeds.
std::string latin1ToUtf8(std::string_view text);

/// The reverse, for typed text: nullopt when the text is not valid UTF-8 or
/// holds characters that 8-bit text cannot carry.
std::optional<std::string> utf8ToLatin1(std::string_view text);

}  // namespace common::text
