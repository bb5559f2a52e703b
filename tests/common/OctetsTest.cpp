/*
 * Tests the text forms of Ipv4 and Mac values. Output comes as zero-padded or plain dotted
 * addresses and as colon-separated MACs. Dotted parsing is strict; MAC parsing takes colons,
 * dashes or bare hex. leadingDecimal reads like atoi but saturates instead of overflowing. Each
 * table row names itself through PrintTo and the suite's name generator.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/Decimal.h"
#include "common/Octets.h"

namespace {

using common::Ipv4;
using common::Mac;

TEST(OctetsFormat, PaddedFormKeepsThreeDigitsPerOctetSoTextOrderIsNumericOrder) {
    EXPECT_EQ(common::formatPadded(Ipv4{10, 0, 0, 5}), "010.000.000.005");
    EXPECT_EQ(common::formatPadded(Ipv4{255, 255, 255, 255}), "255.255.255.255");
    EXPECT_LT(common::formatPadded(Ipv4{9, 0, 0, 1}), common::formatPadded(Ipv4{10, 0, 0, 1}));
}

TEST(OctetsFormat, DottedAndMacForms) {
    EXPECT_EQ(common::formatDotted(Ipv4{192, 168, 1, 20}), "192.168.1.20");
    EXPECT_EQ(common::formatDotted(Ipv4{0, 0, 0, 0}), "0.0.0.0");
    // Lower-case hex, two digits per octet, keeping the leading zero.
    EXPECT_EQ(common::formatMacColon(Mac{0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff}), "00:1a:2b:c3:d4:ff");
}

struct DottedCase {
    const char* name;
    const char* text;
    std::optional<Ipv4> expected;
};

void PrintTo(const DottedCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseDotted : public ::testing::TestWithParam<DottedCase> {};

TEST_P(ParseDotted, AcceptsOnlyStrictDottedDecimal) {
    EXPECT_EQ(common::parseDotted(GetParam().text), GetParam().expected);
}

// Up to three digits per octet are allowed ("010" is 10, not octal). A fourth digit, a value over
// 255, a wrong number of parts, an empty part, a blank or a sign refuses the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDotted,
    ::testing::Values(DottedCase{"Plain", "192.168.1.20", Ipv4{192, 168, 1, 20}},
                      DottedCase{"LeadingZeros", "010.000.000.005", Ipv4{10, 0, 0, 5}},
                      DottedCase{"Limits", "255.255.255.0", Ipv4{255, 255, 255, 0}},
                      DottedCase{"OctetOver255", "256.1.1.1", std::nullopt},
                      DottedCase{"FourDigits", "0001.1.1.1", std::nullopt},
                      DottedCase{"ThreeParts", "1.2.3", std::nullopt},
                      DottedCase{"FiveParts", "1.2.3.4.5", std::nullopt},
                      DottedCase{"EmptyPart", "1..3.4", std::nullopt},
                      DottedCase{"TrailingDot", "1.2.3.4.", std::nullopt},
                      DottedCase{"Blank", " 1.2.3.4", std::nullopt},
                      DottedCase{"Sign", "+1.2.3.4", std::nullopt},
                      DottedCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct MacCase {
    const char* name;
    const char* text;
    std::optional<Mac> expected;
};

void PrintTo(const MacCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseMac : public ::testing::TestWithParam<MacCase> {};

TEST_P(ParseMac, AcceptsColonDashOrBareHex) {
    EXPECT_EQ(common::parseMac(GetParam().text), GetParam().expected);
}

constexpr Mac kMac{0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff};

// One separator must be used throughout, and '.' is not a separator. The bare form needs exactly
// twelve hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseMac,
    ::testing::Values(MacCase{"Colons", "00:1a:2b:c3:d4:ff", kMac},
                      MacCase{"DashesUpperCase", "00-1A-2B-C3-D4-FF", kMac},
                      MacCase{"Bare", "001a2bc3d4ff", kMac},
                      MacCase{"MixedSeparators", "00:1a-2b:c3:d4:ff", std::nullopt},
                      MacCase{"OtherSeparator", "00.1a.2b.c3.d4.ff", std::nullopt},
                      MacCase{"NotHex", "00:1a:2b:c3:d4:fg", std::nullopt},
                      MacCase{"TooShort", "00:1a:2b:c3:d4", std::nullopt},
                      MacCase{"BareTooLong", "001a2bc3d4ff0", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecimalCase {
    const char* name;
    std::string_view text;
    int expected;
};

void PrintTo(const DecimalCase& c, std::ostream* os) {
    *os << c.name;
}

class LeadingDecimal : public ::testing::TestWithParam<DecimalCase> {};

// The result is a plain int: text without digits reads as 0.
TEST_P(LeadingDecimal, ReadsLikeAtoiWithoutOverflow) {
    EXPECT_EQ(common::leadingDecimal(GetParam().text), GetParam().expected);
}

// It skips leading blanks, takes one sign and stops at the first non-digit. Past the int range it
// clamps to INT_MAX or INT_MIN. The last row is '5', a zero byte and '9' in a three-byte view; the
// zero byte ends the number, giving 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingDecimal,
    ::testing::Values(DecimalCase{"Digits", "42", 42}, DecimalCase{"StopsAtNonDigit", "12ab3", 12},
                      DecimalCase{"NoDigits", "abc", 0}, DecimalCase{"Empty", "", 0},
                      DecimalCase{"LeadingBlanks", " \t 7", 7}, DecimalCase{"Negative", "-15", -15},
                      DecimalCase{"Plus", "+15", 15}, DecimalCase{"SignOnly", "-", 0},
                      DecimalCase{"SaturatesHigh", "99999999999999999999", INT_MAX},
                      DecimalCase{"SaturatesLow", "-99999999999999999999", INT_MIN},
                      DecimalCase{"IntMin", "-2147483648", INT_MIN},
                      DecimalCase{"EmbeddedZeroEndsText",
                                  std::string_view("5\0"
                                                   "9",
                                                   3),
                                  5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
