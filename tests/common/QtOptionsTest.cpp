/*
 * withoutQtOptions returns the arguments after the program name with the Qt toolkit's own options,
 * and any values they take, removed. namesQtPlatform tells whether argv picks a platform or
 * display. Both get the same argc and argv: "program" followed by the row's arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/QtOptions.h"

namespace {

struct Case {
    const char* name;
    std::vector<const char*> args;  // after the program name
    std::vector<std::string> kept;  // what is left for the program itself
    bool namesPlatform;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class QtOptions : public ::testing::TestWithParam<Case> {};

TEST_P(QtOptions, AreSetApartFromTheProgramsOwn) {
    // argv[0] is the program name, which kept never includes.
    std::vector<const char*> argv{"program"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const int argc = static_cast<int>(argv.size());
    EXPECT_EQ(common::withoutQtOptions(argc, argv.data()), GetParam().kept);
    EXPECT_EQ(common::namesQtPlatform(argc, argv.data()), GetParam().namesPlatform);
}

// One or two dashes both count, and a value may follow as the next argument or after '='. A
// value-taking option left at the end without a value is kept, as are names that only resemble Qt
// options. In AroundOwnOptions, -reverse and "-stylesheet a.qss" are dropped and the rest keeps
// its order.
INSTANTIATE_TEST_SUITE_P(
    Argv, QtOptions,
    ::testing::Values(Case{"None", {}, {}, false},
                      Case{"StyleWithValue", {"-style", "Fusion"}, {}, false},
                      Case{"StyleWithEquals", {"-style=Fusion"}, {}, false},
                      Case{"DoubleDash", {"--style", "Fusion", "--reverse"}, {}, false},
                      Case{"Flags", {"-reverse", "-widgetcount", "-nograb"}, {}, false},
                      Case{"PlatformAndDisplay", {"-platform", "offscreen"}, {}, true},
                      Case{"DisplayWithEquals", {"-display=:1"}, {}, true},
                      Case{
                          "AroundOwnOptions",
                          {"-reverse", "--broadcast", "10.0.0.255", "-stylesheet", "a.qss", "scan"},
                          {"--broadcast", "10.0.0.255", "scan"},
                          false},
                      // A value a Qt option takes is never read as the program's own.
                      Case{"ValueThatLooksLikeAnOption", {"-title", "--interface"}, {}, false},
                      Case{"MissingValueIsNotTaken", {"-style"}, {"-style"}, false},
                      Case{"UnknownDashOption",
                           {"-styles", "x", "-reversed"},
                           {"-styles", "x", "-reversed"},
                           false},
                      Case{"UnknownWithEquals", {"-colour=red"}, {"-colour=red"}, false},
                      Case{"PlainWords", {"scan", "Fusion"}, {"scan", "Fusion"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
