/*
 * Decodes and encodes UTF-8, mapping each ill-formed part to U+FFFD. decodeUtf8At is the single
 * decoding step. decodeUtf8 and isValidUtf8 advance by its length, and since each step takes at
 * least one byte, no walk reads past the text or stalls. appendUtf8 is the single encoder, shared
 * by encodeUtf8 and latin1ToUtf8.
 */
#include "common/text/Utf8.h"

#include <cstddef>
#include <cstdint>

namespace common::text {

namespace {

void appendUtf8(std::string& out, char32_t c) {
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they are written as U+FFFD,
    // three bytes.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // E.g. U+00E9: 0xC0|0x03 and 0x80|0x29 give C3 A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

// Follows the well-formed byte sequences table of Unicode, so the second
// byte's range depends on the first byte.
Utf8Step decodeUtf8At(std::string_view bytes, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[pos + i]); };
    const std::uint8_t lead = at(0);
    if (lead < 0x80) return {lead, 1};

    std::size_t needed = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        // A continuation byte as lead, C0 and C1 (always overlong) and F5–FF are each one
        // ill-formed byte.
        return {kReplacementCharacter, 1, false};
    }

    std::size_t taken = 1;
    for (std::size_t i = 0; i < needed; ++i) {
        // A text that ends inside the sequence: the bytes taken so far form one ill-formed part.
        if (pos + taken >= bytes.size()) return {kReplacementCharacter, taken, false};
        const std::uint8_t next = at(taken);
        const std::uint8_t min = i == 0 ? low : 0x80;
        const std::uint8_t max = i == 0 ? high : 0xBF;
        // The part ends before the offending byte, which the next step decodes on its own; e.g. E2
        // 82 41 gives U+FFFD of length 2, then 'A'.
        if (next < min || next > max) return {kReplacementCharacter, taken, false};
        value = (value << 6) | (next & 0x3F);
        ++taken;
    }
    return {value, taken};
}

std::u32string decodeUtf8(std::string_view bytes) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count bounds the result's size.
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Step step = decodeUtf8At(bytes, pos);
        out.push_back(step.codePoint);
        pos += step.length;
    }
    return out;
}

std::string encodeUtf8(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) appendUtf8(out, c);
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Step step = decodeUtf8At(bytes, pos);
        if (!step.valid) return false;
        pos += step.length;
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    // Valid text is copied unchanged; otherwise it goes through code points, where each ill-formed
    // part becomes one U+FFFD.
    if (isValidUtf8(bytes)) return std::string(bytes);
    return encodeUtf8(decodeUtf8(bytes));
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each byte gives one or two output bytes, so the reserve is only a lower bound.
    for (char c : bytes) appendUtf8(out, static_cast<std::uint8_t>(c));
    return out;
}

std::optional<std::string> utf8ToLatin1(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // Latin-1 characters above 0x7F are exactly the two-byte forms led by C2 or C3; e.g.
            // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. Any other non-ASCII byte yields nullopt.
            out += static_cast<char>(((c & 0x03) << 6) |
                                     (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace common::text
