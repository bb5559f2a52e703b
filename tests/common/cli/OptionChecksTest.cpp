// The option checks every command line shares: what passes (and what it is
// rewritten to), and what is refused with which words.

#include <gtest/gtest.h>

#include <string>

#include "common/cli/OptionChecks.h"

namespace common::cli {
namespace {

// One row: a check factory, the input, the expected message and, on acceptance, what the value
// must have become.
struct CheckCase {
    const char* name;
    // A plain function pointer, so rows hold factories without arguments; the wrappers below fit
    // checks that take one.
    CLI::Validator (*check)();
    std::string value;
    std::string error;  ///< empty: accepted
    std::string rewritten;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

// macAddress needs an argument, so it is wrapped to fit CheckCase.
CLI::Validator mac() {
    return macAddress("aa:bb:cc:dd:ee:ff");
}
CLI::Validator anyPort() {
    return decimalPort();
}
// A lowest port of 1, which the range message then states.
CLI::Validator portFromOne() {
    return decimalPort(1);
}

class OptionCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(OptionCheck, AcceptsOrSaysWhy) {
    std::string value = GetParam().value;
    // A CLI11 validator takes the value by reference and returns an empty string to accept or a
    // message to refuse; it may rewrite an accepted value.
    EXPECT_EQ(GetParam().check()(value), GetParam().error);
    if (GetParam().error.empty()) {
        // Only accepted values are compared. "010" comes back as "10", while a bare upper-case MAC
        // is kept as given.
        EXPECT_EQ(value, GetParam().rewritten);
    }
}

// Any sign, blank, trailing text or empty input counts as not a number. A number outside the range
// gets a separate message whose lower end follows decimalPort's argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionCheck,
    ::testing::Values(
        CheckCase{"Ipv4", ipv4Address, "192.168.1.20", "", "192.168.1.20"},
        CheckCase{"Ipv4ThreeParts", ipv4Address, "10.0.0",
                  "'10.0.0' is not an IPv4 address (expected four numbers 0-255, like "
                  "192.168.1.20)",
                  ""},
        CheckCase{"Ipv4OctetTooLarge", ipv4Address, "10.0.0.256",
                  "'10.0.0.256' is not an IPv4 address (expected four numbers 0-255, like "
                  "192.168.1.20)",
                  ""},
        CheckCase{"MacColons", mac, "00:1a:2b:3c:4d:5e", "", "00:1a:2b:3c:4d:5e"},
        CheckCase{"MacDigitsAlone", mac, "001A2B3C4D5E", "", "001A2B3C4D5E"},
        CheckCase{"MacTooShort", mac, "00:1a:2b",
                  "'00:1a:2b' is not a MAC address (expected aa:bb:cc:dd:ee:ff)", ""},
        CheckCase{"Port", anyPort, "8080", "", "8080"},
        CheckCase{"PortZeroesAreDecimalNotOctal", anyPort, "010", "", "10"},
        CheckCase{"PortHighest", anyPort, "65535", "", "65535"},
        CheckCase{"PortTooLarge", anyPort, "65536",
                  "'65536' is not in range: give a port from 0 to 65535", ""},
        CheckCase{"PortWithSign", anyPort, "+80",
                  "'+80' is not a number (give a port from 0 to 65535)", ""},
        CheckCase{"PortWithBlank", anyPort, " 80",
                  "' 80' is not a number (give a port from 0 to 65535)", ""},
        CheckCase{"PortWithUnit", anyPort, "5540/tcp",
                  "'5540/tcp' is not a number (give a port from 0 to 65535)", ""},
        CheckCase{"PortEmpty", anyPort, "", "'' is not a number (give a port from 0 to 65535)", ""},
        CheckCase{"PortBelowLowest", portFromOne, "0",
                  "'0' is not in range: give a port from 1 to 65535", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace common::cli
