#pragma once
// One run of the whole brevik command line over the fake socket layer, as the
// command-line tests drive it: its exit code, what it printed and what it sent.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/net/FakeSocketLayer.h"
#include "scanner/app/cli/CommandLine.h"
#include "tests/scanner/app/cli/SteppedClock.h"

namespace testing_support {

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
    std::vector<SentDatagram> commands;  ///< everything sent but probes
};

/// Runs `brevik args...` on sockets. devicesTurn runs whenever the command line
/// waits (see SteppedClock); waited, when given, gets the time it waited.
inline CliRun runBrevik(FakeSocketLayer& sockets, std::vector<std::string> args,
                        std::function<void()> devicesTurn = {},
                        std::chrono::steady_clock::duration* waited = nullptr) {
    args.insert(args.begin(), "brevik");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    SteppedClock clock(sockets, std::move(devicesTurn));
    scanner::app::cli::CliEnvironment env{sockets, out, err, clock};
    CliRun run;
    run.code = scanner::app::cli::runCommandLine(static_cast<int>(argv.size()), argv.data(), env);
    run.out = out.str();
    run.err = err.str();
    if (waited) *waited = clock.elapsed();
    // Byte 6 of a datagram the command line sends tells a probe (2) from a command.
    for (const auto& d : sockets.sent())
        if (d.bytes[6] != 2) run.commands.push_back(d);
    return run;
}

/// What every `brevik set` case checks: the exit code; each text of says in
/// what it printed (standard output and error together) and none of neverSays;
/// and that it sent nothing but probes, or, when a command is expected, exactly
/// one command. Returns that command, or null.
inline const SentDatagram* expectSetOutcome(const CliRun& run, int code,
                                            const std::vector<std::string>& says,
                                            const std::vector<std::string>& neverSays,
                                            bool commandExpected) {
    const std::string all = run.out + run.err;
    EXPECT_EQ(run.code, code) << all;
    for (const auto& text : says)
        EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
    for (const auto& text : neverSays)
        EXPECT_EQ(all.find(text), std::string::npos) << text << "\n" << all;
    if (!commandExpected) {
        EXPECT_TRUE(run.commands.empty()) << "only probes may be sent";
        return nullptr;
    }
    EXPECT_EQ(run.commands.size(), 1u);
    return run.commands.size() == 1 ? &run.commands[0] : nullptr;
}

}  // namespace testing_support
