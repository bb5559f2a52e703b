// The command line on a PC with two links: two devices that share one MAC
// address, one on each link ("twins"), a device heard on both links, the PC's
// own addresses, and the interfaces a user may name. Every case runs through
// the whole command line over the fake socket layer.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "common/net/FakeSocketLayer.h"
#include "scanner/app/cli/CommandLine.h"
#include "scanner/protocol/DeviceSide.h"
#include "tests/scanner/app/cli/CliRun.h"

namespace {

using scanner::protocol::DeviceSettings;
using scanner::protocol::Family;
using scanner::protocol::ReplyKind;
using namespace testing_support;
using Bytes = std::vector<std::uint8_t>;

// The MAC that twin() gives both devices, in the text form that set takes.
constexpr const char* kTwinMac = "02:bb:00:00:00:01";
constexpr int kP1 = 3;  // eth0, 10.99.1.1
constexpr int kP2 = 4;  // eth1, 10.99.2.1
// A link value that makes a LinkedDevice hear datagrams sent through any interface.
constexpr int kEveryLink = -1;

// Loopback plus two Ethernet links. The second field is the interface index, the number that
// datagrams' interfaceIndex is compared with.
const std::vector<common::net::NetworkInterface> kTwoLinks = {
    {"lo", 1, {127, 0, 0, 1}, true, true, false},
    {"eth0", kP1, {10, 99, 1, 1}, true, false, true},
    {"eth1", kP2, {10, 99, 2, 1}, true, false, true},
};

// Both twins share a MAC but sit on different /24 networks: the device at .50, the gateway and DNS
// at .254. kP1 selects side 1, and any other link side 2. The name tells the links apart in
// output.
DeviceSettings twin(int link) {
    DeviceSettings d;
    d.family = Family::First;
    d.mac = {0x02, 0xbb, 0, 0, 0, 1};
    const auto side = static_cast<std::uint8_t>(link == kP1 ? 1 : 2);
    d.ip = {10, 99, side, 50};
    d.mask = {255, 255, 255, 0};
    d.gateway = {10, 99, side, 254};
    d.name = link == kP1 ? "twin-on-p1" : "twin-on-p2";
    d.httpPort = 80;
    d.dns1 = {10, 99, side, 254};
    d.dns2 = {10, 99, side, 254};
    return d;
}

/// A first-family device on one link (or on every link, as a device on a
/// segment both cables reach): it hears only the datagrams sent through its
/// link and answers on it; a command sent without an interface reaches it too.
/// A late one lets that many turns (the command line's 20 ms polls) pass
/// before it answers.
class LinkedDevice {
public:
    LinkedDevice(FakeSocketLayer& sockets, DeviceSettings settings, int link, int lateTurns)
        : m_sockets(sockets), m_settings(std::move(settings)), m_link(link), m_late(lateTurns) {}

    void takeTurn() {
        // For lateTurns turns nothing is handled. m_seen stays put, so the first active turn works
        // through the whole backlog, including probes sent while it was silent. The counter keeps
        // decreasing after that.
        if (m_late-- > 0) return;
        const auto sent = m_sockets.sent();
        for (; m_seen < sent.size(); ++m_seen) {
            const auto& datagram = sent[m_seen];
            // Only the first-family port 4022 is served.
            if (datagram.to.port != 4022) continue;
            // Interface index 0 marks a datagram sent without a chosen interface, which every
            // device hears.
            const int way = datagram.interfaceIndex;
            // A device on one link ignores datagrams sent through the other link.
            if (m_link != kEveryLink && way != 0 && way != m_link) continue;
            if (datagram.bytes[6] == 2) {
                // The reply is tagged with the interface it came by. A kEveryLink device probed on
                // each link therefore answers once on eth0 and once on eth1.
                m_sockets.deliver(4022, encodeFirstFamilyReply(m_settings, ReplyKind::Status, 70),
                                  way);
            } else if (auto command =
                           scanner::protocol::decodeCommand(Family::First, datagram.bytes)) {
                // Applies the command to a copy, keeping it only if applyCommand accepts it.
                DeviceSettings next = m_settings;
                if (scanner::protocol::applyCommand(*command, next)) m_settings = next;
            }
        }
    }

private:
    FakeSocketLayer& m_sockets;
    DeviceSettings m_settings;
    int m_link;
    int m_late;
    std::size_t m_seen = 0;
};

// A device's settings, its link (kP1, kP2 or kEveryLink) and how many turns it stays silent, 0 by
// default.
struct Placed {
    Placed(DeviceSettings device, int onLink, int late = 0)
        : settings(std::move(device)), link(onLink), lateTurns(late) {}
    DeviceSettings settings;
    int link;
    int lateTurns;
};

// Like runWith, but first installs kTwoLinks, so the command line sees two usable interfaces;
// every device takes a turn on each poll.
CliRun runOnTwoLinks(const std::vector<Placed>& devices, std::vector<std::string> args) {
    FakeSocketLayer sockets;
    sockets.setInterfaces(kTwoLinks);
    std::vector<std::unique_ptr<LinkedDevice>> running;
    for (const auto& d : devices)
        running.push_back(std::make_unique<LinkedDevice>(sockets, d.settings, d.link, d.lateTurns));
    return runBrevik(sockets, std::move(args), [&running] {
        for (const auto& device : running) device->takeTurn();
    });
}

const std::vector<Placed> kTwins = {{twin(kP1), kP1}, {twin(kP2), kP2}};

// Returns the first line containing needle, or an empty string. A missing row then fails the
// following find instead of crashing.
std::string lineWith(const std::string& text, const std::string& needle) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(needle) != std::string::npos) return line;
    return {};
}

TEST(CommandLineLinks, ScanListsEachTwinWithItsOwnValuesAndInterfaceAndNotesTheSharedMac) {
    const CliRun table = runOnTwoLinks(kTwins, {"scan", "--wait", "0.5"});
    ASSERT_EQ(table.code, 0) << table.err;
    // The header row, found by "MAC", must gain an Interface column when answers come from two
    // interfaces.
    EXPECT_NE(lineWith(table.out, "MAC").find("Interface"), std::string::npos) << table.out;
    for (const int link : {kP1, kP2}) {
        const DeviceSettings d = twin(link);
        // Finds each twin's row by its own address and checks its name and interface there.
        const std::string line = lineWith(table.out, common::formatDotted(d.ip));
        EXPECT_NE(line.find(d.name), std::string::npos) << table.out;
        EXPECT_NE(line.find(link == kP1 ? "eth0" : "eth1"), std::string::npos) << table.out;
    }
    // The shared-MAC note on stderr must name the MAC, both interfaces and the --interface option.
    for (const char* says : {kTwinMac, "eth0", "eth1", "--interface"})
        EXPECT_NE(table.err.find(says), std::string::npos) << says << "\n" << table.err;

    const CliRun json = runOnTwoLinks(kTwins, {"scan", "--json", "--wait", "0.5"});
    const auto devices = nlohmann::json::parse(json.out);
    ASSERT_EQ(devices.size(), 2u);
    for (const auto& device : devices) {
        // Picks the expected twin from the entry's interface, so each entry's values must match
        // the device on that link.
        const int link = device["interface"] == "eth0" ? kP1 : kP2;
        EXPECT_EQ(device["ip"], common::formatDotted(twin(link).ip)) << device;
        EXPECT_EQ(device["name"], twin(link).name) << device;
        EXPECT_EQ(device["gateway"], common::formatDotted(twin(link).gateway)) << device;
    }
}

// The same device answers on both links with identical settings. It must be one entry, kept on
// eth0, with no shared-MAC note.
TEST(CommandLineLinks, OneDeviceHeardOnBothLinksIsOneEntryWithoutANote) {
    const CliRun run =
        runOnTwoLinks({{twin(kP1), kEveryLink}}, {"scan", "--json", "--wait", "0.5"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto devices = nlohmann::json::parse(run.out);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["interface"], "eth0");
    EXPECT_EQ(run.err.find(kTwinMac), std::string::npos) << run.err;
}

// When all answers come from one interface, neither the Interface column nor the interface name
// appears.
TEST(CommandLineLinks, OneInterfaceAnsweringKeepsTheTableAsItWas) {
    const CliRun run = runOnTwoLinks({{twin(kP1), kP1}}, {"scan", "--wait", "0.5"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("Interface"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("eth0"), std::string::npos) << run.out;
}

TEST(CommandLineLinks, ADeviceWithThePcsOwnAddressIsMarked) {
    DeviceSettings squatter = twin(kP2);
    squatter.ip = {10, 99, 2, 1};  // eth1's own address
    const CliRun run = runOnTwoLinks({{squatter, kP2}}, {"scan", "--wait", "0.5"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The address is marked with '!', and the legend explains the mark.
    EXPECT_NE(run.out.find("10.99.2.1!"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("! this PC's own address"), std::string::npos) << run.out;
}

// A set against twin-link devices: the expected code and texts, the interface the command leaves
// on, and the address at bytes 11–14.
struct LinkSetCase {
    const char* name;
    std::vector<Placed> devices;
    std::vector<std::string> args;
    int code;
    std::vector<std::string> says;  ///< each appears in stdout + stderr
    std::vector<std::string> neverSays;
    std::optional<int> commandOn;  ///< the interface of the one command; nullopt: none sent
    common::Ipv4 commandFor{};     ///< the address the command names the device by
};

void PrintTo(const LinkSetCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineLinkSet : public ::testing::TestWithParam<LinkSetCase> {};

// Prefixes "set" and the twin MAC. When a command is expected, checks the interface index it went
// out on and the address it carries.
TEST_P(CommandLineLinkSet, ChangesOnlyTheDeviceChosenOnItsOwnLink) {
    const LinkSetCase& c = GetParam();
    std::vector<std::string> args = {"set", kTwinMac};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = runOnTwoLinks(c.devices, args);
    const SentDatagram* command =
        expectSetOutcome(run, c.code, c.says, c.neverSays, c.commandOn.has_value());
    if (!command) return;
    EXPECT_EQ(command->interfaceIndex, *c.commandOn);
    // The command carries the chosen device's own current address.
    const auto& bytes = command->bytes;
    // In most cases this is the chosen twin's current address. In the --yes case it is the
    // requested 10.99.2.1.
    EXPECT_EQ((common::Ipv4{bytes[11], bytes[12], bytes[13], bytes[14]}), c.commandFor);
}

// The own-address cases refuse an address of either PC link, even when the target is on the other
// link, unless --yes is given.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineLinkSet,
    ::testing::Values(
        LinkSetCase{
            "TwinsWithoutInterfaceAreRefusedNamingBoth",
            kTwins,
            {"--name", "changed", "--wait", "1"},
            1,
            {"Two devices answer with MAC 02:bb:00:00:00:01", "10.99.1.50", "10.99.2.50",
             "twin-on-p1", "twin-on-p2", "--interface eth0 or --interface eth1", "nothing sent"},
            {"name:"},
            {},
            {}},
        // A second of polls late: well after the first answered, within the scan wait.
        LinkSetCase{"ATwinThatAnswersLateIsStillWaitedFor",
                    {{twin(kP1), kP1}, {twin(kP2), kP2, 50}},
                    {"--name", "changed", "--wait", "1"},
                    1,
                    {"Two devices answer with MAC 02:bb:00:00:00:01", "nothing sent"},
                    {"name:"},
                    {},
                    {}},
        LinkSetCase{"InterfaceOnePicksTheTwinOnIt",
                    kTwins,
                    {"--name", "changed", "--interface", "eth0", "--wait", "3"},
                    0,
                    {"name: twin-on-p1 -> changed", "on eth0", "Verified"},
                    {"twin-on-p2"},
                    kP1,
                    {10, 99, 1, 50}},
        LinkSetCase{"InterfaceTwoPicksTheOtherTwin",
                    kTwins,
                    {"--name", "changed", "--interface", "eth1", "--wait", "3"},
                    0,
                    {"name: twin-on-p2 -> changed", "on eth1", "Verified"},
                    {"twin-on-p1"},
                    kP2,
                    {10, 99, 2, 50}},
        LinkSetCase{"OneDeviceHeardOnBothLinksNeedsNoInterface",
                    {{twin(kP1), kEveryLink}},
                    {"--name", "changed", "--wait", "3"},
                    0,
                    {"name: twin-on-p1 -> changed", "on eth0", "Verified"},
                    {},
                    kP1,
                    {10, 99, 1, 50}},
        LinkSetCase{"ThePcsOwnAddressIsRefused",
                    kTwins,
                    {"--ip", "10.99.2.1", "--interface", "eth1", "--wait", "0"},
                    1,
                    {"10.99.2.1 is this PC's own address (on eth1)", "--yes"},
                    {"ip: 10.99.2.50 ->"},
                    {},
                    {}},
        LinkSetCase{"ThePcsAddressOnTheOtherLinkIsRefusedToo",
                    kTwins,
                    {"--ip", "10.99.1.1", "--mask", "255.255.0.0", "--gateway", "0.0.0.0",
                     "--interface", "eth1", "--wait", "0"},
                    1,
                    {"10.99.1.1 is this PC's own address (on eth0)"},
                    {},
                    {},
                    {}},
        LinkSetCase{"ThePcsOwnAddressIsSentWithYes",
                    kTwins,
                    {"--ip", "10.99.2.1", "--interface", "eth1", "--yes", "--wait", "0"},
                    0,
                    {"ip: 10.99.2.50 -> 10.99.2.1"},
                    {},
                    kP2,
                    {10, 99, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// An invocation whose --interface value must be rejected, with its exit code and the stderr text.
struct InterfaceNameCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string says;
};

void PrintTo(const InterfaceNameCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineInterfaceName : public ::testing::TestWithParam<InterfaceNameCase> {};

// Runs against both twins, so answers would be available. An empty run.commands shows the
// rejection comes first.
TEST_P(CommandLineInterfaceName, IsRefusedBeforeAnythingIsSent) {
    const CliRun run = runOnTwoLinks(kTwins, GetParam().args);
    EXPECT_EQ(run.code, GetParam().code);
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_TRUE(run.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineInterfaceName,
    ::testing::Values(InterfaceNameCase{"LoopbackOnScan",
                                        {"scan", "--interface", "lo"},
                                        2,
                                        "--interface lo: loopback"},
                      InterfaceNameCase{"LoopbackOnSet",
                                        {"set", kTwinMac, "--name", "x", "--interface", "lo"},
                                        2,
                                        "--interface lo: loopback"},
                      InterfaceNameCase{"AnEmptyNameIsShownQuoted",
                                        {"scan", "--interface", ""},
                                        2,
                                        "--interface '': no such network interface"}),
    [](const auto& info) { return std::string(info.param.name); });

// No devices are placed; only the scan help text on stdout is checked.
TEST(CommandLineLinksHelp, ScanHelpTellsTheExitCodeOfADownInterface) {
    const CliRun run = runOnTwoLinks({}, {"scan", "--help"});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("--interface is down"), std::string::npos) << run.out;
}

}  // namespace
