/*
 * Tests the five-byte decimal field in both directions. Reading must behave like atoi confined to
 * the field: it skips leading whitespace, takes an optional sign, and reads digits until the first
 * non-digit or zero byte. Writing must emit the value's digits, clamped to 0..99999, followed by
 * zero bytes. Each table row carries a name that serves both as its printed form and as its test
 * name, and the write test reads its own output back.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "scanner/protocol/DecimalField.h"

namespace {

using scanner::protocol::kDecimalFieldWidth;
using Field = std::array<std::uint8_t, kDecimalFieldWidth>;

// Copies exactly kDecimalFieldWidth bytes, and copy_n does not check the view's size, so callers
// pass at least five bytes. The sv literals keep embedded zero bytes in the view's length.
Field field(std::string_view five) {
    Field out{};
    std::copy_n(five.begin(), kDecimalFieldWidth, out.begin());
    return out;
}

struct ReadCase {
    const char* name;
    std::string_view bytes;  // exactly five
    int expected;
};

// Makes gtest print only the case name instead of dumping the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class DecimalFieldRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DecimalFieldRead, ReadsLikeAtoiOverTheFieldsFiveBytes) {
    const Field f = field(GetParam().bytes);
    EXPECT_EQ(scanner::protocol::readDecimalField(f), GetParam().expected);
}

using namespace std::string_view_literals;

// SignThenBlank gives 0 because whitespace is skipped only before the sign. In
// ZeroByteBeforeDigits the literal is split so that the escape cannot absorb the following digits.
// The zero byte then ends the number before any digit, giving 0.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalFieldRead,
                         ::testing::Values(ReadCase{"DigitsThenZeros", "80\0\0\0"sv, 80},
                                           ReadCase{"DigitsThenBlank", "8080 "sv, 8080},
                                           ReadCase{"FiveZeroBytes", "\0\0\0\0\0"sv, 0},
                                           ReadCase{"FiveDigitsNoTerminator", "65536"sv, 65536},
                                           ReadCase{"LeadingBlanks", "  443"sv, 443},
                                           ReadCase{"LeadingTabAndNewline", "\t\n 81"sv, 81},
                                           ReadCase{"Minus", "-12\0\0"sv, -12},
                                           ReadCase{"Plus", "+7\0\0\0"sv, 7},
                                           ReadCase{"SignThenBlank", "- 12\0"sv, 0},
                                           ReadCase{"StopsAtLetter", "12a45"sv, 12},
                                           ReadCase{"NoDigits", "http\0"sv, 0},
                                           ReadCase{"OnlyBlanks", "     "sv, 0},
                                           ReadCase{"ZeroByteBeforeDigits",
                                                    "\0"
                                                    "8080"sv,
                                                    0},
                                           ReadCase{"HighBytes", "\xff\xfe\x80\x90\xa0"sv, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecimalFieldRead, NeverLooksPastTheFifthByte) {
    // The field is followed directly by more digits in the datagram.
    const std::array<std::uint8_t, 8> datagram{'1', '2', '3', '4', '5', '6', '7', '8'};
    // The span covers only the first five of eight digits, so the expected value is 12345 and not
    // 12345678.
    EXPECT_EQ(scanner::protocol::readDecimalField(std::span(datagram).first<5>()), 12345);
}

struct WriteCase {
    const char* name;
    int value;
    std::string_view expected;  // five bytes
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class DecimalFieldWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(DecimalFieldWrite, DigitsWithoutSignOrPaddingThenZeros) {
    Field out;
    // With 0xAA in every byte beforehand, the comparison fails unless the writer sets all five
    // bytes, trailing zeros included.
    out.fill(0xAA);  // whatever was there before is overwritten
    scanner::protocol::writeDecimalField(GetParam().value, out);
    EXPECT_EQ(out, field(GetParam().expected));
    // Round trip: the value read back is the written one clamped to [0, 99999]. For example,
    // 123456 becomes "99999" and reads 99999, and -1 becomes "0" and reads 0.
    EXPECT_EQ(scanner::protocol::readDecimalField(out),
              std::min(std::max(GetParam().value, 0), 99999));
}

// PortLimitFillsField uses all five bytes, so no zero byte follows the digits.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalFieldWrite,
                         ::testing::Values(WriteCase{"Zero", 0, "0\0\0\0\0"sv},
                                           WriteCase{"Eighty", 80, "80\0\0\0"sv},
                                           WriteCase{"FourDigits", 8080, "8080\0"sv},
                                           WriteCase{"Largest16Bit", 65535, "65535"sv},
                                           WriteCase{"PortLimitFillsField", 65536, "65536"sv},
                                           WriteCase{"NegativeClampedToZero", -1, "0\0\0\0\0"sv},
                                           WriteCase{"SixDigitsClamped", 123456, "99999"sv}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
