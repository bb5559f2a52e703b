// One CSV cell: what a spreadsheet would split, or run as a formula, reaches it
// as plain text.

#include <gtest/gtest.h>

#include <string>

#include "common/text/CsvField.h"

namespace common::text {
namespace {

// A cell case: text is the raw value, and cell is the exact field csvField must write.
struct CsvCase {
    const char* name;
    std::string text;
    std::string cell;
};

void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class Cell : public ::testing::TestWithParam<CsvCase> {};

TEST_P(Cell, IsReadBackAsTheTextItself) {
    EXPECT_EQ(csvField(GetParam().text), GetParam().cell);
}

// Text with a comma, quote or line break is wrapped in quotes, with inner quotes doubled. Text
// starting with =, +, -, @, tab or carriage return gets a leading apostrophe; where quoting is
// needed too, the apostrophe goes inside the quotes. A leading carriage return forces quotes, but
// a leading tab does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cell,
    ::testing::Values(CsvCase{"Plain", "Garage 1", "Garage 1"}, CsvCase{"Empty", "", ""},
                      CsvCase{"CommaIsQuoted", "a,b", "\"a,b\""},
                      CsvCase{"QuotesAreDoubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
                      CsvCase{"LineBreakIsQuoted", "a\nb", "\"a\nb\""},
                      CsvCase{"FormulaSignInsideStays", "a=b-c+d@e", "a=b-c+d@e"},
                      CsvCase{"Hyperlink", "=HYPERLINK(\"http://x.test\",\"open\")",
                              "\"'=HYPERLINK(\"\"http://x.test\"\",\"\"open\"\")\""},
                      CsvCase{"PlusCommand", "+cmd|'/C calc'!A0", "'+cmd|'/C calc'!A0"},
                      CsvCase{"MinusSum", "-2+3", "'-2+3"},
                      CsvCase{"AtFunction", "@SUM(A1)", "'@SUM(A1)"},
                      CsvCase{"LeadingTab", "\t=1", "'\t=1"},
                      CsvCase{"LeadingCarriageReturn", "\r=1", "\"'\r=1\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace common::text
