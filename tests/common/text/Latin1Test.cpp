/*
 * Tests the Latin-1 and UTF-8 conversions. Each round-trip case must convert to the given UTF-8
 * and back to the same bytes, and each refused case must make utf8ToLatin1 return an empty
 * optional.
 */
#include <gtest/gtest.h>

#include "common/text/Utf8.h"

namespace {

using common::text::latin1ToUtf8;
using common::text::utf8ToLatin1;

struct Case {
    const char* name;
    std::string latin1;
    std::string utf8;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Latin1RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(Latin1RoundTrip, ConvertsBothWays) {
    EXPECT_EQ(latin1ToUtf8(GetParam().latin1), GetParam().utf8);
    EXPECT_EQ(utf8ToLatin1(GetParam().utf8), GetParam().latin1);
}

// The cases take the lowest and the highest byte above ASCII, each of which becomes two bytes.
// Literals are split where a hex escape is followed by a hex-digit letter, since an escape takes
// every hex digit after it. The embedded zero uses the length constructor, because a plain literal
// would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Texts, Latin1RoundTrip,
                         ::testing::Values(Case{"Empty", "", ""}, Case{"Ascii", "cam-1", "cam-1"},
                                           Case{"FirstTwoByteCharacter", "\x80", "\xc2\x80"},
                                           Case{"Umlaut",
                                                "K\xfc"
                                                "che",
                                                "K\xc3\xbc"
                                                "che"},
                                           Case{"LastLatin1Character", "\xff", "\xc3\xbf"},
                                           Case{"EmbeddedZero", std::string("a\0b", 3),
                                                std::string("a\0b", 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    std::string utf8;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Refused : public ::testing::TestWithParam<Refused> {};

TEST_P(Utf8Refused, GivesNothing) {
    EXPECT_EQ(utf8ToLatin1(GetParam().utf8), std::nullopt);
}

// Refused inputs: a character above the Latin-1 range, a three-byte character, a lone continuation
// byte, and a sequence cut off either at the end or by an ASCII byte.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Refused,
                         ::testing::Values(Refused{"OutsideLatin1", "\xce\xa9"},
                                           Refused{"LoneContinuation", "\x80"},
                                           Refused{"CutSequence", "ab\xc3"},
                                           Refused{"LeadWithoutContinuation", "\xc3z"},
                                           Refused{"ThreeByteCharacter", "\xe2\x82\xac"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
