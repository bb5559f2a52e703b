/*
 * Tests how arguments are read when the program opens its dialog rather than running a command.
 * Each Case gives the arguments after the program name, and either the broadcast address expected
 * or nullopt with the exact error text expected. Every case first checks that isCommandLine turns
 * the argv down, so parseDialogArguments is the parser that applies. A separate test checks that
 * repeated --interface options are collected in order and that a bare --interface is refused.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "scanner/app/cli/CommandLine.h"

namespace {

using scanner::app::cli::isCommandLine;
using scanner::app::cli::parseDialogArguments;

// One row of the table: name labels the test, args is appended after the program name, and message
// is compared only when broadcast is nullopt, since a successful parse must leave the error stream
// empty.
struct Case {
    const char* name;
    std::vector<const char*> args;          // after the program name
    std::optional<common::Ipv4> broadcast;  // nullopt: refused
    const char* message;
};

// Lets gtest print a failing case by its name alone rather than dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DialogArguments : public ::testing::TestWithParam<Case> {};

TEST_P(DialogArguments, TakeOnlyABroadcastAddress) {
    // The program name comes first because each Case holds only what follows it; it also prefixes
    // every expected error message.
    std::vector<const char*> argv{"brevik"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    // argc is counted after the insert, so it includes the program name: the "None" case gives
    // argc 1.
    const int argc = static_cast<int>(argv.size());
    // Confirms these argvs choose the dialog; if isCommandLine accepted one, the dialog parser
    // would not be the path under test.
    ASSERT_FALSE(isCommandLine(argc, argv.data()));
    std::ostringstream err;
    const auto parsed = parseDialogArguments(argc, argv.data(), err);
    if (GetParam().broadcast) {
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->broadcast, *GetParam().broadcast);
        EXPECT_EQ(err.str(), "");
    } else {
        EXPECT_FALSE(parsed);
        EXPECT_EQ(err.str(), GetParam().message);
    }
}

// The generator uses Case::name as the test name, so each name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Argv, DialogArguments,
    ::testing::Values(
        Case{"None", {}, common::Ipv4{255, 255, 255, 255}, ""},
        Case{"Broadcast", {"--broadcast", "10.77.255.255"}, common::Ipv4{10, 77, 255, 255}, ""},
        Case{"LastBroadcastWins",
             {"--broadcast", "10.0.0.255", "--broadcast", "10.1.0.255"},
             common::Ipv4{10, 1, 0, 255},
             ""},
        Case{"MissingAddress",
             {"--broadcast"},
             std::nullopt,
             "brevik: --broadcast: missing ADDRESS\n"},
        Case{"NotAnAddress",
             {"--broadcast", "10.0.0"},
             std::nullopt,
             "brevik: --broadcast: '10.0.0' is not an IPv4 address\n"},
        // Qt's own options are the application object's: `brevik -style Fusion`
        // opens the dialog rather than asking for a command.
        Case{"QtStyle", {"-style", "Fusion"}, common::Ipv4{255, 255, 255, 255}, ""},
        Case{"QtOptionsAroundBroadcast",
             {"-platform", "offscreen", "--broadcast", "10.0.0.255", "-reverse", "-style=Fusion"},
             common::Ipv4{10, 0, 0, 255},
             ""},
        Case{"UnknownAfterBroadcast",
             {"--broadcast", "10.0.0.255", "--wait"},
             std::nullopt,
             "brevik: unknown argument '--wait' (see 'brevik --help')\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(DialogInterfaces, EachInterfaceNamedIsKeptInOrder) {
    // Seven entries, matching the argc of 7 passed below; the --broadcast between the two
    // --interface options must not break their order.
    const char* argv[] = {"brevik",     "--interface", "eth1", "--broadcast",
                          "10.0.0.255", "--interface", "wlan0"};
    ASSERT_FALSE(scanner::app::cli::isCommandLine(7, argv));
    std::ostringstream err;
    const auto parsed = scanner::app::cli::parseDialogArguments(7, argv, err);
    ASSERT_TRUE(parsed) << err.str();
    EXPECT_EQ(parsed->interfaces, (std::vector<std::string>{"eth1", "wlan0"}));
    EXPECT_EQ(parsed->broadcast, (common::Ipv4{10, 0, 0, 255}));

    // err still holds whatever the first parse wrote, so the expected message is searched for
    // rather than compared whole.
    const char* missing[] = {"brevik", "--interface"};
    EXPECT_FALSE(scanner::app::cli::parseDialogArguments(2, missing, err));
    EXPECT_NE(err.str().find("brevik: --interface: missing NAME\n"), std::string::npos);
}

}  // namespace
