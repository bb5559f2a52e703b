/*
 * Runs runCommandLine end to end against a fake search library whose completions are posted to a
 * ManualDispatcher, capturing standard output, standard error and the exit code. Each test sets
 * the fixture's records, interfaces and interrupt counter, then builds an argv with the program
 * name first. It checks the printed table, JSON or CSV, the error text, and the library calls such
 * as credentials, duration, search and setup. The setup tests cover finding a device by MAC,
 * validating only the settings given, merging them into the found record and reporting the write's
 * result. A password file written by the fixture supplies the secret, and several tests check that
 * it never appears in either output stream.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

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
        // Completions are posted to the same dispatcher the command line receives in its
        // environment; a test that sets postTo to nullptr gets no completion at all.
        library.postTo = &dispatcher;
        library.records = {sampleRecord("Cam B", "M2", 12), sampleRecord("Cam A", "M1", 11)};
        // Only the first line should become the password; the second line checks that the rest of
        // the file is ignored.
        std::ofstream(passwordPath) << "s3cret-pw\nsecond line\n";
    }
    ~CommandLineTest() override { std::remove(passwordPath.c_str()); }

    // Prepends the program name as argv[0]; argv holds pointers into args, which lives until the
    // call returns.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "kovra");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        // Each run builds a fresh environment over the same fixture streams, so out and err keep
        // growing across runs unless a test resets them with str(""), as several do.
        CliEnvironment env{library,
                           dispatcher,
                           out,
                           err,
                           in,
                           setup::Codeset("ISO-8859-1"),
                           std::chrono::milliseconds(100)};
        env.interfaces = interfaces;
        env.interrupts = &interrupts;
        return runCommandLine(static_cast<int>(argv.size()), argv.data(), env);
    }

    FakeSearchLibrary library;
    common::ManualDispatcher dispatcher;
    std::ostringstream out, err;
    std::istringstream in;
    std::function<std::vector<common::net::NetworkInterface>()> interfaces;
    // Counts Ctrl-C presses; the interrupt test increments it from another thread, which is why it
    // is atomic.
    std::atomic<int> interrupts{0};
    // One file per process: ctest runs the cases side by side.
    std::string passwordPath =
        ::testing::TempDir() + "kovra_cli_password_" + std::to_string(::getpid());
};

// The records arrive B then A, and the table lists A first, padded to the header widths and
// followed by a count line.
TEST_F(CommandLineTest, SearchPrintsTheListInModelOrder) {
    EXPECT_EQ(run({"search"}), kDone);
    EXPECT_EQ(library.calls, (std::vector<std::string>{"duration 8000", "search"}));
    EXPECT_EQ(out.str(),
              "Device Name  Device Location  IP Address    MAC Address        F/W Version\n"
              "Cam A        Hall             192.168.1.11  00-1A-2B-3C-4D-0B  V1.2A\n"
              "Cam B        Hall             192.168.1.12  00-1A-2B-3C-4D-0C  V1.2A\n"
              "2 devices\n");
}

TEST_F(CommandLineTest, SortPutsTableJsonAndCsvInTheSameOrder) {
    // Library order: .30 "beta" (M1), .9 "Alpha" (M3), .100 "alpha" (M2); the
    // MACs end in the addresses' last octets.
    library.records = {sampleRecord("beta", "M1", 30), sampleRecord("Alpha", "M3", 9),
                       sampleRecord("alpha", "M2", 100)};
    // Each row pairs --sort arguments with the expected order of last octets. The default and
    // model both follow models M1, M2, M3, giving .30, .100, .9. ip and mac sort numerically, so
    // .9 comes before .30 and .100, where a text sort would put .100 first. name puts Alpha and
    // alpha ahead of beta, and arrival keeps library order.
    const struct {
        std::vector<std::string> sort;
        std::vector<std::string> ips;  // last octets, in printed order
    } cases[] = {{{}, {"30", "100", "9"}},
                 {{"--sort", "model"}, {"30", "100", "9"}},
                 {{"--sort", "ip"}, {"9", "30", "100"}},
                 {{"--sort", "name"}, {"9", "100", "30"}},
                 {{"--sort", "mac"}, {"9", "30", "100"}},
                 {{"--sort", "arrival"}, {"30", "9", "100"}}};
    for (const auto& c : cases) {
        // Every order is checked in all three formats; the empty format string means the table.
        for (const char* format : {"", "--json", "--csv"}) {
            std::vector<std::string> args{"search"};
            if (*format) args.emplace_back(format);
            args.insert(args.end(), c.sort.begin(), c.sort.end());
            out.str("");
            ASSERT_EQ(run(args), kDone) << err.str();
            std::vector<std::string> ips;
            const std::string text = out.str();
            for (auto at = text.find("192.168.1."); at != std::string::npos;
                 at = text.find("192.168.1.", at + 1)) {
                const auto end = text.find_first_not_of("0123456789", at + 10);
                const std::string last = text.substr(at + 10, end - at - 10);
                if (last != "1") ips.push_back(last);  // the gateway
            }
            EXPECT_EQ(ips, c.ips) << (c.sort.empty() ? "default" : c.sort[1]) << " " << format;
        }
    }
}

// The first name gets the same nine blanks of padding as "Gate", so padding follows display
// columns rather than bytes.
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

// The comma and quotes in the name force CSV quoting, with each quote doubled. The escape byte is
// written as the text \x1B. Lines end in CRLF, and the two DNS servers share one cell separated by
// a space.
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
    // The é bytes stay as they are, while each byte of U+009B is written as a \xNN escape.
    EXPECT_NE(out.str().find("caf\xC3\xA9\\xC2\\x9B2J"), std::string::npos) << out.str();
}

TEST_F(CommandLineTest, BidiAndFormatCharactersAreEscapedInTableAndCsv) {
    // U+202E would show "abc" + "exe.pdf" reversed; U+200B hides inside a name.
    library.records = {
        sampleRecord("abc\xE2\x80\xAE"
                     "fdp.exe\xE2\x80\x8B",
                     "M1", 11)};
    // Each byte of both characters becomes a \xNN escape, in the table and in CSV alike.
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
    // Nine blanks follow, the same as after a four-letter name, so the combining mark adds no
    // width.
    EXPECT_EQ(out.str(),
              "Device Name  Device Location  IP Address    MAC Address        F/W Version\n"
              "Cafe\xCC\x81         Hall             192.168.1.11  00-1A-2B-3C-4D-0B  V1.2A\n"
              "1 device\n");
}

// A cell starting with = or @ gets a leading apostrophe, placed inside the quotes when the cell is
// quoted; the model cell needs no quotes.
TEST_F(CommandLineTest, SearchCsvCellsNeverStartAFormula) {
    library.records = {sampleRecord("=HYPERLINK(\"x.co\")", "@SUM(A1)", 11)};
    EXPECT_EQ(run({"search", "--csv"}), kDone);
    EXPECT_NE(out.str().find("\r\n\"'=HYPERLINK(\"\"x.co\"\")\",Hall,"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find(",'@SUM(A1)\r\n"), std::string::npos) << out.str();
}

// Both help pages are checked for how exclusions and required options are worded: the plain
// phrases must appear and the tag words must not.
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

// Finding no device still exits with kDone, and JSON prints an empty array.
TEST_F(CommandLineTest, EmptySearchStillSucceeds) {
    library.records.clear();
    EXPECT_EQ(run({"search", "--json"}), kDone);
    EXPECT_EQ(out.str(), "[]\n");
}

// A search that fails to start gives kRefused and the dialog's socket message on standard error,
// with nothing on standard output.
TEST_F(CommandLineTest, SearchThatDoesNotStartSaysTheDialogsMessage) {
    library.searchStarts = false;
    EXPECT_EQ(run({"search"}), kRefused);
    EXPECT_EQ(err.str(), "Socket initial error, please close previous version tool and restart.\n");
    EXPECT_EQ(out.str(), "");
}

// With no completion ever posted, a one-millisecond duration makes the command give up with
// kRefused.
TEST_F(CommandLineTest, SearchThatNeverCompletesGivesUp) {
    library.postTo = nullptr;  // the completion never comes
    EXPECT_EQ(run({"search", "--duration", "1"}), kRefused);
    EXPECT_NE(err.str().find("did not finish"), std::string::npos);
}

// The user and the password file must be given together; either one alone is kUsage. The fake logs
// only the user name, and the secret must not reach either stream across all three runs.
TEST_F(CommandLineTest, SearchCredentialsComeTogetherAndStayUnprinted) {
    EXPECT_EQ(run({"search", "--user", "admin", "--password-file", passwordPath}), kDone);
    EXPECT_EQ(library.calls.front(), "credentials admin");
    EXPECT_EQ(library.lastPassword, "s3cret-pw");
    EXPECT_EQ(run({"search", "--user", "admin"}), kUsage);
    EXPECT_EQ(run({"search", "--password-file", passwordPath}), kUsage);
    EXPECT_EQ((out.str() + err.str()).find("s3cret"), std::string::npos);
}

// Credentials given for a library without the export produce a warning on standard error, and the
// search still succeeds.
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

// "PW" in a row is replaced with the fixture's password file, because that path is only known at
// run time. Every usage error must fail before any library call and print nothing on standard
// output.
TEST_P(CommandLineUsageTest, BadUsageIsExitTwoAndNothingIsSent) {
    std::vector<std::string> args = GetParam().args;
    for (auto& a : args)
        if (a == "PW") a = passwordPath;
    EXPECT_EQ(run(args), kUsage);
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(out.str(), "");
}

// The rows cover conflicting formats, a zero duration, an unknown sort key, a missing or short
// MAC, a missing user or password, a password passed as an argument, a password file that does not
// exist, an octet above 255, and a name that is not UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}}, UsageCase{"UnknownCommand", {"scan"}},
        UsageCase{"JsonAndCsv", {"search", "--json", "--csv"}},
        UsageCase{"ZeroDuration", {"search", "--duration", "0"}},
        UsageCase{"UnknownOrder", {"search", "--sort", "size"}},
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

// Four spellings of one MAC (colons, dashes or none, upper or lower case) all select Cam A. The
// search runs first with duration 8000, then the setup with 20000. The record sent keeps the
// fields not given, such as location, RTSP port and gateway, and carries the login.
TEST_F(CommandLineTest, SetupFindsTheDeviceByAnyMacSpellingAndSendsTheMergedRecord) {
    for (const char* mac :
         {"00:1a:2b:3c:4d:0b", "00-1A-2B-3C-4D-0B", "001A2B3C4D0B", "001a2b3c4d0b"}) {
        library.calls.clear();
        library.setupRecords.clear();
        out.str("");
        EXPECT_EQ(run({"setup", mac, "--user", "admin", "--password-file", passwordPath, "--name",
                       "Gate \xE5\xA4\xA7", "--http-port", "8080", "--ip", "10.0.0.9", "--yes"}),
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

// Only the first line of standard input is used, and its CR LF ending is dropped. calls.at(3) is
// the duration set before the setup write (after credentials, duration and search), so --duration
// reaches that step.
TEST_F(CommandLineTest, SetupReadsThePasswordFromStandardInput) {
    in.str("from-stdin\r\nmore\n");
    EXPECT_EQ(run({"setup", "001a2b3c4d0c", "--user", "u", "--password-file", "-", "--duration",
                   "5000", "--name", "Cam Z"}),
              kDone);
    EXPECT_EQ(kovra::fieldText(library.setupRecords.at(0).password), "from-stdin");
    EXPECT_EQ(library.calls.at(3), "duration 5000");
}

// The unknown MAC is echoed in lower case with colons on standard output, and nothing is sent.
TEST_F(CommandLineTest, SetupWithUnknownMacSaysSo) {
    EXPECT_EQ(run({"setup", "AA-BB-CC-DD-EE-FF", "--user", "u", "--password-file", passwordPath,
                   "--name", "Cam Z"}),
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

// These checks reuse the dialog's texts, print them on standard output and exit with kRefused.
TEST_P(SetupValidationCliTest, DialogsMessageOnStandardOutputAndNothingSent) {
    std::vector<std::string> args{"setup", "001a2b3c4d0b",    "--user",
                                  "u",     "--password-file", passwordPath};
    args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
    EXPECT_EQ(run(args), kRefused);
    EXPECT_EQ(out.str(), GetParam().message + "\n");
    EXPECT_TRUE(library.setupRecords.empty());
}

// Each row breaks one rule: letters in a port, 65536 beyond the port range, an HTTP port equal to
// the record's RTSP port 554, an empty name, a 25-character location, and a zero gateway.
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

// postedSetupCode is the result the fake posts for the write. Only code 0 gives exit 0, and code
// 4107 prints nothing on standard output.
TEST_P(SetupCodeCliTest, PrintsTheMessageForTheCode) {
    library.postedSetupCode = GetParam().code;
    EXPECT_EQ(run({"setup", "001a2b3c4d0b", "--user", "u", "--password-file", passwordPath,
                   "--name", "Cam Z"}),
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

// A record as a library writes it for a camera that shows its settings only
// after a login.
kovra::RecordFields unreadRecord(const std::string& name, std::uint8_t last) {
    auto r = sampleRecord(name, "M0", last);
    // Zeroing the mask, gateway, DNS, RTSP port, firmware and MAC marks those settings as unread,
    // while name, location, IP and HTTP port stay filled.
    r.subnetMask = {};
    r.gateway = {};
    r.dns1 = {};
    r.dns2 = {};
    r.rtspPort = 0;
    r.firmwareVersion.fill(0);
    r.mac = {};
    return r;
}

// JSON shows each unread value as null, including both DNS entries, while HTTP port 80 and the
// model are still printed. Standard error counts the devices with unread settings against the
// total, here 1 of 2.
TEST_F(CommandLineTest, UnknownValuesAreNullEmptyOrADashAndTheCountGoesToStandardError) {
    library.records = {unreadRecord("Garage", 30), sampleRecord("Cam A", "M1", 11)};
    EXPECT_EQ(run({"search", "--json"}), kDone);
    EXPECT_EQ(out.str(), R"([
  {
    "name": "Garage",
    "location": "Hall",
    "ip": "192.168.1.30",
    "mac": null,
    "mask": null,
    "gateway": null,
    "dns": [
      null,
      null
    ],
    "http_port": 80,
    "rtsp_port": null,
    "firmware": null,
    "model": "M0"
  },
  {
    "name": "Cam A",
    "location": "Hall",
    "ip": "192.168.1.11",
    "mac": "00:1a:2b:3c:4d:0b",
    "mask": "255.255.255.0",
    "gateway": "192.168.1.1",
    "dns": [
      "8.8.8.8",
      "8.8.4.4"
    ],
    "http_port": 80,
    "rtsp_port": 554,
    "firmware": "v1.2a",
    "model": "M1"
  }
]
)");
    EXPECT_EQ(err.str(),
              "1 device of 2 did not show its network settings without a login; give --user and "
              "--password-file to read them.\n");

    out.str("");
    err.str("");
    EXPECT_EQ(run({"search", "--csv"}), kDone);
    // CSV leaves the unread cells empty, e.g. four empty cells between the IP and port 80, and two
    // more before the model.
    EXPECT_NE(out.str().find("Garage,Hall,192.168.1.30,,,,,80,,,M0\r\n"), std::string::npos)
        << out.str();

    out.str("");
    err.str("");
    // The table prints a dash for unread values, and with credentials given the note on standard
    // error points at the login instead.
    EXPECT_EQ(run({"search", "--user", "admin", "--password-file", passwordPath}), kDone);
    EXPECT_NE(out.str().find("Garage       Hall             192.168.1.30  -                  -"),
              std::string::npos)
        << out.str();
    // With a login given, the note points at the login instead.
    EXPECT_NE(err.str().find("with this login"), std::string::npos) << err.str();
}

// Loopback and an interface that is down both count as unusable, so the search is refused before
// any library call; once eth0 is up, the same run succeeds.
TEST_F(CommandLineTest, NoUsableInterfaceSaysSoWithoutSearching) {
    common::net::NetworkInterface loopback{"lo", 1, {127, 0, 0, 1}, true, true, false};
    common::net::NetworkInterface down{"eth0", 2, {192, 168, 1, 2}, false, false, true};
    interfaces = [&] { return std::vector{loopback, down}; };
    EXPECT_EQ(run({"search"}), kRefused);
    EXPECT_NE(err.str().find("no usable network interface"), std::string::npos) << err.str();
    EXPECT_TRUE(library.calls.empty());
    EXPECT_EQ(out.str(), "");

    down.up = true;
    err.str("");
    EXPECT_EQ(run({"search"}), kDone);
}

// onFirstCall reads KOVRA_TRACE at the first library call, so the variable must already hold the
// --trace path by then. It is unset before and after the test so that other tests see no trace.
TEST_F(CommandLineTest, TraceIsSetBeforeTheFirstLibraryCall) {
    const std::string trace = ::testing::TempDir() + "kovra_trace_" + std::to_string(::getpid());
    ::unsetenv("KOVRA_TRACE");
    std::string seen;
    library.onFirstCall = [&] {
        const char* value = std::getenv("KOVRA_TRACE");
        seen = value ? value : "";
    };
    EXPECT_EQ(run({"search", "--trace", trace, "--user", "u", "--password-file", passwordPath}),
              kDone);
    EXPECT_EQ(seen, trace);
    ::unsetenv("KOVRA_TRACE");
}

/// `kovra setup` on Cam A (00:1a:2b:3c:4d:0b, 192.168.1.11/24, gateway .1)
/// next to Cam B (.12) with these extra arguments.
struct SetupRefusalCase {
    const char* name;
    std::vector<std::string> extra;
    int exit;
    std::string err;  ///< what standard error starts with
};
class SetupRefusalTest : public CommandLineTest,
                         public ::testing::WithParamInterface<SetupRefusalCase> {};

// Only the start of standard error is compared, so each row gives the beginning of the message.
// Rows expecting exit 2 are the cases where there is nothing to change or no setting was given.
TEST_P(SetupRefusalTest, NamesTheOptionAndTheReasonAndSendsNothing) {
    std::vector<std::string> args{"setup", "001a2b3c4d0b",    "--user",
                                  "u",     "--password-file", passwordPath};
    args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
    EXPECT_EQ(run(args), GetParam().exit);
    EXPECT_EQ(err.str().substr(0, GetParam().err.size()), GetParam().err) << err.str();
    EXPECT_TRUE(library.setupRecords.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SetupRefusalTest,
    ::testing::Values(
        SetupRefusalCase{"Loopback",
                         {"--ip", "127.0.0.5"},
                         1,
                         "--ip: 127.0.0.5 is a loopback address: the device would answer only "
                         "itself, so the device would be lost. Nothing sent."},
        SetupRefusalCase{"ThisNetwork", {"--ip", "0.1.2.3"}, 1, "--ip: 0.1.2.3 is not a host"},
        SetupRefusalCase{"Multicast", {"--ip", "239.1.1.1"}, 1, "--ip: 239.1.1.1 is a multicast"},
        SetupRefusalCase{"ClassE", {"--ip", "240.0.0.1"}, 1, "--ip: 240.0.0.1 is in the reserved"},
        SetupRefusalCase{"NetworkAddress",
                         {"--ip", "192.168.1.0"},
                         1,
                         "--ip: 192.168.1.0 is the network address of its subnet under mask "
                         "255.255.255.0"},
        SetupRefusalCase{"BroadcastUnderNewMask",
                         {"--mask", "255.255.255.128", "--ip", "192.168.1.127"},
                         1,
                         "--ip: 192.168.1.127 is the broadcast address"},
        SetupRefusalCase{"Mask32",
                         {"--mask", "255.255.255.255"},
                         1,
                         "--mask: 255.255.255.255 (/32) leaves no room"},
        SetupRefusalCase{"Mask31",
                         {"--mask", "255.255.255.254"},
                         1,
                         "--mask: 255.255.255.254 (/31) leaves no room"},
        SetupRefusalCase{"MaskNotContiguous",
                         {"--mask", "255.0.255.0"},
                         1,
                         "--mask: 255.0.255.0 is not a subnet mask"},
        SetupRefusalCase{"GatewayIsBroadcast",
                         {"--gateway", "192.168.1.255"},
                         1,
                         "--gateway: 192.168.1.255 is the broadcast address of the device's "
                         "subnet"},
        SetupRefusalCase{"GatewayOffSubnetAsks",
                         {"--gateway", "10.0.0.1"},
                         1,
                         "--gateway: 10.0.0.1 is outside 192.168.1.11/255.255.255.0, so the "
                         "device could not reach it; pass --yes to send anyway."},
        SetupRefusalCase{"NewAddressLeavesTheGatewayBehind",
                         {"--ip", "10.0.0.9"},
                         1,
                         "--gateway: 192.168.1.1 is outside 10.0.0.9/255.255.255.0"},
        SetupRefusalCase{"AnotherDevicesAddress",
                         {"--ip", "192.168.1.12"},
                         1,
                         "--ip: 192.168.1.12 is the address of 00:1a:2b:3c:4d:0c (192.168.1.12 "
                         "\"Cam B\") in this search"},
        SetupRefusalCase{"PortExponent",
                         {"--http-port", "1e3"},
                         1,
                         "--http-port: '1e3' is not a whole decimal number"},
        SetupRefusalCase{
            "PortSuffix", {"--http-port", "8081abc"}, 1, "--http-port: '8081abc' is not"},
        SetupRefusalCase{
            "PortProtocol", {"--rtsp-port", "5540/tcp"}, 1, "--rtsp-port: '5540/tcp' is not"},
        SetupRefusalCase{
            "PortSignAndBlank", {"--http-port", " +8082"}, 1, "--http-port: ' +8082' is not"},
        SetupRefusalCase{"NameWithNewline",
                         {"--name", "Gate\nB"},
                         1,
                         "--name: the text holds a control character"},
        SetupRefusalCase{"LocationWithEscape",
                         {"--location", "\x1b[2J"},
                         1,
                         "--location: the text holds a control character"},
        SetupRefusalCase{"NameWithC1Control",
                         {"--name", "a\xC2\x9B"},
                         1,
                         "--name: the text holds a control character"},
        SetupRefusalCase{
            "NameOfBlanks", {"--name", "   "}, 1, "--name: the text is nothing but blanks"},
        SetupRefusalCase{"NothingChanges",
                         {"--name", "Cam A", "--http-port", "80"},
                         2,
                         "No change: 00:1a:2b:3c:4d:0b (192.168.1.11 \"Cam A\") already has "
                         "these settings; nothing sent."},
        SetupRefusalCase{
            "PortWithLeadingZeroIsTheSamePort", {"--http-port", "080"}, 2, "No change:"},
        SetupRefusalCase{"NothingGiven", {}, 2, "kovra setup: give at least one setting"}),
    [](const auto& info) { return std::string(info.param.name); });

// --yes lets through both an off-subnet gateway and another device's address, and the gateway sent
// is the one given.
TEST_F(CommandLineTest, YesSendsToAGatewayOffTheSubnetAndToAnotherDevicesAddress) {
    EXPECT_EQ(run({"setup", "001a2b3c4d0b", "--user", "u", "--password-file", passwordPath, "--ip",
                   "192.168.1.12", "--gateway", "10.0.0.1", "--yes"}),
              kDone);
    ASSERT_EQ(library.setupRecords.size(), 1u);
    EXPECT_EQ(library.setupRecords[0].gateway, (common::Ipv4{10, 0, 0, 1}));
}

TEST_F(CommandLineTest, OnlyTheGivenFieldsAreCheckedAndEveryOtherGoesBackAsFound) {
    // Unread settings, and a name the dialog would refuse as too long: neither
    // was given, so neither is judged or rewritten.
    auto device = unreadRecord("", 40);
    // unreadRecord clears the MAC, so one is set here for the device to be found by.
    device.mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x40};
    kovra::writeText(device.deviceName, std::string(30, 'n'));
    library.records = {device};
    EXPECT_EQ(run({"setup", "001a2b3c4d40", "--user", "u", "--password-file", passwordPath,
                   "--location", "Yard"}),
              kDone)
        << err.str();
    ASSERT_EQ(library.setupRecords.size(), 1u);
    // The sent record must equal the found one with only location, user and password written, so
    // the unread zeros and the 30-character name go back unchanged.
    auto expected = device;
    kovra::writeText(expected.deviceLocation, "Yard");
    kovra::writeText(expected.userName, "u");
    kovra::writeText(expected.password, "s3cret-pw");
    EXPECT_EQ(library.setupRecords[0], expected);
}

// An address cannot be checked against a subnet whose mask was not read, so --ip alone is refused.
// Adding --mask lets it through, with a note that the gateway could not be checked.
TEST_F(CommandLineTest, AnAddressOnADeviceWhoseMaskWasNotReadNeedsTheMask) {
    auto device = unreadRecord("Garage", 40);
    device.mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x40};
    library.records = {device};
    EXPECT_EQ(run({"setup", "001a2b3c4d40", "--user", "u", "--password-file", passwordPath, "--ip",
                   "192.168.1.41"}),
              kRefused);
    EXPECT_NE(err.str().find("--ip: the device's subnet mask could not be read"), std::string::npos)
        << err.str();
    err.str("");
    EXPECT_EQ(run({"setup", "001a2b3c4d40", "--user", "u", "--password-file", passwordPath, "--ip",
                   "192.168.1.41", "--mask", "255.255.255.0"}),
              kDone)
        << err.str();
    // What could not be checked is said.
    EXPECT_NE(err.str().find("gateway was not read"), std::string::npos) << err.str();
}

// Two records share Cam A's MAC, copied from a sample built at .11. Without --current-ip the setup
// is refused and both devices are listed. --current-ip .12 picks Cam B, whose IP is sent
// unchanged, and an address neither device has finds nothing.
TEST_F(CommandLineTest, ASharedMacIsRefusedNamingTheDevicesAndCurrentIpChooses) {
    auto twin = sampleRecord("Cam B", "M2", 12);
    twin.mac = sampleRecord("", "", 11).mac;
    library.records = {sampleRecord("Cam A", "M1", 11), twin};
    const std::vector<std::string> base{"setup",           "001a2b3c4d0b", "--user", "u",
                                        "--password-file", passwordPath,   "--name", "Gate"};
    EXPECT_EQ(run(base), kRefused);
    EXPECT_EQ(err.str(),
              "Several devices answer with MAC 00:1a:2b:3c:4d:0b: 192.168.1.11 \"Cam A\", "
              "192.168.1.12 \"Cam B\". Give --current-ip ADDRESS to say which one to change; "
              "nothing sent.\n");
    EXPECT_TRUE(library.setupRecords.empty());

    auto chosen = base;
    chosen.insert(chosen.end(), {"--current-ip", "192.168.1.12"});
    EXPECT_EQ(run(chosen), kDone);
    ASSERT_EQ(library.setupRecords.size(), 1u);
    EXPECT_EQ(library.setupRecords[0].ip, (common::Ipv4{192, 168, 1, 12}));

    out.str("");
    auto nowhere = base;
    nowhere.insert(nowhere.end(), {"--current-ip", "192.168.1.99"});
    EXPECT_EQ(run(nowhere), kRefused);
    EXPECT_EQ(out.str(), "No device with MAC 00:1a:2b:3c:4d:0b at 192.168.1.99 was found.\n");
}

// A device whose MAC was not read is not selected by a MAC argument alone, even one written as all
// zeros; --current-ip picks it by its address instead.
TEST_F(CommandLineTest, AnUnknownMacSelectsNothingWithoutCurrentIp) {
    library.records = {unreadRecord("Garage", 30)};
    const std::vector<std::string> base{"setup",           "00:00:00:00:00:00", "--user", "u",
                                        "--password-file", passwordPath,        "--name", "Gate"};
    EXPECT_EQ(run(base), kRefused);
    EXPECT_NE(err.str().find("whose own MAC is unknown"), std::string::npos) << err.str();
    EXPECT_TRUE(library.setupRecords.empty());
    auto chosen = base;
    chosen.insert(chosen.end(), {"--current-ip", "192.168.1.30"});
    EXPECT_EQ(run(chosen), kDone);
}

struct PasswordCase {
    const char* name;
    std::string fileContent;  ///< written to the password file; "<dir>": a directory instead
    std::string stdinText;    ///< for "-"
    bool fromStdin;
    int exit;
};
class PasswordFileTest : public CommandLineTest,
                         public ::testing::WithParamInterface<PasswordCase> {};

// A file with or without a final newline yields the password. An empty file, a directory, or
// standard input that ends at once is a usage error, and no library call happens.
TEST_P(PasswordFileTest, ARegularFileWithAFirstLineOrALineOnStandardInput) {
    const PasswordCase& c = GetParam();
    std::string path = passwordPath;
    // TempDir names a directory, which must be refused as a password file.
    if (c.fileContent == "<dir>")
        path = ::testing::TempDir();
    else
        std::ofstream(passwordPath, std::ios::trunc) << c.fileContent;
    in.str(c.stdinText);
    EXPECT_EQ(run({"setup", "001a2b3c4d0b", "--user", "u", "--password-file",
                   c.fromStdin ? "-" : path, "--name", "Gate"}),
              c.exit)
        << err.str();
    if (c.exit == kUsage) {
        EXPECT_TRUE(library.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PasswordFileTest,
    ::testing::Values(PasswordCase{"FileWithLine", "pw\n", "", false, kDone},
                      PasswordCase{"FileWithoutLineEnd", "pw", "", false, kDone},
                      PasswordCase{"EmptyFile", "", "", false, kUsage},
                      PasswordCase{"Directory", "<dir>", "", false, kUsage},
                      PasswordCase{"StandardInputLine", "", "pw\n", true, kDone},
                      PasswordCase{"StandardInputEnded", "", "", true, kUsage}),
    [](const auto& info) { return std::string(info.param.name); });

struct InterruptCase {
    const char* name;
    int presses;
    int exit;
    std::string out;
    // What standard error must end with.
    std::string errEnd;
};
class SetupInterruptTest : public CommandLineTest,
                           public ::testing::WithParamInterface<InterruptCase> {};

// The fake holds back the setup result. A helper thread waits until the write has begun, presses
// Ctrl-C the given number of times 250 ms apart, then posts the result through the dispatcher. One
// press waits for the result; a second press stops waiting, and the outcome is reported as
// unknown. Either way, the changed field is listed on standard error.
TEST_P(SetupInterruptTest, CtrlCWaitsForTheWriteThenSaysWhatWasSent) {
    library.postSetups = false;
    std::atomic<bool> writing{false};
    library.onSetup = [&] { writing = true; };
    // The user presses Ctrl-C while the write runs; the library answers later.
    std::thread user([&] {
        while (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i = 0; i < GetParam().presses; ++i) {
            interrupts.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        dispatcher.post([&] { library.finishSetup(0); });
    });
    const int exit = run({"setup", "001a2b3c4d0b", "--user", "u", "--password-file", passwordPath,
                          "--name", "Porch", "--duration", "5000"});
    // Joined before the checks, so the helper thread does not outlive the fixture members it uses.
    user.join();
    EXPECT_EQ(exit, GetParam().exit);
    EXPECT_EQ(out.str(), GetParam().out);
    EXPECT_NE(err.str().find("waiting for it to finish"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Handed to the library for 00:1a:2b:3c:4d:0b (192.168.1.11 "
                             "\"Cam A\"):\n  name: Cam A -> Porch\n"),
              std::string::npos)
        << err.str();
    // Compares the tail of standard error with errEnd.
    EXPECT_EQ(err.str().substr(err.str().size() - GetParam().errEnd.size()), GetParam().errEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, SetupInterruptTest,
    ::testing::Values(InterruptCase{"OnceWaitsForTheResult", 1, kDone,
                                    "Success, device restarted.\n", "  name: Cam A -> Porch\n"},
                      InterruptCase{"TwiceStopsWaiting", 2, kRefused, "",
                                    "the device's answer is unknown. Search again to see its "
                                    "settings.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a command word such as search switches to the command line; a registration switch or no
// argument at all stays with the dialog.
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
