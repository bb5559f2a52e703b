// What each column shows for what a library may put in a record.

#include <gtest/gtest.h>

#include "finder/model/ColumnTexts.h"
#include "tests/support/kovra/RecordBuilder.h"

namespace {

using finder::model::RowTexts;
using test_support::RecordBuilder;

// Each case builds a record with RecordBuilder and lists the five texts rowTexts must give, in the
// order name, location, IP, MAC and firmware. The cases cover addresses without leading zeros,
// UTF-8 kept as written, invalid bytes shown as replacement characters, and fields filled to their
// width with no terminator. Firmware is upper-cased, and its bytes that are not valid UTF-8 are
// read one letter each. PrintTo and the name generator give every case a readable name in test
// output.
struct TextCase {
    const char* name;
    RecordBuilder record;
    RowTexts shown;
};

// Lets gtest print a failing parameter by its case name instead of dumping the record bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class ColumnTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ColumnTexts, ShowTheRecord) {
    EXPECT_EQ(finder::model::rowTexts(GetParam().record.fields()), GetParam().shown);
}

// Fixes IP and MAC, so most cases vary only the text fields.
RecordBuilder plain() {
    return RecordBuilder().ip({192, 168, 1, 5}).mac({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
}

const char* const kIp = "192.168.1.5";
// The shown MAC uses upper-case hex pairs joined by dashes, and every byte keeps two digits, so
// 0x0A shows as 0A.
const char* const kMac = "00-1A-2B-3C-4D-5E";

// The unterminated cases fill a field completely, with 48 bytes of name or 16 of firmware. The
// text stops at that width, so the model written after the firmware never shows. Each invalid
// firmware byte becomes one two-byte character, while an invalid name byte becomes a replacement
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnTexts,
    ::testing::Values(
        TextCase{"Plain",
                 plain().name("Front").location("Hall").firmware("2.0a"),
                 {"Front", "Hall", kIp, kMac, "2.0A"}},
        TextCase{"AddressesWithoutLeadingZeros",
                 RecordBuilder().ip({10, 0, 0, 9}).mac({0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x0A}),
                 {"", "", "10.0.0.9", "AB-CD-EF-01-02-0A", ""}},
        TextCase{"TwoAndThreeByteUtf8AsWritten",
                 plain().name("Caf\xC3\xA9").location("\xE5\xA4\xA7\xE9\x96\x80"),
                 {"Caf\xC3\xA9", "\xE5\xA4\xA7\xE9\x96\x80", kIp, kMac, ""}},
        TextCase{"FourByteUtf8AsWritten",
                 plain().name("\xF0\x9F\x93\xB7"),
                 {"\xF0\x9F\x93\xB7", "", kIp, kMac, ""}},
        TextCase{"InvalidUtf8ShowsReplacementCharacters",
                 plain().name("Caf\xE9").location("\xE5\xA4"),
                 {"Caf\xEF\xBF\xBD", "\xEF\xBF\xBD", kIp, kMac, ""}},
        TextCase{"UnterminatedNameShowsItsWholeWidthOnly",
                 plain().name(std::string(48, 'n')).location("L"),
                 {std::string(48, 'n'), "L", kIp, kMac, ""}},
        // A multi-byte character cut by the field's end shows as one replacement.
        TextCase{"UnterminatedNameCutInsideACharacter",
                 plain().name(std::string(47, 'n') + "\xC3\xA9"),
                 {std::string(47, 'n') + "\xEF\xBF\xBD", "", kIp, kMac, ""}},
        TextCase{"FirmwareLatin1BytesShowOneLetterEach",
                 plain().firmware("v1.\xE9\xB5"),
                 {"", "", kIp, kMac, "V1.\xC3\x89\xC2\xB5"}},
        TextCase{"FirmwareValidUtf8KeptAndUpperCased",
                 plain().firmware("b\xC3\xA9ta"),
                 {"", "", kIp, kMac, "B\xC3\x89TA"}},
        TextCase{"FirmwareUnterminated",
                 plain().firmware(std::string(16, 'f')).model("M"),
                 {"", "", kIp, kMac, std::string(16, 'F')}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
