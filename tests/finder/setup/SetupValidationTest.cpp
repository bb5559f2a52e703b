/*
 * Tests validate(), which checks a filled-in SetupForm against a codeset and returns the first
 * failing message, the parsed ports and whether the gateway box should go back to its opening
 * value. The table edits one passing form per case and pins parts of the check order: HTTP port
 * before RTSP port, ports before name, name before location, location before gateway. Once the
 * port checks pass, the ports are reported even when a later check fails. It also tests
 * Codeset::encode, which converts or refuses but never substitutes, and the mapping from result
 * codes to texts.
 */
#include <gtest/gtest.h>

#include "finder/setup/SetupTexts.h"
#include "finder/setup/SetupValidation.h"

namespace finder::setup {
namespace {

// Passes every check; credentials and DNS are left at their defaults.
SetupForm goodForm() {
    SetupForm form;
    form.deviceName = "Lobby";
    form.deviceLocation = "Floor 1";
    form.httpPort = "80";
    form.rtspPort = "554";
    form.ip = {192, 168, 1, 20};
    form.mask = {255, 255, 255, 0};
    form.gateway = {192, 168, 1, 1};
    return form;
}

// Credentials are encoded and counted in this codeset; the name and location limits below do not
// depend on it.
const Codeset kLatin1("ISO-8859-1");

struct Case {
    const char* name;
    void (*edit)(SetupForm&);
    std::optional<std::string> message;
    std::optional<std::pair<int, int>> ports;  ///< what the port fields are rewritten to
    // Expected true only when the gateway check is the one that fails.
    bool resetGateway;
};

class ValidationTest : public ::testing::TestWithParam<Case> {};

TEST_P(ValidationTest, FirstFailingTestSpeaks) {
    SetupForm form = goodForm();
    GetParam().edit(form);
    const ValidationResult result = validate(form, kLatin1);
    // All three parts of the result are compared for every case.
    EXPECT_EQ(result.message, GetParam().message);
    EXPECT_EQ(result.ports, GetParam().ports);
    EXPECT_EQ(result.resetGateway, GetParam().resetGateway);
}

using P = std::pair<int, int>;
const std::string k24(24, 'n');
// A name or location of 24 characters passes and one of 25 is refused.
const std::string k25(25, 'n');

INSTANTIATE_TEST_SUITE_P(
    Fields, ValidationTest,
    ::testing::Values(
        Case{"AllGood", [](SetupForm&) {}, std::nullopt, P{80, 554}, false},
        Case{"HttpZero", [](SetupForm& f) { f.httpPort = "0"; }, texts::kInvalidHttpPort,
             std::nullopt, false},
        Case{"HttpMinusOne", [](SetupForm& f) { f.httpPort = "-1"; }, texts::kInvalidHttpPort,
             std::nullopt, false},
        Case{"Http65536", [](SetupForm& f) { f.httpPort = "65536"; }, texts::kInvalidHttpPort,
             std::nullopt, false},
        Case{"HttpLetters", [](SetupForm& f) { f.httpPort = "abc"; }, texts::kInvalidHttpPort,
             std::nullopt, false},
        Case{"HttpEmpty", [](SetupForm& f) { f.httpPort = ""; }, texts::kInvalidHttpPort,
             std::nullopt, false},
        Case{"HttpHugeDoesNotWrap", [](SetupForm& f) { f.httpPort = "4294967377"; },
             texts::kInvalidHttpPort, std::nullopt, false},
        Case{"Http70000BeforeBadRtsp",
             [](SetupForm& f) {
                 f.httpPort = "70000";
                 f.rtspPort = "0";
             },
             texts::kInvalidHttpPort, std::nullopt, false},
        Case{"HttpBoundsPass",
             [](SetupForm& f) {
                 // Both ends of the range 1 to 65535 pass.
                 f.httpPort = "65535";
                 f.rtspPort = "1";
             },
             std::nullopt, P{65535, 1}, false},
        Case{"RtspZero", [](SetupForm& f) { f.rtspPort = "0"; }, texts::kInvalidRtspPort,
             std::nullopt, false},
        Case{"RtspMinusOne", [](SetupForm& f) { f.rtspPort = "-1"; }, texts::kInvalidRtspPort,
             std::nullopt, false},
        Case{"Rtsp65536", [](SetupForm& f) { f.rtspPort = "65536"; }, texts::kInvalidRtspPort,
             std::nullopt, false},
        Case{"RtspLetters", [](SetupForm& f) { f.rtspPort = "abc"; }, texts::kInvalidRtspPort,
             std::nullopt, false},
        Case{"EqualPorts",
             [](SetupForm& f) {
                 f.httpPort = "554";
                 f.rtspPort = "554";
             },
             texts::kDuplicatePorts, std::nullopt, false},
        Case{"EqualAfterAtoi",
             [](SetupForm& f) {
                 f.httpPort = " 554x";
                 f.rtspPort = "0554";
             },
             texts::kDuplicatePorts, std::nullopt, false},
        // The ports are rewritten once their tests pass, even when the name fails next.
        Case{"AtoiPortsThenEmptyName",
             [](SetupForm& f) {
                 f.httpPort = " 8080x";
                 f.rtspPort = "00554";
                 f.deviceName = "";
             },
             texts::kNameEmpty, P{8080, 554}, false},
        Case{"PlusSignedPort", [](SetupForm& f) { f.httpPort = "+81"; }, std::nullopt,
             P{81, 554}, false},
        Case{"Name24", [](SetupForm& f) { f.deviceName = k24; }, std::nullopt, P{80, 554},
             false},
        Case{"Name25", [](SetupForm& f) { f.deviceName = k25; }, texts::kNameTooLong, P{80, 554},
             false},
        Case{"NameOneBlank", [](SetupForm& f) { f.deviceName = " "; }, std::nullopt, P{80, 554},
             false},
        // 12 characters beyond U+FFFF are 24 UTF-16 units (and 48 UTF-8 bytes).
        Case{"NameSurrogatesCountTwice",
             [](SetupForm& f) {
                 f.deviceName.clear();
                 // Thirteen of these sequences make 26 UTF-16 units, two past the limit.
                 for (int i = 0; i < 13; ++i) f.deviceName += "\xF0\x9F\x93\xB7";
             },
             texts::kNameTooLong, P{80, 554}, false},
        // 16 Chinese characters: within 24 characters but 48 bytes of UTF-8.
        Case{"NameTooManyBytes",
             [](SetupForm& f) {
                 f.deviceName.clear();
                 // 16 × 3 = 48 bytes is refused here, while 15 × 3 = 45 passes in the next case.
                 for (int i = 0; i < 16; ++i) f.deviceName += "\xE5\xA4\xA7";
             },
             texts::kNameTooManyBytes, P{80, 554}, false},
        Case{"Name15ChineseFits",
             [](SetupForm& f) {
                 f.deviceName.clear();
                 for (int i = 0; i < 15; ++i) f.deviceName += "\xE5\xA4\xA7";
             },
             std::nullopt, P{80, 554}, false},
        Case{"LocationEmpty", [](SetupForm& f) { f.deviceLocation = ""; }, texts::kLocationEmpty,
             P{80, 554}, false},
        Case{"Location25", [](SetupForm& f) { f.deviceLocation = k25; }, texts::kLocationTooLong,
             P{80, 554}, false},
        Case{"LocationTooManyBytes",
             [](SetupForm& f) {
                 f.deviceLocation.clear();
                 // 24 two-byte sequences are within the length limit but make 48 bytes; they fail
                 // although Latin-1 would need only 24 bytes, so the location is counted in UTF-8.
                 for (int i = 0; i < 24; ++i) f.deviceLocation += "\xC3\xA9";
             },
             texts::kLocationTooManyBytes, P{80, 554}, false},
        Case{"NameBeforeLocation",
             [](SetupForm& f) {
                 f.deviceName = "";
                 f.deviceLocation = "";
             },
             texts::kNameEmpty, P{80, 554}, false},
        Case{"GatewayZero", [](SetupForm& f) { f.gateway = {}; }, texts::kGatewayZero, P{80, 554},
             true},
        Case{"LocationBeforeGateway",
             [](SetupForm& f) {
                 f.deviceLocation = "";
                 // The location fails first, so resetGateway stays false even though the gateway
                 // is zero.
                 f.gateway = {};
             },
             texts::kLocationEmpty, P{80, 554}, false},
        Case{"ZeroAddressAndAnyMaskPass",
             [](SetupForm& f) {
                 f.ip = {};
                 f.mask = {1, 2, 3, 4};
                 f.gateway = {192, 168, 1, 1};
                 // The IP address, mask and DNS are not checked, so zero or arbitrary values pass.
                 f.dns1 = {};
             },
             std::nullopt, P{80, 554}, false},
        Case{"AddressEqualToGatewayPasses", [](SetupForm& f) { f.ip = f.gateway; }, std::nullopt,
             P{80, 554}, false},
        Case{"UserNameNotInCharset", [](SetupForm& f) { f.userName = "\xE5\xA4\xA7"; },
             texts::userNameNotEncodable("ISO-8859-1"), P{80, 554}, false},
        Case{"PasswordNotInCharset", [](SetupForm& f) { f.password = "\xE5\xA4\xA7"; },
             texts::passwordNotEncodable("ISO-8859-1"), P{80, 554}, false},
        Case{"UserName47Fits", [](SetupForm& f) { f.userName = std::string(47, 'u'); },
             std::nullopt, P{80, 554}, false},
        Case{"UserName48", [](SetupForm& f) { f.userName = std::string(48, 'u'); },
             texts::kUserNameTooManyBytes, P{80, 554}, false},
        // é is one byte in Latin-1: 47 of them fit although they are 94 bytes of UTF-8.
        Case{"PasswordCountedInCharset",
             [](SetupForm& f) {
                 f.password.clear();
                 for (int i = 0; i < 47; ++i) f.password += "\xC3\xA9";
             },
             std::nullopt, P{80, 554}, false},
        Case{"Password48", [](SetupForm& f) { f.password = std::string(48, 'p'); },
             texts::kPasswordTooManyBytes, P{80, 554}, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Even when the password cannot be encoded, the message must not quote it.
TEST(ValidationTest, PasswordMessagesNeverHoldThePassword) {
    SetupForm form = goodForm();
    form.password = "s3cr\xE5\xA4\xA7t";
    const auto result = validate(form, kLatin1);
    ASSERT_TRUE(result.message);
    EXPECT_EQ(result.message->find("s3cr"), std::string::npos);
}

TEST(CodesetTest, EncodesOrRefusesNeverSubstitutes) {
    EXPECT_EQ(Codeset("ISO-8859-1").encode("caf\xC3\xA9"), std::string("caf\xE9"));
    EXPECT_EQ(Codeset("UTF-8").encode("\xE5\xA4\xA7"), std::string("\xE5\xA4\xA7"));
    EXPECT_EQ(Codeset("ANSI_X3.4-1968").encode("caf\xC3\xA9"), std::nullopt);
    // Input that is not valid UTF-8 is refused instead of being repaired.
    EXPECT_EQ(Codeset("ISO-8859-1").encode("\xC3"), std::nullopt);  // cut-off UTF-8
    EXPECT_EQ(Codeset("no-such-charset").encode("a"), std::nullopt);
    // Empty input encodes to an empty string, not to nullopt.
    EXPECT_EQ(Codeset("ISO-8859-1").encode(""), std::string());
}

// Only these four codes have a text; every other code gives nullopt.
TEST(ResultMessageTest, FourKnownCodesAndSilenceForOthers) {
    EXPECT_EQ(texts::resultMessage(0), "Success, device restarted.");
    EXPECT_EQ(texts::resultMessage(4104), "Fail.");
    EXPECT_EQ(texts::resultMessage(4105), "No permission.");
    EXPECT_EQ(texts::resultMessage(4106), "No response.");
    EXPECT_EQ(texts::resultMessage(4107), std::nullopt);
    EXPECT_EQ(texts::resultMessage(1), std::nullopt);
}

}  // namespace
}  // namespace finder::setup
