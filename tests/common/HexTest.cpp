/*
 * hexText writes two digits per byte, lower case unless upper is asked; hexValue maps a digit of
 * either case to 0-15 and anything else to -1.
 */
#include <gtest/gtest.h>

#include <array>

#include "common/Hex.h"

namespace common {
namespace {

TEST(Hex, WritesEachByteAsTwoDigitsInTheCaseAsked) {
    const std::array<std::uint8_t, 5> bytes{0x00, 0x0f, 0xa5, 0x9b, 0xff};
    EXPECT_EQ(hexText(bytes), "000fa59bff");
    EXPECT_EQ(hexText(bytes, HexCase::Upper), "000FA59BFF");
    EXPECT_EQ(hexText({}), "");
}

TEST(Hex, ReadsDigitsOfEitherCaseAndNothingElse) {
    for (unsigned v = 0; v < 16; ++v) {
        EXPECT_EQ(hexValue(hexDigit(v, HexCase::Lower)), static_cast<int>(v));
        EXPECT_EQ(hexValue(hexDigit(v, HexCase::Upper)), static_cast<int>(v));
    }
    // Most of these sit just beside the digit and letter ranges in ASCII.
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'}) EXPECT_EQ(hexValue(c), -1) << c;
}

}  // namespace
}  // namespace common
