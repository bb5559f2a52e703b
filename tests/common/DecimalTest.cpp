// The whole-text reading of a decimal number (what an input field holds);
// the atoi-like reading is checked in OctetsTest's LeadingDecimal table.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Decimal.h"

namespace {

// expected is nullopt for a text that must be refused.
struct WholeCase {
    const char* name;
    std::string_view text;
    std::optional<int> expected;
};

// Makes gtest name a failing row instead of dumping its bytes.
void PrintTo(const WholeCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeDecimal : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeDecimal, TakesOneIntegerAndNothingElse) {
    // wholeDecimal accepts blanks around the number and one sign. An empty or blank text, a lone
    // sign, any other character, or a value outside int gives nullopt.
    EXPECT_EQ(common::wholeDecimal(GetParam().text), GetParam().expected);
}

// "-2147483648" passes as INT_MIN while "2147483648" is refused, so the negative side reaches one
// further than the positive.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeDecimal,
    ::testing::Values(WholeCase{"Digits", "8080", 8080}, WholeCase{"LeadingZeros", "010", 10},
                      WholeCase{"BlanksAround", " \t80 ", 80}, WholeCase{"Negative", "-1", -1},
                      WholeCase{"Plus", "+7", 7}, WholeCase{"Empty", "", std::nullopt},
                      WholeCase{"BlanksOnly", "  ", std::nullopt},
                      WholeCase{"SignOnly", "-", std::nullopt},
                      WholeCase{"TrailingLetter", "80a", std::nullopt},
                      WholeCase{"InnerBlank", "8 0", std::nullopt},
                      WholeCase{"IntMax", "2147483647", INT_MAX},
                      WholeCase{"IntMin", "-2147483648", INT_MIN},
                      WholeCase{"BeyondIntMax", "2147483648", std::nullopt},
                      WholeCase{"FarBeyondInt", "99999999999999999999", std::nullopt},
                      WholeCase{"FarBelowInt", "-99999999999999999999", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An XML value is read as written: what wholeDecimal forgives an input field
// (blanks, a '+') makes the value malformed here.
TEST(ExactDecimal, TakesDigitsWithAnOptionalMinusAndNothingElse) {
    // exactDecimal is stricter: no blank on either side and no '+'. Leading zeros still pass, so
    // "0080" gives 80.
    const std::vector<std::pair<std::string_view, std::optional<int>>> cases = {
        {"24", 24},
        {"-1", -1},
        {"0080", 80},
        {"", std::nullopt},
        {" 24", std::nullopt},
        {"24 ", std::nullopt},
        {"+7", std::nullopt},
        {"2x", std::nullopt},
        {"2147483647", INT_MAX},
        {"2147483648", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(common::exactDecimal(text), expected) << '"' << text << '"';
}

TEST(ScanDecimal, SaysWhereTheNumberEndsAndHowManyDigitsItHas) {
    // Two blanks, '-' at index 2, then digits at indices 3 to 5. end is 6, where 'x' sits; digits
    // counts the leading zero (3), and magnitude is 42.
    const auto number = common::scanDecimal("  -042x");
    EXPECT_TRUE(number.negative);
    EXPECT_EQ(number.digits, 3u);
    EXPECT_EQ(number.end, 6u);
    EXPECT_EQ(number.magnitude, 42);

    // The '+' is taken as a sign although no digit follows, so end moves past the blank and the
    // sign, to 2.
    const auto none = common::scanDecimal(" +x");
    EXPECT_EQ(none.digits, 0u);
    EXPECT_EQ(none.end, 2u);
    // Twenty nines stop the magnitude at kDecimalCap instead of wrapping.
    EXPECT_EQ(common::scanDecimal("99999999999999999999").magnitude, common::kDecimalCap);
}

}  // namespace
