// The command line over the fake socket layer: what it prints, what it sends,
// and its exit codes.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/net/FakeSocketLayer.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/cli/CommandLine.h"
#include "scanner/protocol/DeviceSide.h"
#include "tests/scanner/app/cli/CliRun.h"
#include "tests/scanner/support/SampleDevices.h"

namespace {

using scanner::protocol::DeviceSettings;
using scanner::protocol::Family;
using scanner::protocol::ReplyKind;
using namespace testing_support;

// First-family sample device with a static address, two DNS servers and the name "cam-1". Its MAC
// and HTTP port come from SampleDevice's defaults; the scan test expects them to print as
// 00:1a:2b:3c:4d:5e and 80.
DeviceSettings camera() {
    return testing_support::SampleDevice(Family::First)
        .ip({10, 77, 0, 20})
        .mask({255, 255, 0, 0})
        .gateway({10, 77, 0, 1})
        .name("cam-1")
        .dns({8, 8, 8, 8}, {1, 1, 1, 1});
}

// Second-family sample device. Its MAC differs from the camera's only in the last octet (5f
// against 5e), so the two are told apart. The name holds a comma and double quotes to exercise CSV
// quoting. It uses port 8080 and DHCP.
DeviceSettings recorder() {
    return testing_support::SampleDevice(Family::Second)
        .mac({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5f})
        .ip({10, 77, 0, 21})
        .mask({255, 255, 0, 0})
        .gateway({10, 77, 0, 1})
        .name("nvr,\"2\"")
        .port(8080)
        .dhcp(true);
}

// Keeps, in send order, every datagram sent to the given port. In the set tests, index 0 is
// therefore the first probe and index 1 the modify command.
std::vector<testing_support::SentDatagram> sentTo(const FakeSocketLayer& sockets,
                                                  std::uint16_t port) {
    std::vector<testing_support::SentDatagram> out;
    for (const auto& d : sockets.sent())
        if (d.to.port == port) out.push_back(d);
    return out;
}

// With no interfaces configured, "interface" is null. The second family has no DNS field, so "dns"
// is null rather than an empty list.
TEST(CommandLineScan, JsonListsBothFamiliesInTableOrderWithExactKeys) {
    FakeSocketLayer sockets;
    sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70));
    sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62));
    // Both replies are queued before the run starts, so they are read during the 0.2 s wait.
    const CliRun run = runBrevik(sockets, {"scan", "--json", "--wait", "0.2"});
    ASSERT_EQ(run.code, 0) << run.err;

    // ordered_json keeps keys in parse order, so the comparison and the begin().key() check below
    // also cover key order.
    const auto json = nlohmann::ordered_json::parse(run.out);
    const auto expected = nlohmann::ordered_json::parse(R"([
      {"family": 1, "mac": "00:1a:2b:3c:4d:5e", "ip": "10.77.0.20", "mask": "255.255.0.0",
       "gateway": "10.77.0.1", "name": "cam-1", "http_port": 80,
       "dns": ["8.8.8.8", "1.1.1.1"], "ip_mode": "static", "interface": null, "conflict": []},
      {"family": 2, "mac": "00:1a:2b:3c:4d:5f", "ip": "10.77.0.21", "mask": "255.255.0.0",
       "gateway": "10.77.0.1", "name": "nvr,\"2\"", "http_port": 8080,
       "dns": null, "ip_mode": "dhcp", "interface": null, "conflict": []}])");
    EXPECT_EQ(json, expected);
    // Keys in the documented order, not alphabetical.
    EXPECT_EQ(json[0].begin().key(), "family");

    // Both probes went to the limited broadcast address on their family's port.
    ASSERT_EQ(sockets.sent().size(), 2u);
    // The first family's probe (port 4022) goes out before the second family's (port 4000).
    EXPECT_EQ(sockets.sent()[0].to, (common::net::Endpoint{{255, 255, 255, 255}, 4022}));
    EXPECT_EQ(sockets.sent()[1].to, (common::net::Endpoint{{255, 255, 255, 255}, 4000}));
}

TEST(CommandLineScan, ShortReplyHasNoDnsNoModeAndCsvQuotes) {
    FakeSocketLayer sockets;
    // 55 bytes: the port is written but the reply is too short for it to count,
    // even for the first device heard.
    sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 55));
    // With the extra argument 0, the recorder's ip_mode cell comes out empty even though the
    // sample sets DHCP.
    sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62, std::uint8_t{0}));
    // --broadcast replaces the limited broadcast address as the probe target, as the last check
    // shows.
    const CliRun run =
        runBrevik(sockets, {"scan", "--csv", "--wait", "0.2", "--broadcast", "10.77.255.255"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Rows end in CRLF. A 55-byte first-family reply gives http_port 0 and empty dns and ip_mode
    // cells. The name containing a comma is wrapped in quotes, with its inner quotes doubled.
    EXPECT_EQ(run.out,
              "family,mac,ip,mask,gateway,name,http_port,dns,ip_mode,interface,conflict\r\n"
              "1,00:1a:2b:3c:4d:5e,10.77.0.20,255.255.0.0,10.77.0.1,cam-1,0,,,,\r\n"
              "2,00:1a:2b:3c:4d:5f,10.77.0.21,255.255.0.0,10.77.0.1,\"nvr,\"\"2\"\"\",8080,,,,"
              "\r\n");
    EXPECT_EQ(sockets.sent()[0].to.address, (common::Ipv4{10, 77, 255, 255}));
}

// A device chooses its own name; a spreadsheet must not run it.
struct FormulaName {
    // Test label used in the generated test name and by PrintTo.
    const char* name;
    // Name the fake device reports in its reply.
    const char* deviceName;
    // Exact CSV cell the name must become, quotes and prefix included.
    const char* cell;
};

// gtest calls PrintTo to show a parameter in failure messages. Printing only the label keeps them
// short.
void PrintTo(const FormulaName& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineScanCsvName : public ::testing::TestWithParam<FormulaName> {};

TEST_P(CommandLineScanCsvName, NeverStartsAFormula) {
    FakeSocketLayer sockets;
    auto device = camera();
    device.name = GetParam().deviceName;
    sockets.deliver(4022, encodeFirstFamilyReply(device, ReplyKind::Status, 70));
    const CliRun run = runBrevik(sockets, {"scan", "--csv", "--wait", "0.1"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(std::string(",10.77.0.1,") + GetParam().cell + ",80,"),
              std::string::npos)
        << run.out;
}

// A formula-starting name gets an apostrophe in front of it. The Hyperlink name also contains
// quotes, so the apostrophe goes inside the surrounding quotes and the inner quotes are doubled. A
// leading tab is written as the four characters \x09. The cell then starts with a backslash and
// gets no apostrophe. The label generator needs each name to be a unique identifier.
INSTANTIATE_TEST_SUITE_P(
    Formulas, CommandLineScanCsvName,
    ::testing::Values(FormulaName{"Hyperlink", "=HYPERLINK(\"x.co\")",
                                  "\"'=HYPERLINK(\"\"x.co\"\")\""},
                      FormulaName{"Command", "+cmd|'/C calc'!A0", "'+cmd|'/C calc'!A0"},
                      FormulaName{"Sum", "-2+3", "'-2+3"},
                      FormulaName{"AtFunction", "@SUM(A1)", "'@SUM(A1)"},
                      FormulaName{"LeadingTabIsEscapedFirst", "\t=1", "\\x09=1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The device sends one 8-bit byte. The JSON output must hold its two-byte UTF-8 form.
TEST(CommandLineScan, EightBitNamesBecomeUtf8InJson) {
    FakeSocketLayer sockets;
    auto device = camera();
    // A single byte above 0x7F, which is not valid UTF-8 on its own.
    device.name = "Caf\xe9";
    sockets.deliver(4022, encodeFirstFamilyReply(device, ReplyKind::Status, 70));
    const CliRun run = runBrevik(sockets, {"scan", "--json", "--wait", "0.1"});
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(nlohmann::json::parse(run.out)[0]["name"], "Caf\xc3\xa9");
}

struct OrderCase {
    const char* name;
    std::vector<std::string> sort;  ///< the --sort option, or none
    std::vector<std::string> macs;  ///< last octets of the MACs, in printed order
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class ScanOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ScanOrder, TableJsonAndCsvPrintTheSameOrder) {
    // Arrival: .30 "beta", .9 "Alpha", .100 "alpha" (MACs 5e, 70, 01). Textual
    // order of addresses would put .100 before .30 and .9.
    const auto device = [](std::uint8_t last, std::uint8_t mac, const char* name) {
        // Builds a first-family device that differs from the others only in the last MAC octet,
        // the last IP octet and the name.
        return testing_support::SampleDevice(Family::First)
            .mac({0x00, 0x1a, 0x2b, 0x3c, 0x4d, mac})
            .ip({10, 77, 0, last})
            .mask({255, 255, 0, 0})
            .gateway({10, 77, 0, 1})
            .name(name);
    };
    // Each call uses fresh sockets with the same three replies in the same arrival order. The only
    // thing that changes between the table, CSV and JSON runs is the output format.
    const auto printed = [&](std::vector<std::string> format) {
        FakeSocketLayer sockets;
        for (const auto& d :
             {device(30, 0x5e, "beta"), device(9, 0x70, "Alpha"), device(100, 0x01, "alpha")})
            sockets.deliver(4022, encodeFirstFamilyReply(d, ReplyKind::Status, 70));
        std::vector<std::string> args{"scan", "--wait", "0.2"};
        args.insert(args.end(), format.begin(), format.end());
        args.insert(args.end(), GetParam().sort.begin(), GetParam().sort.end());
        const CliRun run = runBrevik(sockets, args);
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    };
    // The MACs in the order they appear in the text.
    const auto macsIn = [](const std::string& text) {
        // The prefix "00:1a:2b:3c:4d:" is 15 characters long, so substr(at + 15, 2) is the last
        // MAC octet. Each match is searched from at + 1 so the loop moves on past it.
        std::vector<std::string> found;
        for (std::size_t at = text.find("00:1a:2b:3c:4d:"); at != std::string::npos;
             at = text.find("00:1a:2b:3c:4d:", at + 1))
            found.push_back(text.substr(at + 15, 2));
        return found;
    };
    EXPECT_EQ(macsIn(printed({})), GetParam().macs) << "table";
    EXPECT_EQ(macsIn(printed({"--csv"})), GetParam().macs) << "CSV";
    std::vector<std::string> fromJson;
    // Uses the same offset 15 as macsIn to take the last octet from the JSON "mac" value.
    for (const auto& d : nlohmann::json::parse(printed({"--json"})))
        fromJson.push_back(d["mac"].get<std::string>().substr(15));
    EXPECT_EQ(fromJson, GetParam().macs) << "JSON";
}

// Numeric IP order is .9, .30, .100, which gives 70, 5e, 01. Name order is Alpha, alpha, beta,
// which gives 70, 01, 5e. MAC order is 01, 5e, 70. Arrival keeps the delivery order 5e, 70, 01.
INSTANTIATE_TEST_SUITE_P(
    Sort, ScanOrder,
    ::testing::Values(OrderCase{"DefaultIsNumericIp", {}, {"70", "5e", "01"}},
                      OrderCase{"Ip", {"--sort", "ip"}, {"70", "5e", "01"}},
                      // Case aside the two "alpha"s tie; "Alpha" < "alpha" in bytes.
                      OrderCase{"Name", {"--sort", "name"}, {"70", "01", "5e"}},
                      OrderCase{"Mac", {"--sort", "mac"}, {"01", "5e", "70"}},
                      OrderCase{"Arrival", {"--sort", "arrival"}, {"5e", "70", "01"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first bind fails with code 98. The run must exit 1, quote that code in its error, and send
// no probe.
TEST(CommandLineScan, BindFailureIsReportedAndRefused) {
    FakeSocketLayer sockets;
    // Fails only the first Bind call, with the given code.
    sockets.failNth(testing_support::Op::Bind, 1, 98);
    const CliRun run = runBrevik(sockets, {"scan", "--wait", "0.1"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("ERROR:  98 bind() failed"), std::string::npos) << run.err;
    EXPECT_TRUE(sockets.sent().empty());
}

// The label, the argument vector, and a piece of text the error must contain.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineUsage : public ::testing::TestWithParam<UsageCase> {};

// Exit code 2 marks bad usage. Arguments are checked before any socket traffic, so nothing is
// sent.
TEST_P(CommandLineUsage, BadArgumentsExitTwoAndNameTheArgument) {
    FakeSocketLayer sockets;
    const CliRun run = runBrevik(sockets, GetParam().args);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(GetParam().mentions), std::string::npos) << run.err;
    EXPECT_TRUE(sockets.sent().empty()) << "nothing may be sent on bad usage";
}

// The cases cover: a MAC with five octets, an IP with three parts, octet 256, port 65536, a port
// with trailing letters, a 19-character name (the error quotes the limit 18), a name that is not
// Latin-1, the conflicting --dhcp and --static, the conflicting --json and --csv, a non-address
// broadcast, and an unknown sort key. Each error must name the offending argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {"frobnicate"}, "frobnicate"},
        UsageCase{"BadMac", {"set", "00:1a:2b:3c:4d", "--ip", "10.0.0.2"}, "MAC"},
        UsageCase{"BadIp", {"set", "00:1a:2b:3c:4d:5e", "--ip", "10.0.0"}, "--ip"},
        UsageCase{
            "OctetTooBig", {"set", "00:1a:2b:3c:4d:5e", "--gateway", "10.0.0.256"}, "--gateway"},
        UsageCase{
            "PortTooBig", {"set", "00:1a:2b:3c:4d:5e", "--http-port", "65536"}, "--http-port"},
        UsageCase{
            "PortNotNumber", {"set", "00:1a:2b:3c:4d:5e", "--http-port", "80a"}, "--http-port"},
        UsageCase{
            "NameTooLong", {"set", "00:1a:2b:3c:4d:5e", "--name", "nineteen-characters"}, "18"},
        UsageCase{
            "NameNotLatin1", {"set", "00:1a:2b:3c:4d:5e", "--name", "\xce\xa9mega"}, "Latin-1"},
        UsageCase{"DhcpAndStatic", {"set", "00:1a:2b:3c:4d:5e", "--dhcp", "--static"}, "--static"},
        UsageCase{"ScanJsonAndCsv", {"scan", "--json", "--csv"}, "--csv"},
        UsageCase{"BadBroadcast", {"scan", "--broadcast", "everyone"}, "--broadcast"},
        UsageCase{"UnknownOrder", {"scan", "--sort", "size"}, "--sort"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike usage errors, these are refused with exit 1 after the scan, because they depend on the
// device found.
TEST(CommandLineSet, RefusalsSendNoCommand) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"gateway outside the subnet",
         {"set", "00:1a:2b:3c:4d:5e", "--gateway", "10.99.0.1", "--mask", "255.255.255.0"},
         scanner::app::uiTexts().gatewayQuestion.c_str()},
        {"last octet 255", {"set", "00:1a:2b:3c:4d:5e", "--ip", "10.77.0.255"}, "--ip"},
        {"last octet 0", {"set", "00:1a:2b:3c:4d:5e", "--ip", "10.77.1.0"}, "--ip"},
        {"DNS for the second family", {"set", "00:1a:2b:3c:4d:5f", "--dns1", "1.2.3.4"}, "DNS"},
        {"device not found",
         {"set", "00:1a:2b:3c:4d:60", "--name", "x", "--scan-wait", "0.2"},
         "No device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSocketLayer sockets;
        sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70));
        sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62));
        const CliRun run = runBrevik(sockets, c.args);
        EXPECT_EQ(run.code, 1);
        // The message may go to stdout or stderr, so both are searched.
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
        // Byte 6 is 2 in every probe. Any other value would mean a modify command went out.
        for (const auto& d : sockets.sent()) EXPECT_EQ(d.bytes[6], 2) << "only probes may be sent";
    }
}

/// Plays the device's restart: once a modify command has gone to port,
/// queues reply (the device's new status) for the next probes. It takes its
/// turn whenever the command line waits (pass std::ref(device) to runCli).
class RestartingDevice {
public:
    // Holds a reference to sockets, so the FakeSocketLayer must outlive this object. The tests
    // keep it inside a block around the run.
    RestartingDevice(FakeSocketLayer& sockets, std::uint16_t port, std::vector<std::uint8_t> reply)
        : m_sockets(sockets), m_port(port), m_reply(std::move(reply)) {}
    // Called on each wait of the command line. It delivers the reply once, only after the second
    // datagram to the port turns out not to be a probe (byte 6 not 2). Before that, probes see
    // only the original reply.
    void operator()() {
        if (m_answered) return;
        const auto commands = sentTo(m_sockets, m_port);
        if (commands.size() >= 2 && commands[1].bytes[6] != 2) {
            m_sockets.deliver(m_port, m_reply);
            m_answered = true;
        }
    }

private:
    FakeSocketLayer& m_sockets;
    std::uint16_t m_port;
    std::vector<std::uint8_t> m_reply;
    // Set after the single delivery, so later waits add no duplicate replies.
    bool m_answered = false;
};

// The device comes back with the new name and port, so verification succeeds and the run exits 0.
TEST(CommandLineSet, SendsOneCommandAndVerifiesTheDeviceCameBack) {
    FakeSocketLayer sockets;
    sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70));
    auto changed = camera();
    changed.name = "lobby";
    changed.httpPort = 8080;
    CliRun run;
    {
        RestartingDevice device(sockets, 4022,
                                encodeFirstFamilyReply(changed, ReplyKind::Status, 70));
        // std::ref passes the device itself, so its m_answered flag persists across calls.
        run = runBrevik(
            sockets,
            {"set", "00:1a:2b:3c:4d:5e", "--name", "lobby", "--http-port", "8080", "--wait", "3"},
            std::ref(device));
    }
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // Only changed fields are listed, in "field: old -> new" form.
    EXPECT_NE(run.out.find("name: cam-1 -> lobby"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("http_port: 80 -> 8080"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("ip:"), std::string::npos) << "unchanged values are not listed";

    const auto commands = sentTo(sockets, 4022);
    ASSERT_GE(commands.size(), 2u);
    const auto& c = commands[1].bytes;
    // A first-family command is 74 bytes and starts with "PCEdit". Each optional field has a flag
    // byte followed by its value. The name starts at byte 33, the port text at 52, and unused
    // bytes are zero, which is why the port reads "8080\0".
    ASSERT_EQ(c.size(), 74u);
    EXPECT_EQ(std::string(c.begin(), c.begin() + 6), "PCEdit");
    EXPECT_EQ(c[6], 0);  // address unchanged
    EXPECT_EQ(std::string(c.begin() + 7, c.begin() + 11), "eth1");
    EXPECT_EQ(c[32], 1);  // name flag
    EXPECT_EQ(std::string(c.begin() + 33, c.begin() + 38), "lobby");
    EXPECT_EQ(c[51], 1);  // port flag
    EXPECT_EQ(std::string(c.begin() + 52, c.begin() + 57), std::string("8080\0", 5));
    EXPECT_EQ(c[63], 0);  // DNS untouched
    EXPECT_EQ(c[72], 0);  // IP mode untouched
}

// The recorder never comes back, so the run exits 1 after the whole wait.
TEST(CommandLineSet, VerificationProbesOnceASecondForTheWholeWait) {
    FakeSocketLayer sockets;
    sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62));
    std::chrono::steady_clock::duration waited{};
    // With --wait 3 it probes at 0, 1 and 2 s. The fourth argument receives the time the run spent
    // waiting.
    const CliRun run =
        runBrevik(sockets, {"set", "00:1a:2b:3c:4d:5f", "--static", "--wait", "3"}, {}, &waited);
    EXPECT_EQ(run.code, 1);
    const auto toRecorder = sentTo(sockets, 4000);
    // The first probe, the command, then one probe at 0, 1 and 2 s.
    ASSERT_EQ(toRecorder.size(), 5u);
    // Index 1 is the modify command (byte 6 is 1). Every datagram after it is a verification
    // probe.
    EXPECT_EQ(toRecorder[1].bytes[6], 1);
    for (std::size_t i = 2; i < toRecorder.size(); ++i) EXPECT_EQ(toRecorder[i].bytes[6], 2);
    // A dot for each round after the first.
    EXPECT_NE(run.err.find("..\nNot verified"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("...\n"), std::string::npos) << run.err;
    // The 3 s of verification, after at most the 0.3 s that finding the
    // device waits for a second one with the same MAC address.
    EXPECT_GE(waited, std::chrono::seconds(3));
    EXPECT_LT(waited, std::chrono::milliseconds(3400));
}

// A 1.2 s wait with no restarting device: the command goes out, but no changed reply ever comes.
TEST(CommandLineSet, NotVerifiedWhenTheDeviceStaysSilent) {
    FakeSocketLayer sockets;
    sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62));
    const CliRun run =
        runBrevik(sockets, {"set", "00:1a:2b:3c:4d:5f", "--static", "--wait", "1.2"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("Not verified"), std::string::npos) << run.err;
    const auto commands = sentTo(sockets, 4000);
    ASSERT_GE(commands.size(), 2u);
    // A second-family command is 193 bytes, unlike the first family's 74.
    EXPECT_EQ(commands[1].bytes.size(), 193u);
    EXPECT_EQ(commands[1].bytes[6], 1);
    EXPECT_EQ(commands[1].bytes[64], 253);  // static from now on
}

}  // namespace

namespace {

// --wait 0 skips verification, so the run exits 0 without a restarting device.
TEST(CommandLineSet, TypedNamesTravelAsEightBitText) {
    FakeSocketLayer sockets;
    sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70));
    const CliRun run =
        runBrevik(sockets, {"set", "00:1a:2b:3c:4d:5e", "--name", "Caf\xc3\xa9", "--wait", "0"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("name: cam-1 -> Caf\xc3\xa9"), std::string::npos) << run.out;
    const auto commands = sentTo(sockets, 4022);
    ASSERT_GE(commands.size(), 2u);
    // The typed UTF-8 name is converted so that é travels as the single byte 0xE9, followed by a
    // zero byte.
    EXPECT_EQ(std::string(commands[1].bytes.begin() + 33, commands[1].bytes.begin() + 38),
              std::string("Caf\xe9\0", 5));

    // The limit counts what the device stores: 18 accented letters are 18, not 36.
    FakeSocketLayer again;
    again.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70));
    // "caf\xc3\xa9-" three times, then "caf", is 18 characters but 21 bytes in UTF-8. It is
    // accepted, so the 18 limit counts the converted bytes.
    const CliRun full =
        runBrevik(again, {"set", "00:1a:2b:3c:4d:5e", "--name",
                          "caf\xc3\xa9-caf\xc3\xa9-caf\xc3\xa9-caf", "--wait", "0"});
    EXPECT_EQ(full.code, 0) << full.err;
}

// After the switch, the device comes back with a leased address and gateway that differ from the
// old ones. Verification must still succeed, so a DHCP change cannot be checked against a
// predicted address.
TEST(CommandLineSet, ASwitchToDhcpIsVerifiedWhateverAddressTheServerGave) {
    FakeSocketLayer sockets;
    sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70));
    auto leased = camera();
    leased.dhcp = true;
    leased.ip = {10, 77, 3, 99};
    leased.gateway = {10, 77, 0, 254};
    CliRun run;
    {
        RestartingDevice device(sockets, 4022,
                                encodeFirstFamilyReply(leased, ReplyKind::Status, 70));
        run = runBrevik(sockets, {"set", "00:1a:2b:3c:4d:5e", "--dhcp", "--wait", "3"},
                        std::ref(device));
    }
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    const auto commands = sentTo(sockets, 4022);
    ASSERT_GE(commands.size(), 2u);
    // Byte 72 flags the mode change. Byte 73 holds the new mode, 1 here for DHCP.
    EXPECT_EQ(commands[1].bytes[72], 1);
    EXPECT_EQ(commands[1].bytes[73], 1);
}

}  // namespace

namespace {

// Interfaces and address conflicts on the command line.
const std::vector<common::net::NetworkInterface> kTwoCables = {
    {"lo", 1, {127, 0, 0, 1}, true, true, false},
    {"eth0", 3, {10, 77, 0, 1}, true, false, true},
    {"eth1", 4, {10, 78, 0, 1}, true, false, true},
};

// Interface index of each datagram to port, in send order.
std::vector<int> interfacesSentOn(const FakeSocketLayer& sockets, std::uint16_t port) {
    std::vector<int> out;
    for (const auto& d : sentTo(sockets, port)) out.push_back(d.interfaceIndex);
    return out;
}

// Replies are delivered on interface indexes 3 and 4. Probes go out on eth0 and eth1 for each port
// but not on loopback (index 1). Each device is labelled with the interface it answered on.
TEST(CommandLineInterfaces, ScanProbesEveryCableAndTellsWhereEachDeviceAnswered) {
    FakeSocketLayer sockets;
    sockets.setInterfaces(kTwoCables);
    sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70), 3);
    sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62), 4);
    const CliRun run = runBrevik(sockets, {"scan", "--json", "--wait", "0.2"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json[0]["interface"], "eth0");
    EXPECT_EQ(json[1]["interface"], "eth1");
    EXPECT_EQ(interfacesSentOn(sockets, 4022), (std::vector<int>{3, 4}));
    EXPECT_EQ(interfacesSentOn(sockets, 4000), (std::vector<int>{3, 4}));
}

// The camera answers only on eth0, so it is left out. Probes for port 4022 go out only on eth1
// (index 4).
TEST(CommandLineInterfaces, NamedInterfaceLimitsProbesAndList) {
    FakeSocketLayer sockets;
    sockets.setInterfaces(kTwoCables);
    sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70), 3);
    sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62), 4);
    const CliRun run =
        runBrevik(sockets, {"scan", "--csv", "--wait", "0.2", "--interface", "eth1"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("00:1a:2b:3c:4d:5e"), std::string::npos) << "heard on eth0: left out";
    EXPECT_NE(run.out.find("00:1a:2b:3c:4d:5f"), std::string::npos);
    EXPECT_EQ(interfacesSentOn(sockets, 4022), (std::vector<int>{4}));
}

// A name that does not exist is a usage error (exit 2). An interface that exists but is down fails
// with exit 1. Neither sends anything.
TEST(CommandLineInterfaces, UnusableNamedInterfaceIsRefusedBeforeAnythingIsSent) {
    auto machine = kTwoCables;
    machine[2].up = false;
    for (const auto& [name, code, says] : std::vector<std::tuple<std::string, int, std::string>>{
             {"eth7", 2, "'eth7': no such network interface"},
             {"eth1", 1, "eth1: the interface is down"}}) {
        SCOPED_TRACE(name);
        FakeSocketLayer sockets;
        sockets.setInterfaces(machine);
        const CliRun run = runBrevik(sockets, {"scan", "--wait", "0.1", "--interface", name});
        EXPECT_EQ(run.code, code);
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        EXPECT_TRUE(sockets.sent().empty());
    }
}

// With only loopback up and every send failing with code 101, the run exits 1. Stdout still gets a
// valid, empty JSON array.
TEST(CommandLineInterfaces, NoInterfaceCanSendIsAFailureNotAnEmptyList) {
    FakeSocketLayer sockets;
    sockets.setInterfaces({kTwoCables[0]});               // loopback only
    sockets.failFrom(testing_support::Op::Send, 1, 101);  // and no route either
    const CliRun run = runBrevik(sockets, {"scan", "--json", "--wait", "2"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("ERROR:  SOCKET transmit test fails -101\nERROR:  no usable IPv4 "
                           "interface is up\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out).size(), 0u);
    // Both probes fail alike: the failure is told once, with the hint for it.
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (auto at = run.err.find(text); at != std::string::npos; at = run.err.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("ERROR:  sendto failed -1,errno:101\n"), 1u) << run.err;
    EXPECT_EQ(count("again:  sendto st -1,errno:101\n"), 1u) << run.err;
    EXPECT_EQ(count("ERROR:  no usable IPv4 interface is up\n"), 1u) << run.err;
    EXPECT_EQ(run.err.find("firewall"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No probe went out"), std::string::npos) << run.err;
}

// The recorder answers on eth1, so the command goes only to interface 4, while the probe went out
// on both cables.
TEST(CommandLineInterfaces, ModifyCommandGoesOutOnTheDevicesInterface) {
    FakeSocketLayer sockets;
    sockets.setInterfaces(kTwoCables);
    sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62), 4);
    const CliRun run =
        runBrevik(sockets, {"set", "00:1a:2b:3c:4d:5f", "--name", "door", "--wait", "0"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("(second family, port 4000, on eth1)"), std::string::npos) << run.out;
    const auto commands = sentTo(sockets, 4000);
    ASSERT_EQ(commands.size(), 3u);  // the probe on both cables, then the command
    EXPECT_EQ(commands[2].bytes[6], 1);
    EXPECT_EQ(commands[2].interfaceIndex, 4);
}

TEST(CommandLineConflicts, SameAddressWithDifferentMacsIsMarkedInEveryForm) {
    auto twin = camera();
    twin.mac[5] = 0x77;
    twin.name = "twin";
    // Fresh sockets per format, so each format sees the same three replies.
    const auto scan = [&](std::vector<std::string> args) {
        FakeSocketLayer sockets;
        sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70));
        sockets.deliver(4022, encodeFirstFamilyReply(twin, ReplyKind::Status, 70));
        sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62));
        args.insert(args.begin(), {"scan", "--wait", "0.2"});
        return runBrevik(sockets, args);
    };
    std::map<std::string, nlohmann::json> conflictOf;
    for (const auto& device : nlohmann::json::parse(scan({"--json"}).out))
        conflictOf[device["mac"]] = device["conflict"];
    ASSERT_EQ(conflictOf.size(), 3u);
    EXPECT_EQ(conflictOf["00:1a:2b:3c:4d:5e"], nlohmann::json::array({"00:1a:2b:3c:4d:77"}));
    EXPECT_EQ(conflictOf["00:1a:2b:3c:4d:77"], nlohmann::json::array({"00:1a:2b:3c:4d:5e"}));
    EXPECT_EQ(conflictOf["00:1a:2b:3c:4d:5f"], nlohmann::json::array());

    const std::string csv = scan({"--csv"}).out;
    EXPECT_NE(csv.find("cam-1,80,8.8.8.8 1.1.1.1,static,,00:1a:2b:3c:4d:77\r\n"), std::string::npos)
        << csv;

    const std::string table = scan({}).out;
    EXPECT_NE(table.find("10.77.0.20!"), std::string::npos) << table;
    EXPECT_EQ(table.find("10.77.0.21!"), std::string::npos) << table;
    EXPECT_NE(table.find("! another device answers with the same IP address"), std::string::npos);
}

TEST(CommandLineConflicts, AnotherDevicesAddressIsRefusedWithoutYes) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "with --yes" : "without --yes");
        FakeSocketLayer sockets;
        sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70));
        sockets.deliver(4000, encodeSecondFamilyReply(recorder(), 62));
        std::vector<std::string> args = {"set", "00:1a:2b:3c:4d:5e", "--ip", "10.77.0.21", "--wait",
                                         "0"};
        if (yes) args.push_back("--yes");
        const CliRun run = runBrevik(sockets, args);
        const auto commands = sentTo(sockets, 4022);
        if (yes) {
            EXPECT_EQ(run.code, 0) << run.out << run.err;
            ASSERT_EQ(commands.size(), 2u);
            EXPECT_EQ(commands[1].bytes[6], 1);  // address changed
        } else {
            EXPECT_EQ(run.code, 1);
            EXPECT_NE(run.out.find("10.77.0.21 is the address of 00:1a:2b:3c:4d:5f (\"nvr,\"2\"\", "
                                   "family 2)"),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(commands.size(), 1u) << "only the probe";
        }
    }
}

// The command for an unused address goes out only after the full 0.3 s scan wait. Any device
// already holding that address would have had time to answer.
TEST(CommandLineConflicts, AFreeAddressIsSentOnceTheScanHadItsChance) {
    FakeSocketLayer sockets;
    sockets.deliver(4022, encodeFirstFamilyReply(camera(), ReplyKind::Status, 70));
    std::chrono::steady_clock::duration waited{};
    const CliRun run = runBrevik(
        sockets,
        {"set", "00:1a:2b:3c:4d:5e", "--ip", "10.77.0.30", "--scan-wait", "0.3", "--wait", "0"}, {},
        &waited);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_GE(waited, std::chrono::milliseconds(300))
        << "every device must have had the scan wait to answer";
    EXPECT_EQ(sentTo(sockets, 4022).size(), 2u);
}

TEST(CommandLineOrDialog, TheDialogsOwnOptionsOpenTheDialog) {
    using scanner::app::cli::isCommandLine;
    // Prepends a program name as argv[0] before calling isCommandLine.
    const auto with = [](std::vector<const char*> argv) {
        argv.insert(argv.begin(), "brevik");
        return isCommandLine(static_cast<int>(argv.size()), argv.data());
    };
    // No arguments, or only the dialog's own options (--broadcast, a repeated --interface), mean
    // the dialog. A command word such as scan, or --interfaces, means the command line.
    EXPECT_FALSE(with({}));
    EXPECT_FALSE(with({"--broadcast", "10.0.255.255"}));
    EXPECT_FALSE(with({"--interface", "eth1", "--interface", "eth2"}));
    EXPECT_TRUE(with({"scan", "--interface", "eth1"}));
    EXPECT_TRUE(with({"--interfaces"}));
}

}  // namespace
