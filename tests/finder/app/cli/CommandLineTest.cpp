#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "finder/app/cli/CommandLine.h"
#include "finder/setup/SetupTexts.h"
#include "tests/finder/support/FakeSearchLibrary.h"

namespace finder::app::cli {
namespace {

using finder::testing::FakeSearchLibrary;
using finder::testing::sampleRecord;

class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest() {
        library.postTo = &dispatcher;
        library.records = {sampleRecord("Cam B", "M2", 12), sampleRecord("Cam A", "M1", 11)};
        std::ofstream(passwordPath) << "s3cret-pw\nsecond line\n";
    }
    ~CommandLineTest() override { std::remove(passwordPath.c_str()); }

    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "kovra");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        CliEnvironment env{library,
                           dispatcher,
                           out,
                           err,
                           in,
                           setup::Codeset("ISO-8859-1"),
                           std::chrono::milliseconds(100)};
        return runCommandLine(static_cast<int>(argv.size()), argv.data(), env);
    }

    FakeSearchLibrary library;
    common::ManualDispatcher dispatcher;
    std::ostringstream out, err;
    std::istringstream in;
    // One file per process: ctest runs the cases side by side.
    std::string passwordPath =
        ::testing::TempDir() + "kovra_cli_password_" + std::to_string(::getpid());
};

TEST_F(CommandLineTest, SearchPrintsTheListInModelOrder) {
    EXPECT_EQ(run({"search"}), kDone);
    EXPECT_EQ(library.calls, (std::vector<std::string>{"duration 8000", "search"}));
    EXPECT_EQ(out.str(),
              "Device Name  Device Location  IP Address    MAC Address        F/W Version\n"
              "Cam A        Hall             192.168.1.11  00-1A-2B-3C-4D-0B  V1.2A\n"
              "Cam B        Hall             192.168.1.12  00-1A-2B-3C-4D-0C  V1.2A\n"
              "2 devices\n");
}

TEST_F(CommandLineTest, TableColumnsStayAlignedWithWideCharacters) {
    library.records = {sampleRecord("\xE5\xA4\xA7\xE9\x96\x80", "M1", 11),
                       sampleRecord("Gate", "M2", 12)};
    EXPECT_EQ(run({"search"}), kDone);
    EXPECT_EQ(
        out.str(),
        "Device Name  Device Location  IP Address    MAC Address        F/W Version\n"
        "\xE5\xA4\xA7\xE9\x96\x80         Hall             192.168.1.11  00-1A-2B-3C-4D-0B  V1.2A\n"
        "Gate         Hall             192.168.1.12  00-1A-2B-3C-4D-0C  V1.2A\n"
        "2 devices\n");
}

TEST_F(CommandLineTest, SearchJsonKeysInContractOrder) {
    library.records = {sampleRecord("Caf\xC3\xA9", "M1", 11)};
    library.records[0].dns2 = {};
    EXPECT_EQ(run({"search", "--json", "--duration", "3000"}), kDone);
    EXPECT_EQ(library.calls, (std::vector<std::string>{"duration 3000", "search"}));
    EXPECT_EQ(out.str(), R"([
  {
    "name": "Café",
    "location": "Hall",
    "ip": "192.168.1.11",
    "mac": "00:1a:2b:3c:4d:0b",
    "mask": "255.255.255.0",
    "gateway": "192.168.1.1",
    "dns": [
      "8.8.8.8",
      "0.0.0.0"
    ],
    "http_port": 80,
    "rtsp_port": 554,
    "firmware": "v1.2a",
    "model": "M1"
  }
]
)");
}

TEST_F(CommandLineTest, SearchCsvSameColumnsWithHostileTextEscaped) {
    library.records = {sampleRecord("a,\"b\"\x1b[2J", "M1", 11)};
    EXPECT_EQ(run({"search", "--csv"}), kDone);
    EXPECT_EQ(out.str(),
              "name,location,ip,mac,mask,gateway,dns,http_port,rtsp_port,firmware,model\r\n"
              "\"a,\"\"b\"\"\\x1B[2J\",Hall,192.168.1.11,00:1a:2b:3c:4d:0b,255.255.255.0,"
              "192.168.1.1,8.8.8.8 8.8.4.4,80,554,v1.2a,M1\r\n");
}

TEST_F(CommandLineTest, SearchTableEscapesC1ControlsButKeepsOtherText) {
    // U+009B is CSI to a terminal that obeys C1 controls; U+00E9 is text.
    library.records = {
        sampleRecord("caf\xC3\xA9\xC2\x9B"
                     "2J",
                     "M1", 11)};
    EXPECT_EQ(run({"search"}), kDone);
    EXPECT_NE(out.str().find("caf\xC3\xA9\\xC2\\x9B2J"), std::string::npos) << out.str();
}

TEST_F(CommandLineTest, BidiAndFormatCharactersAreEscapedInTableAndCsv) {
    // U+202E would show "abc" + "exe.pdf" reversed; U+200B hides inside a name.
    library.records = {
        sampleRecord("abc\xE2\x80\xAE"
                     "fdp.exe\xE2\x80\x8B",
                     "M1", 11)};
    const std::string escaped = "abc\\xE2\\x80\\xAEfdp.exe\\xE2\\x80\\x8B";
    EXPECT_EQ(run({"search"}), kDone);
    EXPECT_NE(out.str().find("\n" + escaped + "  Hall"), std::string::npos) << out.str();
    out.str("");
    EXPECT_EQ(run({"search", "--csv"}), kDone);
    EXPECT_NE(out.str().find("\r\n" + escaped + ",Hall,"), std::string::npos) << out.str();
}

TEST_F(CommandLineTest, TableColumnsStayAlignedWithCombiningCharacters) {
    // "Cafe" + U+0301 shows as four columns.
    library.records = {sampleRecord("Cafe\xCC\x81", "M1", 11)};
    EXPECT_EQ(run({"search"}), kDone);
    EXPECT_EQ(out.str(),
              "Device Name  Device Location  IP Address    MAC Address        F/W Version\n"
              "Cafe\xCC\x81         Hall             192.168.1.11  00-1A-2B-3C-4D-0B  V1.2A\n"
              "1 device\n");
}

TEST_F(CommandLineTest, SearchCsvCellsNeverStartAFormula) {
    library.records = {sampleRecord("=HYPERLINK(\"x.co\")", "@SUM(A1)", 11)};
    EXPECT_EQ(run({"search", "--csv"}), kDone);
    EXPECT_NE(out.str().find("\r\n\"'=HYPERLINK(\"\"x.co\"\")\",Hall,"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find(",'@SUM(A1)\r\n"), std::string::npos) << out.str();
}

TEST_F(CommandLineTest, HelpPagesUsePlainWordsAsBrevikDoes) {
    EXPECT_EQ(run({"search", "--help"}), kDone);
    const std::string search = out.str();
    out.str("");
    EXPECT_EQ(run({"setup", "--help"}), kDone);
    const std::string setup = out.str();
    EXPECT_NE(search.find("not with"), std::string::npos) << search;
    EXPECT_NE(setup.find("(required)"), std::string::npos) << setup;
    for (const std::string& page : {search, setup})
        for (const char* tag : {"Excludes", "REQUIRED"})
            EXPECT_EQ(page.find(tag), std::string::npos) << tag << "\n" << page;
}

TEST_F(CommandLineTest, EmptySearchStillSucceeds) {
    library.records.clear();
    EXPECT_EQ(run({"search", "--json"}), kDone);
    EXPECT_EQ(out.str(), "[]\n");
}

TEST_F(CommandLineTest, SearchThatDoesNotStartSaysTheDialogsMessage) {
    library.searchStarts = false;
    EXPECT_EQ(run({"search"}), kRefused);
    EXPECT_EQ(err.str(), "Socket initial error, please close previous version tool and restart.\n");
    EXPECT_EQ(out.str(), "");
}

TEST_F(CommandLineTest, SearchThatNeverCompletesGivesUp) {
    library.postTo = nullptr;  // the completion never comes
    EXPECT_EQ(run({"search", "--duration", "1"}), kRefused);
    EXPECT_NE(err.str().find("did not finish"), std::string::npos);
}

TEST_F(CommandLineTest, SearchCredentialsComeTogetherAndStayUnprinted) {
    EXPECT_EQ(run({"search", "--user", "admin", "--password-file", passwordPath}), kDone);
    EXPECT_EQ(library.calls.front(), "credentials admin");
    EXPECT_EQ(library.lastPassword, "s3cret-pw");
    EXPECT_EQ(run({"search", "--user", "admin"}), kUsage);
    EXPECT_EQ(run({"search", "--password-file", passwordPath}), kUsage);
    EXPECT_EQ((out.str() + err.str()).find("s3cret"), std::string::npos);
}

TEST_F(CommandLineTest, LibraryWithoutCredentialsStillSearches) {
    library.takesCredentials = false;
    EXPECT_EQ(run({"search", "--user", "admin", "--password-file", passwordPath}), kDone);
    EXPECT_NE(err.str().find("takes no credentials"), std::string::npos);
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};
class CommandLineUsageTest : public CommandLineTest,
                             public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CommandLineUsageTest, BadUsageIsExitTwoAndNothingIsSent) {
    std::vector<std::string> args = GetParam().args;
    for (auto& a : args)
        if (a == "PW") a = passwordPath;
    EXPECT_EQ(run(args), kUsage);
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}}, UsageCase{"UnknownCommand", {"scan"}},
        UsageCase{"JsonAndCsv", {"search", "--json", "--csv"}},
        UsageCase{"ZeroDuration", {"search", "--duration", "0"}},
        UsageCase{"SetupWithoutMac", {"setup", "--user", "a", "--password-file", "PW"}},
        UsageCase{"SetupBadMac", {"setup", "00:1a:2b", "--user", "a", "--password-file", "PW"}},
        UsageCase{"SetupWithoutUser", {"setup", "001a2b3c4d0b", "--password-file", "PW"}},
        UsageCase{"SetupWithoutPassword", {"setup", "001a2b3c4d0b", "--user", "a"}},
        UsageCase{"PasswordAsArgument",
                  {"setup", "001a2b3c4d0b", "--user", "a", "--password", "x"}},
        UsageCase{"MissingPasswordFile",
                  {"setup", "001a2b3c4d0b", "--user", "a", "--password-file", "/nonexistent/pw"}},
        UsageCase{"BadAddress",
                  {"setup", "001a2b3c4d0b", "--user", "a", "--password-file", "PW", "--ip",
                   "10.0.0.256"}},
        UsageCase{
            "NameNotUtf8",
            {"setup", "001a2b3c4d0b", "--user", "a", "--password-file", "PW", "--name", "\xff"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLineTest, SetupFindsTheDeviceByAnyMacSpellingAndSendsTheMergedRecord) {
    for (const char* mac :
         {"00:1a:2b:3c:4d:0b", "00-1A-2B-3C-4D-0B", "001A2B3C4D0B", "001a2b3c4d0b"}) {
        library.calls.clear();
        library.setupRecords.clear();
        out.str("");
        EXPECT_EQ(run({"setup", mac, "--user", "admin", "--password-file", passwordPath, "--name",
                       "Gate \xE5\xA4\xA7", "--http-port", " 8080x", "--ip", "10.0.0.9"}),
                  kDone)
            << mac;
        EXPECT_EQ(out.str(), "Success, device restarted.\n");
        EXPECT_EQ(library.calls, (std::vector<std::string>{"credentials admin", "duration 8000",
                                                           "search", "duration 20000", "setup"}));
        ASSERT_EQ(library.setupRecords.size(), 1u);
        const auto& sent = library.setupRecords[0];
        EXPECT_EQ(kovra::fieldText(sent.deviceName), "Gate \xE5\xA4\xA7");
        EXPECT_EQ(kovra::fieldText(sent.deviceLocation), "Hall");  // kept
        EXPECT_EQ(sent.httpPort, 8080);
        EXPECT_EQ(sent.rtspPort, 554);
        EXPECT_EQ(sent.ip, (common::Ipv4{10, 0, 0, 9}));
        EXPECT_EQ(sent.gateway, (common::Ipv4{192, 168, 1, 1}));
        EXPECT_EQ(kovra::fieldText(sent.userName), "admin");
        EXPECT_EQ(kovra::fieldText(sent.password), "s3cret-pw");
    }
    EXPECT_EQ(err.str().find("s3cret"), std::string::npos);
}

TEST_F(CommandLineTest, SetupReadsThePasswordFromStandardInput) {
    in.str("from-stdin\r\nmore\n");
    EXPECT_EQ(
        run({"setup", "001a2b3c4d0c", "--user", "u", "--password-file", "-", "--duration", "5000"}),
        kDone);
    EXPECT_EQ(kovra::fieldText(library.setupRecords.at(0).password), "from-stdin");
    EXPECT_EQ(library.calls.at(3), "duration 5000");
}

TEST_F(CommandLineTest, SetupWithUnknownMacSaysSo) {
    EXPECT_EQ(run({"setup", "AA-BB-CC-DD-EE-FF", "--user", "u", "--password-file", passwordPath}),
              kRefused);
    EXPECT_EQ(out.str(), "No device with MAC aa:bb:cc:dd:ee:ff was found.\n");
    EXPECT_TRUE(library.setupRecords.empty());
}

struct SetupValidationCase {
    const char* name;
    std::vector<std::string> extra;
    std::string message;
};
class SetupValidationCliTest : public CommandLineTest,
                               public ::testing::WithParamInterface<SetupValidationCase> {};

TEST_P(SetupValidationCliTest, DialogsMessageOnStandardOutputAndNothingSent) {
    std::vector<std::string> args{"setup", "001a2b3c4d0b",    "--user",
                                  "u",     "--password-file", passwordPath};
    args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
    EXPECT_EQ(run(args), kRefused);
    EXPECT_EQ(out.str(), GetParam().message + "\n");
    EXPECT_TRUE(library.setupRecords.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SetupValidationCliTest,
    ::testing::Values(
        SetupValidationCase{"HttpLetters", {"--http-port", "abc"}, setup::texts::kInvalidHttpPort},
        SetupValidationCase{"Rtsp65536", {"--rtsp-port", "65536"}, setup::texts::kInvalidRtspPort},
        SetupValidationCase{"EqualPorts", {"--http-port", "554"}, setup::texts::kDuplicatePorts},
        SetupValidationCase{"EmptyName", {"--name", ""}, setup::texts::kNameEmpty},
        SetupValidationCase{
            "LongLocation", {"--location", std::string(25, 'x')}, setup::texts::kLocationTooLong},
        SetupValidationCase{"ZeroGateway", {"--gateway", "0.0.0.0"}, setup::texts::kGatewayZero}),
    [](const auto& info) { return std::string(info.param.name); });

struct CodeCase {
    const char* name;
    std::uint32_t code;
    int exit;
    std::string out;
};
class SetupCodeCliTest : public CommandLineTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(SetupCodeCliTest, PrintsTheMessageForTheCode) {
    library.postedSetupCode = GetParam().code;
    EXPECT_EQ(run({"setup", "001a2b3c4d0b", "--user", "u", "--password-file", passwordPath}),
              GetParam().exit);
    EXPECT_EQ(out.str(), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Codes, SetupCodeCliTest,
                         ::testing::Values(CodeCase{"Success", 0, 0,
                                                    "Success, device restarted.\n"},
                                           CodeCase{"Fail", 4104, 1, "Fail.\n"},
                                           CodeCase{"NoPermission", 4105, 1, "No permission.\n"},
                                           CodeCase{"NoResponse", 4106, 1, "No response.\n"},
                                           CodeCase{"Unknown", 4107, 1, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineDetectionTest, OnlyCommandsLeaveTheDialog) {
    const char* search[] = {"kovra", "search"};
    const char* reg[] = {"kovra", "/RegServer"};
    const char* none[] = {"kovra"};
    EXPECT_TRUE(isCommandLine(2, search));
    EXPECT_FALSE(isCommandLine(2, reg));
    EXPECT_FALSE(isCommandLine(1, none));
}

}  // namespace
}  // namespace finder::app::cli
