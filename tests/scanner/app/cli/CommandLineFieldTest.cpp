// `brevik set` and `brevik scan` against devices as they are met in the field:
// short replies that leave fields out, devices that ignore commands, two
// devices sharing one MAC address, and names full of control bytes. Every
// case runs through the whole command line over the fake socket layer.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/net/FakeSocketLayer.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/cli/CommandLine.h"
#include "scanner/protocol/DeviceSide.h"
#include "tests/scanner/app/cli/CliRun.h"

namespace {

using scanner::protocol::DeviceSettings;
using scanner::protocol::Family;
using scanner::protocol::ReplyKind;
using namespace testing_support;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kMac = "00:1a:2b:3c:4d:5e";

DeviceSettings camera() {
    DeviceSettings d;
    d.family = Family::First;
    d.mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    d.ip = {10, 77, 0, 20};
    d.mask = {255, 255, 0, 0};
    d.gateway = {10, 77, 0, 1};
    d.name = "cam-1";
    d.httpPort = 80;
    d.dns1 = {8, 8, 8, 8};
    d.dns2 = {1, 1, 1, 1};
    d.dhcp = false;
    return d;
}

// Starts as a copy of camera(), so its six MAC bytes are identical, and changes only the family,
// the address (.21), the name and the port (8080). Delivering both devices gives one MAC answering
// on both family ports.
DeviceSettings recorder() {
    DeviceSettings d = camera();  // the same MAC address
    d.family = Family::Second;
    d.ip = {10, 77, 0, 21};
    d.name = "nvr-1";
    d.httpPort = 8080;
    return d;
}

/// How a simulated device answers: its reply to a probe, and whether a modify
/// command for it changes what it says next.
struct Device {
    // Picks the encoder in replyOf and the port that takeTurn listens on.
    Family family = Family::First;
    // Bytes in each encoded reply. Per the case comments, a reply under 60 bytes leaves out the
    // port, one under 69 leaves out the DNS servers, and one under 70 leaves out the IP mode.
    std::size_t length = 70;  ///< reply length
    DeviceSettings settings = camera();
    // When false, command datagrams are read past but never applied, so later probes keep getting
    // the old settings.
    bool takesCommands = true;
    // When nullopt, the second-family encoder keeps its own mode byte; the cases pass 0 to make a
    // device that does not report its IP mode.
    std::optional<std::uint8_t> secondModeByte;  ///< second family: override the mode byte
};

// A first-family device always answers with a Status reply cut to its length. A second-family
// device also passes the mode byte override to its encoder.
Bytes replyOf(const Device& d) {
    return d.family == Family::First
               ? encodeFirstFamilyReply(d.settings, ReplyKind::Status, d.length)
               : encodeSecondFamilyReply(d.settings, d.length, d.secondModeByte);
}

/// Answers every probe on its family's port with its current reply; applies
/// each modify command addressed to it, unless it ignores commands. It takes
/// its turn whenever the command line waits.
class SimulatedDevice {
public:
    // Keeps a reference to the socket layer, so it must not outlive it. runWith creates both in
    // the same scope and drops the devices first.
    SimulatedDevice(FakeSocketLayer& sockets, Device device)
        : m_sockets(sockets), m_device(std::move(device)) {}

    /// Handles everything sent since its last turn.
    void takeTurn() {
        const std::uint16_t port = scanner::protocol::portOf(m_device.family);
        // sent() lists every datagram sent so far. m_seen marks how many of them earlier turns
        // have already handled, so each datagram is acted on exactly once across turns.
        const auto sent = m_sockets.sent();
        for (; m_seen < sent.size(); ++m_seen) {
            // Datagrams for the other family's port are skipped but still counted as seen, so they
            // are never looked at again.
            if (sent[m_seen].to.port != port) continue;
            const Bytes& bytes = sent[m_seen].bytes;
            // A datagram with 2 at offset 6 is answered as a probe; any other datagram is treated
            // as a possible modify command.
            if (bytes[6] == 2) {
                // The reply is built from the current settings. After a command has been applied,
                // the next probe returns the new values, which is what the command line reads to
                // verify a change.
                m_sockets.deliver(port, replyOf(m_device));
            } else if (m_device.takesCommands) {
                // Applies the command to a copy. A command that fails to decode, or that
                // applyCommand rejects, leaves the reported settings unchanged.
                DeviceSettings next = m_device.settings;
                if (auto command = scanner::protocol::decodeCommand(m_device.family, bytes))
                    if (scanner::protocol::applyCommand(*command, next)) m_device.settings = next;
            }
        }
    }

private:
    FakeSocketLayer& m_sockets;
    Device m_device;
    // Index into sent() of the first datagram this device has not yet handled.
    std::size_t m_seen = 0;
};

// Builds one SimulatedDevice per Device on a fresh fake socket layer and runs the command line
// with a callback. Each time the command line waits, every device takes its turn in list order,
// which is the order their replies are delivered in.
CliRun runWith(const std::vector<Device>& devices, std::vector<std::string> args) {
    FakeSocketLayer sockets;
    std::vector<std::unique_ptr<SimulatedDevice>> running;
    for (const auto& d : devices) running.push_back(std::make_unique<SimulatedDevice>(sockets, d));
    // Captures running by reference. This is valid because runBrevik returns before running is
    // destroyed.
    return runBrevik(sockets, std::move(args), [&running] {
        for (const auto& device : running) device->takeTurn();
    });
}

// A camera whose reply is cut to the given length. The optional change edits the settings first.
// For example, kDhcpCamera with length 60 gives a device that is on DHCP but whose reply is too
// short to say so.
Device shortReply(std::size_t length, std::function<void(DeviceSettings&)> change = {}) {
    Device d;
    d.length = length;
    if (change) change(d.settings);
    return d;
}

// Takes the device by value and returns a copy that applies no commands.
Device ignoring(Device d) {
    d.takesCommands = false;
    return d;
}

// A second-family device with recorder() settings and a 62-byte reply. With the default nullopt,
// the encoder's own mode byte is kept.
Device secondFamily(std::optional<std::uint8_t> modeByte = {}) {
    Device d;
    d.family = Family::Second;
    d.length = 62;
    d.settings = recorder();
    d.secondModeByte = modeByte;
    return d;
}

/// One byte of the command sent: offset and value.
struct ByteAt {
    std::size_t offset;
    std::uint8_t value;
};

struct SetCase {
    const char* name;
    std::vector<Device> devices;
    std::vector<std::string> args;
    // Expected exit status; the cases use 0, 1 and 3.
    int code;
    std::vector<std::string> says;  ///< each appears in stdout + stderr
    // Texts that must appear nowhere in the output, e.g. "Verified" when a field cannot be read
    // back.
    std::vector<std::string> neverSays;
    std::optional<std::uint16_t> commandTo;  ///< nullopt: nothing but probes is sent
    std::vector<ByteAt> bytes;               ///< in the one command
};

// gtest uses this overload to print the parameter, so a failure shows the case name rather than
// the struct's raw bytes.
void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineField : public ::testing::TestWithParam<SetCase> {};

// Every case's arguments are prefixed with "set" and kMac. expectSetOutcome checks the exit code
// and the texts, and is told whether a command is expected. When it yields no command, the test
// ends there.
TEST_P(CommandLineField, SendsWhatWasAskedAndClaimsOnlyWhatItChecked) {
    const SetCase& c = GetParam();
    std::vector<std::string> args = {"set", kMac};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = runWith(c.devices, args);
    const SentDatagram* command =
        expectSetOutcome(run, c.code, c.says, c.neverSays, c.commandTo.has_value());
    if (!command) return;
    EXPECT_EQ(command->to.port, *c.commandTo);
    // Compares each listed byte of the command. For instance, {63, 1} together with {64, 9} … {67,
    // 9} checks the DNS block of "BothDnsServersAreSent…" for 9.9.9.9.
    for (const ByteAt& b : c.bytes)
        EXPECT_EQ(command->bytes.at(b.offset), b.value) << "byte " << b.offset;
}

// Puts the camera on DHCP. A reply shorter than 70 bytes hides this, which the "Static…" cases use
// to check that the tool does not assume a mode it never saw.
const auto kDhcpCamera = [](DeviceSettings& s) { s.dhcp = true; };

// The last argument names each test after SetCase::name, so every name must be unique and use only
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineField,
    ::testing::Values(
        // DNS servers not reported (replies shorter than 69 bytes).
        SetCase{"OneDnsServerOfAnUnknownPairIsRefused",
                {shortReply(60)},
                {"--dns1", "9.9.9.9"},
                1,
                {"does not report its DNS servers", "give --dns2"},
                {"Verified"},
                {},
                {}},
        SetCase{"BothDnsServersAreSentButCannotBeVerified",
                {shortReply(60)},
                {"--dns1", "9.9.9.9", "--dns2", "8.8.4.4", "--wait", "3"},
                3,
                {"dns1: unknown -> 9.9.9.9", "dns2: unknown -> 8.8.4.4",
                 "does not report its DNS servers, so that change could not be verified"},
                {"Verified"},
                4022,
                {{63, 1}, {64, 9}, {67, 9}, {68, 8}, {71, 4}}},
        SetCase{"UnreportedDnsIsNotVerifiedEvenWhenTheDeviceIgnoresTheCommand",
                {ignoring(shortReply(60))},
                {"--dns1", "0.0.0.0", "--dns2", "0.0.0.0", "--wait", "3"},
                3,
                {"could not be verified"},
                {"Verified", "No change"},
                4022,
                {{63, 1}}},
        // IP mode not reported (replies shorter than 70 bytes).
        SetCase{"DhcpOnADeviceThatIgnoresItIsNotCalledVerified",
                {ignoring(shortReply(69))},
                {"--dhcp", "--wait", "3"},
                3,
                {"ip_mode: unknown -> dhcp", "does not report its IP mode"},
                {"Verified"},
                4022,
                {{72, 1}, {73, 1}}},
        SetCase{"StaticOnADhcpDeviceThatDoesNotSaySoIsSent",
                {shortReply(60, kDhcpCamera)},
                {"--static", "--wait", "3"},
                3,
                {"ip_mode: unknown -> static"},
                {"No change", "static -> dhcp"},
                4022,
                {{72, 1}, {73, 0}}},
        SetCase{"StaticWithANameSendsBoth",
                {shortReply(60, kDhcpCamera)},
                {"--static", "--name", "x", "--wait", "3"},
                3,
                {"name: cam-1 -> x", "ip_mode: unknown -> static"},
                {},
                4022,
                {{32, 1}, {33, 'x'}, {72, 1}, {73, 0}}},
        SetCase{"ANameOnlyChangeSendsNoInventedMode",
                {shortReply(60, kDhcpCamera)},
                {"--name", "x", "--wait", "3"},
                0,
                {"Verified"},
                {"ip_mode"},
                4022,
                {{32, 1}, {72, 0}}},
        // Port not reported (replies shorter than 60 bytes).
        SetCase{"APortForADeviceThatDoesNotReportOneIsSentAndNotClaimed",
                {shortReply(55)},
                {"--http-port", "8080", "--wait", "3"},
                3,
                {"http_port: unknown -> 8080", "does not report its HTTP port"},
                {"Verified"},
                4022,
                {{51, 1}, {52, '8'}, {55, '0'}}},
        // A device that ignores commands, with every field reported.
        SetCase{"AnIgnoredCommandNamesTheFieldAskedAndSeen",
                {ignoring(shortReply(70))},
                {"--name", "lobby", "--http-port", "81", "--wait", "1.2"},
                1,
                {"Not verified", "name: asked \"lobby\", the device reports \"cam-1\"",
                 "http_port: asked 81, the device reports 80"},
                {"Verified:"},
                4022,
                {}},
        SetCase{"ATakenCommandIsVerified",
                {shortReply(70)},
                {"--name", "lobby", "--dns2", "9.9.9.9", "--wait", "3"},
                0,
                {"Verified: the device answers with the new settings."},
                {},
                4022,
                {{63, 1}, {64, 8}, {68, 9}}},
        // Second family: every command carries the IP mode.
        SetCase{"ASecondFamilyDeviceWithoutModeNeedsOneGiven",
                {secondFamily(std::uint8_t{0})},
                {"--name", "x"},
                1,
                {"does not report its IP mode", "--static or --dhcp"},
                {},
                {},
                {}},
        SetCase{"ASecondFamilyDeviceWithoutModeTakesAGivenOne",
                {secondFamily(std::uint8_t{0})},
                {"--name", "x", "--dhcp", "--wait", "3"},
                3,
                {"ip_mode: unknown -> dhcp", "does not report its IP mode"},
                {},
                4000,
                {{64, 220}, {32, 1}}},
        // One MAC address on both ports.
        SetCase{"OneMacOnBothPortsIsRefused",
                {shortReply(70), secondFamily()},
                {"--name", "x", "--wait", "1"},
                1,
                {"Two devices answer with MAC 00:1a:2b:3c:4d:5e", "--family 1 or --family 2",
                 "10.77.0.20", "10.77.0.21"},
                {},
                {},
                {}},
        SetCase{"FamilyOnePicksTheFirstFamilyDevice",
                {shortReply(70), secondFamily()},
                {"--name", "x", "--family", "1", "--wait", "3"},
                0,
                {"name: cam-1 -> x", "Verified"},
                {},
                4022,
                {{32, 1}}},
        SetCase{"FamilyTwoPicksTheSecondFamilyDevice",
                {shortReply(70), secondFamily()},
                {"--name", "x", "--family", "2", "--wait", "3"},
                0,
                {"name: nvr-1 -> x", "Verified"},
                {},
                4000,
                {{32, 1}, {64, 253}}},
        SetCase{"AFamilyNobodyAnswersOnIsNotFound",
                {shortReply(70)},
                {"--name", "x", "--family", "2", "--scan-wait", "0.3"},
                1,
                {"No second-family device"},
                {},
                {},
                {}},
        // Ports are decimal.
        SetCase{"PortWithALeadingZeroIsDecimal",
                {shortReply(70)},
                {"--http-port", "010", "--wait", "0"},
                0,
                {"http_port: 80 -> 10"},
                {},
                4022,
                {{52, '1'}, {53, '0'}, {54, 0}}},
        SetCase{"PortWithTwoLeadingZerosIsInRange",
                {shortReply(70)},
                {"--http-port", "0777", "--wait", "0"},
                0,
                {"http_port: 80 -> 777"},
                {},
                4022,
                {{52, '7'}, {53, '7'}, {54, '7'}, {55, 0}}},
        SetCase{"PortZeroZeroEightyIsEighty",
                {shortReply(70)},
                {"--http-port", "0080", "--name", "x", "--wait", "0"},
                0,
                {},
                {"http_port"},
                4022,
                {{51, 0}}},
        // Settings that would cut the device off.
        SetCase{"MaskOfZeros",
                {shortReply(70)},
                {"--mask", "0.0.0.0"},
                1,
                {"--mask: mask 0.0.0.0"},
                {},
                {},
                {}},
        SetCase{"MaskWithAHole",
                {shortReply(70)},
                {"--mask", "255.0.255.0"},
                1,
                {"not a subnet mask"},
                {},
                {},
                {}},
        SetCase{"AddressInNetworkZero",
                {shortReply(70)},
                {"--ip", "0.77.0.20"},
                1,
                {"--ip: 0.77.0.20"},
                {},
                {},
                {}},
        SetCase{"LoopbackAddress",
                {shortReply(70)},
                {"--ip", "127.0.0.5"},
                1,
                {"loopback"},
                {},
                {},
                {}},
        SetCase{"MulticastAddress",
                {shortReply(70)},
                {"--ip", "224.1.2.3"},
                1,
                {"multicast"},
                {},
                {},
                {}},
        SetCase{"LimitedBroadcast",
                {shortReply(70)},
                {"--ip", "255.255.255.255", "--mask", "255.255.255.0"},
                1,
                {"--ip: 255.255.255.255"},
                {},
                {},
                {}},
        SetCase{"SubnetBroadcastOfANarrowMask",
                {shortReply(70)},
                {"--ip", "10.77.0.127", "--mask", "255.255.255.128", "--gateway", "10.77.0.1"},
                1,
                {"broadcast address of its subnet"},
                {},
                {},
                {}},
        SetCase{"DotZeroOnASlash16IsWordedTruthfully",
                {shortReply(70)},
                {"--ip", "10.77.1.0"},
                1,
                {"ends in .0", "on a /24 network"},
                {"ends in 0 or 255 (a network or broadcast address)"},
                {},
                {}},
        SetCase{"AnOddAddressTheDeviceAlreadyHasDoesNotBlockARename",
                {shortReply(70,
                            [](DeviceSettings& s) {
                                // The device already reports a mask with a hole. A rename-only
                                // command must still be sent, because the address checks apply to
                                // values given on the command line, not to the device's current
                                // ones.
                                s.mask = {255, 0, 255, 0};
                            })},
                {"--name", "x", "--wait", "0"},
                0,
                {},
                {},
                4022,
                {{32, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A set or scan invocation that must be rejected as a usage error, and the texts its stderr must
// contain.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> says;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineFieldUsage : public ::testing::TestWithParam<UsageCase> {};

// Each case runs against one full 70-byte camera, so a device would answer. The expected exit code
// 2 and an empty run.commands show that the refusal happens before any command is sent.
TEST_P(CommandLineFieldUsage, ExitsTwoSendsNothingAndSaysWhatToDo) {
    const CliRun run = runWith({shortReply(70)}, GetParam().args);
    EXPECT_EQ(run.code, 2);
    // Texts are looked for in stderr only, since usage errors must not go to stdout.
    for (const auto& text : GetParam().says)
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    EXPECT_TRUE(run.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineFieldUsage,
    ::testing::Values(
        UsageCase{"PortNotANumber", {"set", kMac, "--http-port", "abc"}, {"not a number"}},
        UsageCase{"PortWithASign", {"set", kMac, "--http-port", "+80"}, {"not a number"}},
        UsageCase{"PortHexLooking", {"set", kMac, "--http-port", "0x50"}, {"not a number"}},
        UsageCase{
            "PortTooLargeWithZeros", {"set", kMac, "--http-port", "0065536"}, {"not in range"}},
        UsageCase{"NameWithATab", {"set", kMac, "--name", "a\tb"}, {"control character"}},
        UsageCase{"NameWithANewline", {"set", kMac, "--name", "a\nb"}, {"control character"}},
        UsageCase{"NameWithAnEscape", {"set", kMac, "--name", "a\x1b[2Jb"}, {"control character"}},
        UsageCase{"NameWithAnEightBitControl",
                  {"set", kMac, "--name",
                   "a\xc2\x9b"
                   "b"},
                  {"control character"}},
        UsageCase{
            "WaitNaN", {"set", kMac, "--name", "x", "--wait", "nan"}, {"--wait", "0 to 3600"}},
        UsageCase{"ScanWaitNaN",
                  {"set", kMac, "--name", "x", "--scan-wait", "nan"},
                  {"--scan-wait", "0 to 3600"}},
        UsageCase{"WaitInfinite", {"set", kMac, "--name", "x", "--wait", "inf"}, {"0 to 3600"}},
        UsageCase{
            "ScanWaitNaNOnScan", {"scan", "--wait", "nan"}, {"0 to 3600", "brevik scan --help"}},
        UsageCase{"FamilyThree", {"set", kMac, "--name", "x", "--family", "3"}, {"--family"}},
        UsageCase{"SetWithoutAChange", {"set", kMac}, {"give at least one setting", "--ip"}},
        UsageCase{"SetErrorPointsToSetHelp", {"set", kMac, "--ip", "x"}, {"brevik set --help"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both replies are 55 bytes long, too short to carry the port. Whichever device's reply is
// delivered first, every JSON entry must show http_port 0. This means one device's port is never
// carried over to the other.
TEST(CommandLineFieldScan, APortlessReplyGivesOnePortWhicheverDeviceAnsweredFirst) {
    for (bool cameraFirst : {true, false}) {
        SCOPED_TRACE(cameraFirst ? "camera first" : "other camera first");
        FakeSocketLayer sockets;
        auto other = camera();
        // A different last MAC byte and name keep the second camera a separate entry.
        other.mac[5] = 0x60;
        other.name = "cam-2";
        const Bytes a = encodeFirstFamilyReply(camera(), ReplyKind::Status, 55);
        const Bytes b = encodeFirstFamilyReply(other, ReplyKind::Status, 55);
        // Both replies are queued on 4022 before the run, so no turn callback is needed.
        sockets.deliver(4022, cameraFirst ? a : b);
        sockets.deliver(4022, cameraFirst ? b : a);
        const CliRun run = runBrevik(sockets, {"scan", "--json", "--wait", "0.2"});
        ASSERT_EQ(run.code, 0) << run.err;
        for (const auto& device : nlohmann::json::parse(run.out))
            EXPECT_EQ(device["http_port"], 0) << device["name"];
    }
}

// Queues one status reply per device on its family's port, then runs scan with a 0.2 s wait.
// format nullptr gives the default table. When errOut is given, it receives stderr; the return
// value is stdout.
std::string scanOutput(const std::vector<DeviceSettings>& devices, const char* format,
                       std::string* errOut = nullptr) {
    FakeSocketLayer sockets;
    for (const auto& d : devices)
        sockets.deliver(scanner::protocol::portOf(d.family), encodeStatusReply(d));
    std::vector<std::string> args = {"scan", "--wait", "0.2"};
    if (format) args.push_back(format);
    const CliRun run = runBrevik(sockets, args);
    if (errOut) *errOut = run.err;
    return run.out;
}

TEST(CommandLineFieldScan, ControlBytesInNamesAreEscapedInTableAndCsv) {
    auto hostile = camera();
    // The name holds an escape sequence, a newline, a backslash and the 8-bit byte 0x9b.
    hostile.name = "a\x1b[2J\nb\\c\x9b";
    const std::string table = scanOutput({hostile}, nullptr);
    EXPECT_EQ(table.find('\x1b'), std::string::npos);
    // Expected escaping: ESC becomes \x1b, the newline becomes \x0a, the backslash is doubled so
    // an escape cannot be forged, and 0x9b becomes \x9b.
    EXPECT_NE(table.find("a\\x1b[2J\\x0ab\\\\c\\x9b"), std::string::npos) << table;
    // Exactly three newlines prove that the name's newline did not split the row.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << "header, one row, count";

    const std::string csv = scanOutput({hostile}, "--csv");
    EXPECT_NE(csv.find(",a\\x1b[2J\\x0ab\\\\c\\x9b,"), std::string::npos) << csv;
    // In CSV, two newlines mean header plus one row. The commas on both sides show the escaped
    // name is one unquoted field.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);
}

TEST(CommandLineFieldScan, TableColumnsLineUpByDisplayedWidth) {
    auto accented = camera();
    accented.name = "Caf\xe9-\xc5sa";  // two 8-bit letters, four bytes in UTF-8
    auto plain = camera();
    plain.mac[5] = 0x60;
    plain.name = "Cafe-Asa";
    const std::string table = scanOutput({accented, plain}, nullptr);
    std::istringstream lines(table);
    std::string header, first, second;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx) up to and including the
    // space before the port, which gives the display column. For example, "Caf\xc3\xa9" counts as
    // 4, not 5.
    const auto column = [](const std::string& line) {
        // Display column of the port (the first "80").
        const std::size_t at = line.find(" 80 ");
        std::size_t width = 0;
        for (std::size_t i = 0; i <= at; ++i)
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++width;
        return width;
    };
    // The accented row is 10 bytes and the plain one is 8, but both are 8 characters wide. Equal
    // columns mean the padding counts characters, not bytes.
    EXPECT_EQ(column(first), column(second)) << table;
    // The Latin-1 name must appear converted to UTF-8, two bytes for each 8-bit letter.
    EXPECT_NE(first.find("Caf\xc3\xa9-\xc3\x85sa"), std::string::npos);
}

// With no replies queued, stdout still ends with the "0 devices" count, while the troubleshooting
// hints, naming both ports, go to stderr.
TEST(CommandLineFieldScan, AnEmptyScanEndsWithAHintOnStandardError) {
    std::string err;
    const std::string out = scanOutput({}, nullptr, &err);
    EXPECT_NE(out.find("0 devices"), std::string::npos);
    for (const char* hint : {"firewall", "4022", "4000", "cable", "--broadcast"})
        EXPECT_NE(err.find(hint), std::string::npos) << hint << "\n" << err;
}

TEST(CommandLineFieldScan, OneMacOnBothPortsIsPointedOut) {
    std::string err;
    // Only stderr matters here; the JSON on stdout is discarded.
    scanOutput({camera(), recorder()}, "--json", &err);
    EXPECT_NE(err.find("00:1a:2b:3c:4d:5e answered on both ports"), std::string::npos) << err;
}

TEST(CommandLineFieldMessages, APortInUseSaysWhatToDo) {
    FakeSocketLayer sockets;
    // The second bind call fails with code 98, which the first expected line must show as is.
    sockets.failNth(testing_support::Op::Bind, 2, 98);
    const CliRun run = runBrevik(sockets, {"scan", "--wait", "0.1"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("ERROR:  98 bind() failed\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(scanner::app::uiTexts().portInUse), std::string::npos);
    EXPECT_NE(run.err.find("Close it and start brevik again"), std::string::npos);
}

TEST(CommandLineFieldMessages, HelpPagesUsePlainWords) {
    // Each call uses a fresh socket layer and requires exit 0 from the help page.
    const auto help = [](std::vector<std::string> args) {
        FakeSocketLayer sockets;
        const CliRun run = runBrevik(sockets, std::move(args));
        EXPECT_EQ(run.code, 0);
        return run.out;
    };
    const std::string main = help({"--help"});
    for (const char* text : {"Exit codes", "3  set: sent", "brevik [--broadcast ADDRESS]"})
        EXPECT_NE(main.find(text), std::string::npos) << text << "\n" << main;
    const std::string set = help({"set", "--help"});
    // The set page must show the MAC in dashed, bare-hex and other forms, and mention Latin-1 and
    // --family.
    for (const char* text :
         {"00-1A-2B-3C-4D-5E", "001a2b3c4d5e", "Latin-1", "--family", "Exit codes"})
        EXPECT_NE(set.find(text), std::string::npos) << text << "\n" << set;
    const std::string scan = help({"scan", "--help"});
    // None of the type or constraint tags may appear on any of the three pages.
    for (const std::string& page : {main, set, scan})
        for (const char* tag : {"FLOAT", "TEXT", "INT", "REQUIRED", " in ["})
            EXPECT_EQ(page.find(tag), std::string::npos) << tag << "\n" << page;
}

}  // namespace
