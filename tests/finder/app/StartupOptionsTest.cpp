/*
 * Checks which StartupAction parseStartupOptions picks for an argument list and which arguments it
 * leaves in unknown. The cases show switches written with a slash, one dash or two dashes, in any
 * letter case. When two switches are recognised, the later one wins. Unrecognised words are kept
 * in order while the action stays Dialog.
 */
#include <gtest/gtest.h>

#include "finder/app/StartupOptions.h"

namespace finder::app {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> args;
    StartupAction action;
    std::vector<std::string> unknown;
};

class StartupOptionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(StartupOptionsTest, UsualSpellings) {
    const auto options = parseStartupOptions(GetParam().args);
    EXPECT_EQ(options.action, GetParam().action);
    EXPECT_EQ(options.unknown, GetParam().unknown);
}

// "/Reg" is only the start of a recognised switch, so it stays unknown along with the file name.
INSTANTIATE_TEST_SUITE_P(
    Switches, StartupOptionsTest,
    ::testing::Values(
        Case{"None", {}, StartupAction::Dialog, {}},
        Case{"SlashRegServer", {"/RegServer"}, StartupAction::Register, {}},
        Case{"DashRegserver", {"-regserver"}, StartupAction::Register, {}},
        Case{"DoubleDashRegister", {"--register"}, StartupAction::Register, {}},
        Case{"SlashUnregister", {"/Unregister"}, StartupAction::Unregister, {}},
        Case{"DashUnregServer", {"-UNREGSERVER"}, StartupAction::Unregister, {}},
        Case{"Embedding", {"-Embedding"}, StartupAction::Server, {}},
        Case{"Automation", {"/Automation"}, StartupAction::Server, {}},
        Case{"LaterWins", {"/RegServer", "/Unregister"}, StartupAction::Unregister, {}},
        Case{"Unknown", {"/Reg", "file.txt"}, StartupAction::Dialog, {"/Reg", "file.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace finder::app
