// Decoding text from outside the program: every form of one to four bytes
// comes back as written, and ill-formed bytes turn into U+FFFD without eating
// the good characters that follow them.

#include <gtest/gtest.h>

#include <string>

#include "common/text/Utf8.h"

namespace {

using common::text::decodeUtf8;
using common::text::encodeUtf8;
using common::text::isValidUtf8;
using common::text::latin1ToUtf8;
using common::text::repairUtf8;

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string codePoints;
    bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

// Beyond decoding, repairUtf8 must give valid UTF-8 with the same code points. So each replacement
// that decodeUtf8 reports becomes one encoded U+FFFD in the repaired text.
TEST_P(Utf8Decoding, GivesTheCodePointsAndKnowsWhetherItWasValid) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(decodeUtf8(c.bytes), c.codePoints);
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    // Repairing gives valid text that decodes to the same code points.
    const std::string repaired = repairUtf8(c.bytes);
    EXPECT_TRUE(isValidUtf8(repaired));
    EXPECT_EQ(decodeUtf8(repaired), c.codePoints);
    // Only valid input can come back byte for byte; ill-formed bytes are lost once they are
    // replaced.
    if (c.valid) {
        EXPECT_EQ(repaired, c.bytes);
        EXPECT_EQ(encodeUtf8(c.codePoints), c.bytes);
    }
}

// An input that already holds U+FFFD is still valid. A sequence cut short becomes one replacement,
// and the ASCII byte after it survives. Overlong, surrogate and above-Unicode forms give one
// replacement per byte, as do a Latin-1 byte and a lone continuation.
INSTANTIATE_TEST_SUITE_P(
    Forms, Utf8Decoding,
    ::testing::Values(Utf8Case{"Ascii", "Cam 1", U"Cam 1", true},
                      Utf8Case{"TwoBytes", "Caf\xC3\xA9", U"Caf\u00E9", true},
                      Utf8Case{"ThreeBytes", "\xE5\xA4\xA7\xE9\x96\x80", U"\u5927\u9580", true},
                      Utf8Case{"FourBytes", "\xF0\x9F\x93\xB7", U"\U0001F4F7", true},
                      Utf8Case{"GenuineReplacementCharacter", "\xEF\xBF\xBD", U"\uFFFD", true},
                      Utf8Case{"LoneContinuation", "a\x80z", U"a\uFFFDz", false},
                      Utf8Case{"Latin1Byte", "Caf\xE9!", U"Caf\uFFFD!", false},
                      Utf8Case{"CutAtEnd", "ab\xE5\xA4", U"ab\uFFFD", false},
                      Utf8Case{"CutFourByteBeforeAscii", "\xF0\x9F\x93z", U"\uFFFDz", false},
                      Utf8Case{"Overlong", "\xC0\xAF", U"\uFFFD\uFFFD", false},
                      Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},
                      Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD",
                               false},
                      Utf8Case{"FfByte", "\xFF", U"\uFFFD", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Encoding checks each code point. The surrogate 0xD800 and 0x110000, past the last code point,
// each become the three-byte replacement, while the letter between them is kept.
TEST(Utf8Encoding, SurrogatesAndValuesAboveUnicodeBecomeReplacements) {
    EXPECT_EQ(encodeUtf8(std::u32string{0xD800, U'a', 0x110000}),
              "\xEF\xBF\xBD"
              "a\xEF\xBF\xBD");
}

// The ASCII bytes stay one byte each, and each of the two high bytes becomes a two-byte sequence.
TEST(Latin1, EveryByteBecomesTheCodePointOfItsValue) {
    EXPECT_EQ(latin1ToUtf8("2.0\xE9\xFF"), "2.0\xC3\xA9\xC3\xBF");
}

}  // namespace
