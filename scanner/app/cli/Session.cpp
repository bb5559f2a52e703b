/*
 * Turns a number of seconds into WaitClock time points and sleeps, supplies the one process-wide
 * steady clock, and checks the names given with --interface against the PC's interfaces before a
 * Session opens any socket.
 */
#include "scanner/app/cli/Session.h"

#include <thread>

namespace scanner::app::cli {

// The cast truncates to the clock's tick, so a fractional second such as 0.3 loses at most one
// tick.
WaitClock::Clock::time_point WaitClock::after(double seconds) {
    return now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void WaitClock::sleepSeconds(double seconds) {
    if (seconds > 0)
        sleepFor(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// A function-local static: built once, on the first call, and shared by every later caller.
WaitClock& steadyClock() {
    class Steady final : public WaitClock {
    public:
        Clock::time_point now() override { return Clock::now(); }
        void sleepFor(Clock::duration duration) override { std::this_thread::sleep_for(duration); }
    };
    static Steady clock;
    return clock;
}

int checkInterfaces(const std::vector<std::string>& names, CliEnvironment& env) {
    // Without --interface there is nothing to check; the Session then uses every usable interface.
    if (names.empty()) return kDone;
    const auto choice = common::net::chooseInterfaces(env.sockets.interfaces(), names);
    if (choice.refused.empty()) return kDone;
    for (const auto& line : choice.refused) env.err << "brevik: --interface " << line << '\n';
    // A mistyped name is a usage error; an interface that is down is not.
    return choice.badName ? kUsage : kRefused;
}

}  // namespace scanner::app::cli
