#pragma once
// UTF-8 from outside the program (a device's name, a library's record) taken
// apart safely: every byte sequence decodes, nothing reads past the text, and
// what is not valid UTF-8 becomes U+FFFD, one per maximal ill-formed part (the
// practice browsers and Qt follow), so that bad bytes are visible without
// swallowing the good characters around them. Overlong forms, surrogates and
// values above U+10FFFF count as ill-formed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace common::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

/// One step over UTF-8: the code point at a position (U+FFFD for an
/// ill-formed part), how many bytes it took, and whether it was well formed.
struct Utf8Step {
    char32_t codePoint;
    std::size_t length;
    bool valid = true;
};
/// The step at pos, which must be below bytes.size().
Utf8Step decodeUtf8At(std::string_view bytes, std::size_t pos);

/// Code points of the text; ill-formed parts as U+FFFD.
std::u32string decodeUtf8(std::string_view bytes);
/// UTF-8 of code points; surrogates and values above U+10FFFF as U+FFFD.
std::string encodeUtf8(std::u32string_view codePoints);
/// The text itself when it is valid UTF-8, else with U+FFFD in place of each ill-formed part.
std::string repairUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);
/// Each byte as the code point of the same value (ISO 8859-1), in UTF-8.
std::string latin1ToUtf8(std::string_view bytes);
/// The reverse, for typed text (8-bit device names): nullopt when the text is
/// not valid UTF-8 or holds characters that Latin-1 cannot carry.
std::optional<std::string> utf8ToLatin1(std::string_view text);

}  // namespace common::text
