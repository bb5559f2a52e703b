// The simulated devices: drawn reproducibly, unique, and listed exactly as a
// scanner will see them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "scanner/protocol/DeviceReply.h"
#include "tools/devsim/Fleet.h"
#include "tools/devsim/Options.h"
#include "tools/devsim/Simulator.h"

namespace {

using devsim::Fault;
using devsim::FleetOptions;
using devsim::SimDevice;
using scanner::protocol::Family;

// Runs makeFleet and hands back whatever it filled in. A failure is reported with makeFleet's
// error text through EXPECT rather than ASSERT, because ASSERT can only return from a void
// function. The caller then gets a short or empty list and trips its own size checks.
std::vector<SimDevice> fleet(const FleetOptions& options) {
    std::vector<SimDevice> out;
    std::string error;
    EXPECT_TRUE(devsim::makeFleet(options, out, error)) << error;
    return out;
}

// Asks for 3000 devices of each family plus five of each of four faulty kinds, enough that
// collisions in MAC, address or name drawing would show. With these options the next test expects
// 6035 devices in all.
FleetOptions large() {
    FleetOptions options;
    options.firstFamily = 3000;
    options.secondFamily = 3000;
    options.badMagic = 5;
    options.truncated = 5;
    options.oversize = 5;
    options.badKind = 5;
    return options;
}

TEST(Fleet, DevicesAreUniqueAndFitTheirFieldsAndSubnet) {
    const auto devices = fleet(large());
    ASSERT_EQ(devices.size(), 6000u + 3 * 10 + 5);
    std::set<common::Mac> macs;
    std::set<common::Ipv4> addresses;
    for (const auto& d : devices) {
        const auto& s = d.settings;
        // On a duplicate, the MAC is printed in colon form so the failing device can be found.
        EXPECT_TRUE(macs.insert(s.mac).second) << common::formatMacColon(s.mac);
        EXPECT_TRUE(addresses.insert(s.ip).second) << common::formatDotted(s.ip);
        EXPECT_EQ(s.ip[0], 10);
        EXPECT_EQ(s.ip[1], 77);
        EXPECT_NE(s.ip[3], 0);
        EXPECT_NE(s.ip[3], 255);
        EXPECT_FALSE(s.ip[2] == 0 && s.ip[3] < 16) << "the first addresses are the test machines'";
        EXPECT_EQ(s.mask, (common::Ipv4{255, 255, 0, 0}));
        EXPECT_FALSE(s.name.empty());
        // A name longer than the reply's first name field would be cut when the scanner decodes
        // it, so every drawn name must fit in kFirstNameWidth.
        EXPECT_LE(s.name.size(), scanner::protocol::reply::kFirstNameWidth);
        EXPECT_GE(s.httpPort, 1);
        EXPECT_LE(s.httpPort, 65535);
        // The mask 0x03 keeps the two low bits of the first byte, which must read 1 then 0. For
        // example, 0x02 and 0x06 pass, while 0x03 (multicast bit set) and 0x00 (globally assigned)
        // fail.
        EXPECT_EQ(s.mac[0] & 0x03, 0x02) << "locally administered unicast";
    }
}

// Three fleets are drawn from the same counts: one plain, one that adds faulty devices, and one
// with another seed. With these fault counts the test expects 8 more entries than the plain fleet.
TEST(Fleet, SameSeedSameDevicesAndFaultyOnesDoNotShiftTheOthers) {
    FleetOptions plain;
    plain.firstFamily = 20;
    plain.secondFamily = 20;
    FleetOptions withFaults = plain;
    withFaults.badMagic = 3;
    withFaults.badKind = 2;
    FleetOptions otherSeed = plain;
    otherSeed.seed = 2;

    const auto a = fleet(plain);
    const auto b = fleet(withFaults);
    const auto c = fleet(otherSeed);
    ASSERT_EQ(b.size(), a.size() + 8);
    // Each of the first a.size() entries of b equals the plain fleet's entry and has no fault. So
    // adding faulty devices neither reorders the healthy ones nor changes what is drawn for them,
    // and the faulty ones come after.
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].settings.mac, b[i].settings.mac);
        EXPECT_EQ(a[i].settings.ip, b[i].settings.ip);
        EXPECT_EQ(a[i].settings.name, b[i].settings.name);
        EXPECT_EQ(b[i].fault, Fault::None);
    }
    // Only the first MAC is compared; it is enough to show that the seed feeds the drawing.
    EXPECT_NE(a[0].settings.mac, c[0].settings.mac);
    // Devices are ordered by family: indexes 0 to 19 are the first family and index 20 starts the
    // second.
    EXPECT_EQ(a[0].settings.family, Family::First);
    EXPECT_EQ(a[20].settings.family, Family::Second);
}

// 300 devices cannot fit in a /24. The 239 in the error equals the host numbers 16 through 254,
// which is 256 minus the first 16 and minus 255.
TEST(Fleet, SubnetTooSmallIsAnError) {
    FleetOptions options;
    options.firstFamily = 300;
    options.secondFamily = 0;
    std::string error;
    ASSERT_TRUE(devsim::parseSubnet("192.168.5.0/24", options.subnet, error));
    std::vector<SimDevice> out;
    EXPECT_FALSE(devsim::makeFleet(options, out, error));
    EXPECT_NE(error.find("room for 239"), std::string::npos) << error;
}

// Each text is paired with whether it must parse. A valid text needs four octets, a numeric prefix
// length that the parser accepts, no host bits set and a network other than 0.0.0.0. Prefix
// lengths 7 and 31 are rejected here, while 16 and 24 are accepted.
TEST(Fleet, SubnetTexts) {
    const std::pair<const char*, bool> cases[] = {
        {"10.77.0.0/16", true},  {"192.168.5.0/24", true}, {"10.77.0.0", false},
        {"10.77.0.1/16", false}, {"10.77.0.0/7", false},   {"10.77.0.0/31", false},
        {"10.77.0.0/x", false},  {"0.0.0.0/8", false},     {"10.77.0/16", false},
    };
    for (const auto& [text, valid] : cases) {
        devsim::Subnet subnet;
        std::string error;
        EXPECT_EQ(devsim::parseSubnet(text, subnet, error), valid) << text;
        // The error text must be filled exactly when parsing fails, and left empty on success.
        EXPECT_EQ(error.empty(), valid) << text;
    }
}

// The listing must say what the scanner will decode from the device's reply
// at every length, so that tests can compare the two. Cross-checked against
// the scanner's own decoder.
class ListedAsDecoded : public ::testing::TestWithParam<std::size_t> {};

// For each device, the test encodes a Status reply cut to the parameter's length and decodes it
// with the decoder for that device's family. It rebuilds the same JSON shape that seenByScanner
// produces and compares the two. Fields the reply is too short to carry come out as null, so both
// sides must agree on where each field starts to be present.
TEST_P(ListedAsDecoded, AtReplyLength) {
    FleetOptions options;
    options.firstFamily = 10;
    options.secondFamily = 10;
    for (const SimDevice& device : fleet(options)) {
        const auto bytes =
            devsim::encodeReply(device, scanner::protocol::ReplyKind::Status, GetParam(), 62);
        const auto reply = device.settings.family == Family::First
                               ? scanner::protocol::decodeFirstFamily(bytes)
                               : scanner::protocol::decodeSecondFamily(bytes);
        // A failed decode stops the whole test, because the fields below would dereference an
        // empty result.
        ASSERT_TRUE(reply);
        nlohmann::json decoded;
        decoded["family"] = static_cast<int>(reply->family);
        decoded["mac"] = common::formatMacColon(reply->mac);
        decoded["ip"] = common::formatDotted(reply->ip);
        decoded["mask"] = common::formatDotted(reply->mask);
        decoded["gateway"] = common::formatDotted(reply->gateway);
        decoded["name"] = reply->name();
        decoded["http_port"] = reply->httpPort;
        // dns is a two-element array when present and null otherwise; ip_mode likewise becomes
        // "dhcp"/"static" or null.
        decoded["dns"] = reply->dnsPresent ? nlohmann::json{common::formatDotted(reply->dns1),
                                                            common::formatDotted(reply->dns2)}
                                           : nlohmann::json(nullptr);
        decoded["ip_mode"] = reply->ipModePresent
                                 ? nlohmann::json(reply->dhcpOn ? "dhcp" : "static")
                                 : nlohmann::json(nullptr);
        EXPECT_EQ(devsim::seenByScanner(device.settings, GetParam()), decoded);
    }
}

// 50 and 100 are the ends of the range that --reply-length accepts (49 and 101 are rejected
// below); the lengths in between probe both sides of field edges.
INSTANTIATE_TEST_SUITE_P(Lengths, ListedAsDecoded, ::testing::Values(50, 59, 60, 68, 69, 70, 100));

// Three healthy devices and two faulty ones are requested, but only the three healthy ones are
// listed. They keep family order, so entry 2 is the single second-family device.
TEST(ListJson, LeavesOutFaultyDevices) {
    devsim::Options options;
    options.list = options.json = true;
    options.fleet.firstFamily = 2;
    options.fleet.secondFamily = 1;
    options.fleet.oversize = 1;
    options.fleet.badKind = 1;
    std::ostringstream out, err;
    // printList must return 0 here; the JSON parse below throws if the output is not valid JSON.
    ASSERT_EQ(devsim::printList(options, out, err), 0);
    const auto listed = nlohmann::json::parse(out.str());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2]["family"], 2);
    EXPECT_EQ(listed[2]["dns"], nullptr);
}

// exitCode is what parseOptions returns: -1 for option sets it accepts, 0 for --help and
// --version, and 2 for rejected input.
struct ArgumentsCase {
    const char* name;
    std::vector<const char*> args;
    int exitCode;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* os) {
    *os << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, ExitCode) {
    // argv[0] is the program name, as in a real command line, so the options start at index 1.
    std::vector<const char*> argv{"devsim"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    devsim::Options options;
    std::ostringstream out, err;
    EXPECT_EQ(devsim::parseOptions(static_cast<int>(argv.size()), argv.data(), options, out, err),
              GetParam().exitCode);
    // Only a rejection (code 2) writes to err; accepted options, help and version leave it empty.
    EXPECT_EQ(err.str().empty(), GetParam().exitCode != 2) << err.str();
}

// The name doubles as the test name, so each must be a valid gtest identifier. --onvif-answer-ms
// takes one value or low-high, with low not above high, and 60001 is too long. --listen needs an
// address and a nonzero port. --onvif-foreign-host takes an IPv4 address with an optional port,
// not a host name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    ::testing::Values(
        ArgumentsCase{"Defaults", {}, -1}, ArgumentsCase{"Help", {"--help"}, 0},
        ArgumentsCase{"Version", {"--version"}, 0},
        ArgumentsCase{"Everything",
                      {"--family1", "5", "--family2", "7", "--seed", "9", "--subnet", "10.1.0.0/16",
                       "--jitter-ms", "0", "--reply-length", "50", "--reboot-ms", "10",
                       "--unicast-replies", "--bad-magic", "1", "--garbage-rate", "2.5"},
                      -1},
        ArgumentsCase{"ReplyLengthTooShort", {"--reply-length", "49"}, 2},
        ArgumentsCase{"ReplyLengthTooLong", {"--reply-length", "101"}, 2},
        ArgumentsCase{"SecondReplyLengthTooShort", {"--second-reply-length", "61"}, 2},
        ArgumentsCase{"NegativeCount", {"--family1", "-1"}, 2},
        ArgumentsCase{"NotANumber", {"--jitter-ms", "soon"}, 2},
        ArgumentsCase{"BadSubnet", {"--subnet", "10.77.0.0"}, 2},
        ArgumentsCase{"BadBroadcast", {"--broadcast", "10.77.255"}, 2},
        ArgumentsCase{"JsonWithoutList", {"--json"}, 2},
        ArgumentsCase{"Unknown", {"--families", "3"}, 2},
        ArgumentsCase{"OnvifFieldKit",
                      {"--onvif", "3", "--onvif-answer-ms", "50-300", "--onvif-cloned-mac", "1",
                       "--onvif-foreign-xaddr", "2", "--onvif-foreign-host", "10.77.0.3:8081",
                       "--onvif-foreign-host", "127.0.0.1", "--listen", "127.0.0.1:80",
                       "--onvif-shared-mac", "--log-refused"},
                      -1},
        ArgumentsCase{"AnswerMsOneValue", {"--onvif-answer-ms", "120"}, -1},
        ArgumentsCase{"AnswerMsReversed", {"--onvif-answer-ms", "300-50"}, 2},
        ArgumentsCase{"AnswerMsTooLong", {"--onvif-answer-ms", "0-60001"}, 2},
        ArgumentsCase{"AnswerMsNegative", {"--onvif-answer-ms", "-5"}, 2},
        ArgumentsCase{"AnswerMsWords", {"--onvif-answer-ms", "fast"}, 2},
        ArgumentsCase{"ListenWithoutAddress", {"--listen", ":80"}, 2},
        ArgumentsCase{"ListenPortZero", {"--listen", "10.77.0.3:0"}, 2},
        ArgumentsCase{"ForeignHostName", {"--onvif-foreign-host", "camera.local"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
