/*
 * Tests the encoding and hashing helpers: passwordDigest against a known answer and for its
 * dependence on each input, base64Decode and base64Encode over a table of valid and malformed
 * texts, fixed answers for md5Hex and sha1, and the behaviour of randomBytes and
 * constantTimeEqual. Valid base64 rows are also checked to encode back to the same text.
 */
#include <gtest/gtest.h>

#include "onvif/Security.h"

namespace onvif {
namespace {

// Turns text into raw bytes so byte-vector results can be compared with readable literals.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(PasswordDigest, KnownAnswer) {
    // The decoded nonce is checked against its plain digits before it feeds the digest, so a
    // decoding fault is not mistaken for a digest fault.
    const auto nonce = base64Decode("NDczOTcxNjIzNw==");
    ASSERT_TRUE(nonce);
    EXPECT_EQ(*nonce, bytesOf("4739716237"));
    EXPECT_EQ(passwordDigest(*nonce, "2014-12-24T16:29:56.117Z", "9999"),
              "GBojZCRixHjpO9rnY+SxhdxZ5bc=");
}

// Changing a single character of the time, the password or the nonce must change the digest, so
// none of the three is ignored.
TEST(PasswordDigest, DependsOnEveryPart) {
    const auto nonce = bytesOf("4739716237");
    const std::string good = passwordDigest(nonce, "2014-12-24T16:29:56.117Z", "9999");
    EXPECT_NE(passwordDigest(nonce, "2014-12-24T16:29:56.118Z", "9999"), good);
    EXPECT_NE(passwordDigest(nonce, "2014-12-24T16:29:56.117Z", "9998"), good);
    EXPECT_NE(passwordDigest(bytesOf("4739716238"), "2014-12-24T16:29:56.117Z", "9999"), good);
}

struct Base64Case {
    const char* name;
    std::string_view text;
    std::optional<std::string_view> decoded;
};

class Base64Decode : public testing::TestWithParam<Base64Case> {};

// Valid cases also re-encode the decoded text and expect the original, so every valid row must be
// written in padded form.
TEST_P(Base64Decode, DecodesOrRefuses) {
    const auto& c = GetParam();
    const auto out = base64Decode(c.text);
    if (!c.decoded) {
        EXPECT_FALSE(out);
        return;
    }
    ASSERT_TRUE(out);
    EXPECT_EQ(std::string(out->begin(), out->end()), *c.decoded);
    EXPECT_EQ(base64Encode(*c.decoded), std::string(c.text));
}

// A length that is not a multiple of four, a character outside the alphabet, padding before the
// end, three pad signs or data after a pad are refused; the binary case holds a zero byte, hence
// its view is built with an explicit length.
INSTANTIATE_TEST_SUITE_P(
    Table, Base64Decode,
    testing::Values(Base64Case{"empty", "", ""}, Base64Case{"one_byte", "Zg==", "f"},
                    Base64Case{"two_bytes", "Zm8=", "fo"}, Base64Case{"three_bytes", "Zm9v", "foo"},
                    Base64Case{"binary", "AP8=", std::string_view("\0\xff", 2)},
                    Base64Case{"bad_length", "Zm9", std::nullopt},
                    Base64Case{"bad_character", "Zm9*", std::nullopt},
                    Base64Case{"padding_inside", "Zg==Zg==", std::nullopt},
                    Base64Case{"three_pads", "Z===", std::nullopt},
                    Base64Case{"data_after_pad", "Zm=v", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Spaces and line breaks anywhere, even inside the text between groups of four, are skipped rather
// than refused.
TEST(Base64, SkipsWhiteSpace) {
    const auto out = base64Decode(" Zm9v\r\nYmFy ");
    ASSERT_TRUE(out);
    EXPECT_EQ(std::string(out->begin(), out->end()), "foobar");
}

TEST(Hashes, KnownAnswers) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(base64Encode(std::span<const std::uint8_t>(sha1(bytesOf("abc")))),
              "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
}

// Two 16-byte draws matching is so unlikely that equality here points at a generator that repeats.
TEST(Hashes, RandomBytesDiffer) {
    const auto a = randomBytes(16);
    const auto b = randomBytes(16);
    ASSERT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
}

// Different lengths must compare unequal, not only different contents.
TEST(Hashes, ConstantTimeEqual) {
    EXPECT_TRUE(constantTimeEqual("abc", "abc"));
    EXPECT_FALSE(constantTimeEqual("abc", "abd"));
    EXPECT_FALSE(constantTimeEqual("abc", "abcd"));
}

}  // namespace
}  // namespace onvif
