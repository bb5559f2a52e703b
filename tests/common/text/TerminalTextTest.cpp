// Device text on its way to a terminal: nothing a device sends may move the
// cursor, end a line or reorder what is shown, and columns count what a
// terminal shows.

#include <gtest/gtest.h>

#include <string>

#include "common/text/TerminalText.h"

namespace common::text {
namespace {

// One escaping case: encoding decides whether bytes are judged one at a time or as UTF-8
// sequences, and letters sets the case of the hex digits written.
struct EscapeCase {
    const char* name;
    std::string text;
    TextEncoding encoding;
    HexCase letters;
    std::string expected;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, LeavesNothingThatActsOnATerminal) {
    EXPECT_EQ(escapeControls(GetParam().text, GetParam().encoding, GetParam().letters),
              GetParam().expected);
}

// Short names keep each case below on a line or two.
constexpr auto kLatin1 = TextEncoding::Latin1;
constexpr auto kUtf8 = TextEncoding::Utf8;
constexpr auto kLower = HexCase::Lower;
constexpr auto kUpper = HexCase::Upper;

// In Latin-1 each byte stands alone: C0 controls, DEL and every byte of the C1 range become \xNN,
// while other high bytes pass through. A backslash is doubled, so text that already holds \x41
// cannot be read as an escape. In UTF-8, a C1 control or a format character (bidi override,
// isolate or mark, zero-width space, byte order mark, line separator) is escaped byte by byte over
// its whole sequence. Combining marks and ill-formed bytes pass unchanged. Literals are split
// where the next letter would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Escaping,
    ::testing::Values(
        EscapeCase{"Latin1PlainText", "Cam\xe9ra 7", kLatin1, kLower, "Cam\xe9ra 7"},
        EscapeCase{"Latin1C0AndDel", "a\nb\x1b[2J\x7f", kLatin1, kLower, "a\\x0ab\\x1b[2J\\x7f"},
        EscapeCase{"Latin1C1", "x\x9b\x80\x9fy", kLatin1, kLower, "x\\x9b\\x80\\x9fy"},
        EscapeCase{"Latin1UpperCaseWhenAsked", "\x1b", kLatin1, kUpper, "\\x1B"},
        EscapeCase{"Backslash", "a\\x41", kLatin1, kLower, "a\\\\x41"},
        EscapeCase{"Utf8PlainText", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", kUtf8, kUpper,
                   "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        EscapeCase{"Utf8C0AndDel", "\r\t\x7f", kUtf8, kUpper, "\\x0D\\x09\\x7F"},
        EscapeCase{"Utf8C1IsEscapedWhole",
                   "a\xc2\x9b"
                   "b",
                   kUtf8, kUpper, "a\\xC2\\x9Bb"},
        EscapeCase{"BidiOverride",
                   "abc\xe2\x80\xae"
                   "fdp.exe",
                   kUtf8, kUpper, "abc\\xE2\\x80\\xAEfdp.exe"},
        EscapeCase{"BidiIsolateAndMark", "\xe2\x81\xa7x\xe2\x80\x8f", kUtf8, kUpper,
                   "\\xE2\\x81\\xA7x\\xE2\\x80\\x8F"},
        EscapeCase{"ZeroWidthSpaceAndByteOrderMark",
                   "a\xe2\x80\x8b"
                   "b\xef\xbb\xbf",
                   kUtf8, kUpper, "a\\xE2\\x80\\x8Bb\\xEF\\xBB\\xBF"},
        EscapeCase{"LineSeparator",
                   "a\xe2\x80\xa8"
                   "b",
                   kUtf8, kLower, "a\\xe2\\x80\\xa8b"},
        EscapeCase{"CombiningMarkStays", "e\xcc\x81", kUtf8, kUpper, "e\xcc\x81"},
        EscapeCase{"IllFormedBytesPassThrough", "a\xff\xc2", kUtf8, kUpper, "a\xff\xc2"},
        EscapeCase{"Empty", "", kUtf8, kUpper, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct WidthCase {
    const char* name;
    std::string utf8;
    std::size_t columns;
};

void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.name;
}

class Width : public ::testing::TestWithParam<WidthCase> {};

TEST_P(Width, CountsWhatATerminalShows) {
    EXPECT_EQ(displayWidth(GetParam().utf8), GetParam().columns);
}

// Widths count columns: one per ASCII or Latin-1 letter and per ill-formed byte, two per CJK,
// Hangul or fullwidth character, and none for a combining mark or zero-width space. In CjkIsWide,
// two wide characters, a space and a digit give 2+2+1+1 = 6.
INSTANTIATE_TEST_SUITE_P(Cases, Width,
                         ::testing::Values(WidthCase{"Ascii", "Garage 1", 8},
                                           WidthCase{"Latin1Letters", "Caf\xc3\xa9", 4},
                                           WidthCase{"CjkIsWide", "\xe6\x97\xa5\xe6\x9c\xac 1", 6},
                                           WidthCase{"HangulIsWide", "\xea\xb0\x80", 2},
                                           WidthCase{"FullwidthForms", "\xef\xbc\xa1", 2},
                                           WidthCase{"CombiningMarkTakesNone", "e\xcc\x81", 1},
                                           WidthCase{"ZeroWidthSpaceTakesNone",
                                                     "a\xe2\x80\x8b"
                                                     "b",
                                                     2},
                                           WidthCase{"IllFormedByteTakesOne", "a\xff", 2},
                                           WidthCase{"Empty", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace common::text
