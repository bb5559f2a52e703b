// The device record byte for byte: a labelled golden record decodes to its
// fields and encodes back to the same bytes, text fields are read without
// leaving the field, and text that does not fit is refused, never cut.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "searchlib/include/DeviceRecordCodec.h"

namespace {

using kovra::RecordBytes;
using kovra::TextFit;

// clang-format off
constexpr RecordBytes kGolden{
    //   0 mac: 00-1A-2B-3C-4D-5E
    0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E,
    //   6 ip: 192.168.1.5
    0xC0, 0xA8, 0x01, 0x05,
    //  10 subnetMask: 255.255.255.0
    0xFF, 0xFF, 0xFF, 0x00,
    //  14 gateway: 192.168.1.1
    0xC0, 0xA8, 0x01, 0x01,
    //  18 dns1: 8.8.8.8
    0x08, 0x08, 0x08, 0x08,
    //  22 dns2: 1.1.1.1
    0x01, 0x01, 0x01, 0x01,
    //  26 httpPort: 80, little-endian
    0x50, 0x00, 0x00, 0x00,
    //  30 rtspPort: -2, little-endian
    0xFE, 0xFF, 0xFF, 0xFF,
    //  34 deviceName: "Caf\u00e9 cam" in UTF-8, then zeros
    'C', 'a', 'f', 0xC3, 0xA9, ' ', 'c', 'a', 'm', 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    //  82 deviceLocation: "Hall", terminator, bytes left from before
    'H', 'a', 'l', 'l', 0x00, 'j', 'u', 'n', 'k', 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 130 firmwareVersion: "2.0a"
    '2', '.', '0', 'a', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,
    // 146 model: "IPC-100"
    'I', 'P', 'C', '-', '1', '0', '0', 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,
    // 162 userName: "admin"
    'a', 'd', 'm', 'i', 'n', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 210 password: "secret"
    's', 'e', 'c', 'r', 'e', 't', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// clang-format on

TEST(DeviceRecordCodec, GoldenRecordDecodesToItsFieldsAndEncodesBackByteForByte) {
    const auto fields = kovra::decodeRecord(kGolden);
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->mac, (common::Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_EQ(fields->ip, (common::Ipv4{192, 168, 1, 5}));
    EXPECT_EQ(fields->subnetMask, (common::Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(fields->gateway, (common::Ipv4{192, 168, 1, 1}));
    EXPECT_EQ(fields->dns1, (common::Ipv4{8, 8, 8, 8}));
    EXPECT_EQ(fields->dns2, (common::Ipv4{1, 1, 1, 1}));
    EXPECT_EQ(fields->httpPort, 80);
    EXPECT_EQ(fields->rtspPort, -2);
    EXPECT_EQ(kovra::fieldText(fields->deviceName), "Caf\xC3\xA9 cam");
    EXPECT_EQ(kovra::fieldText(fields->deviceLocation), "Hall");
    EXPECT_EQ(kovra::fieldText(fields->firmwareVersion), "2.0a");
    EXPECT_EQ(kovra::fieldText(fields->model), "IPC-100");
    EXPECT_EQ(kovra::fieldText(fields->userName), "admin");
    EXPECT_EQ(kovra::fieldText(fields->password), "secret");

    // The bytes after a terminator are kept too, so a record goes back as it came.
    EXPECT_EQ(kovra::encodeRecord(*fields), kGolden);
}

TEST(DeviceRecordCodec, CStructSharesTheLayout) {
    DeviceRecord c;
    std::memcpy(&c, kGolden.data(), sizeof c);
    EXPECT_EQ(std::string(c.model), "IPC-100");
    EXPECT_EQ(c.ip[0], 192);
    EXPECT_EQ(c.mac[5], 0x5E);
    const auto fields = kovra::fromC(c);
    EXPECT_EQ(fields.rtspPort, -2);
    const DeviceRecord back = kovra::toC(fields);
    EXPECT_EQ(std::memcmp(&back, kGolden.data(), sizeof back), 0);
}

TEST(DeviceRecordCodec, OnlyExactly258BytesDecode) {
    const std::vector<std::uint8_t> bytes(kGolden.begin(), kGolden.end());
    EXPECT_FALSE(kovra::decodeRecord(std::span(bytes).first(257)).has_value());
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(kovra::decodeRecord(longer).has_value());
    EXPECT_FALSE(kovra::decodeRecord({}).has_value());
}

TEST(DeviceRecordText, UnterminatedFieldReadsItsWholeWidthAndNoFurther) {
    RecordBytes bytes = kGolden;
    std::memset(bytes.data() + kovra::record::kFirmwareVersion, 'F', 16);
    const auto fields = kovra::decodeRecord(bytes);
    ASSERT_TRUE(fields.has_value());
    // The model's bytes follow the firmware field; they must not join its text.
    EXPECT_EQ(kovra::fieldText(fields->firmwareVersion), std::string(16, 'F'));
    EXPECT_EQ(kovra::encodeRecord(*fields), bytes);
}

struct WriteCase {
    const char* name;
    std::string text;
    std::size_t width;
    TextFit fit;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceRecordTextWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(DeviceRecordTextWriting, StoresTextThatFitsAndRefusesTheRestUntouched) {
    const WriteCase& c = GetParam();
    std::vector<std::uint8_t> field(c.width + 2, 0xAA);  // a guard byte either side
    const std::span<std::uint8_t> inner = std::span(field).subspan(1, c.width);
    const std::vector<std::uint8_t> before = field;

    EXPECT_EQ(kovra::checkText(c.text, c.width), c.fit);
    EXPECT_EQ(kovra::writeText(inner, c.text), c.fit);
    EXPECT_EQ(field.front(), 0xAA);
    EXPECT_EQ(field.back(), 0xAA);
    if (c.fit == TextFit::Fits) {
        EXPECT_EQ(kovra::fieldText(inner), c.text);
        for (std::size_t i = c.text.size(); i < c.width; ++i) EXPECT_EQ(inner[i], 0) << i;
    } else {
        EXPECT_EQ(field, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceRecordTextWriting,
    ::testing::Values(
        WriteCase{"Empty", "", 48, TextFit::Fits},
        WriteCase{"Ascii", "Front door", 48, TextFit::Fits},
        WriteCase{"FortySevenBytesFill", std::string(47, 'n'), 48, TextFit::Fits},
        WriteCase{"FortyEightBytesNoRoomForTerminator", std::string(48, 'n'), 48, TextFit::TooLong},
        // 16 three-byte characters are 48 bytes: too long though only 16 typed.
        WriteCase{"SixteenThreeByteCharacters",
                  [] {
                      std::string s;
                      for (int i = 0; i < 16; ++i) s += "\xE5\xA4\xA7";
                      return s;
                  }(),
                  48, TextFit::TooLong},
        WriteCase{"FifteenBytesInShortField", std::string(15, 'v'), 16, TextFit::Fits},
        WriteCase{"SixteenBytesInShortField", std::string(16, 'v'), 16, TextFit::TooLong},
        WriteCase{"ZeroInside", std::string("ab\0cd", 5), 48, TextFit::HoldsZero}),
    [](const auto& info) { return std::string(info.param.name); });

// What a finder shows of a long text: the field less its terminator, and never
// half a character (a cut sequence would show as a replacement glyph).
TEST(DeviceRecordText, FittedTextKeepsRoomForTheTerminatorAndWholeCharacters) {
    EXPECT_EQ(kovra::fittedText("abc", 4), "abc");
    EXPECT_EQ(kovra::fittedText("abcd", 4), "abc");
    // "Tromsø": the two bytes of 'ø' sit at 5 and 6; a width of 7 keeps 6
    // bytes, which would split it.
    EXPECT_EQ(kovra::fittedText("Troms\xC3\xB8", 7), "Troms");
    EXPECT_EQ(kovra::fittedText("Troms\xC3\xB8", 8), "Troms\xC3\xB8");
    EXPECT_EQ(kovra::fittedText("\xE2\x82\xAC", 3), "");
}

}  // namespace
