#include "scanner/app/cli/Session.h"

#include <thread>

namespace scanner::app::cli {

void sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int checkInterfaces(const std::vector<std::string>& names, CliEnvironment& env) {
    if (names.empty()) return kDone;
    const auto choice = common::net::chooseInterfaces(env.sockets.interfaces(), names);
    if (choice.refused.empty()) return kDone;
    bool unknown = false;
    for (const auto& line : choice.refused) {
        env.err << "brevik: --interface " << line << '\n';
        unknown = unknown || line.ends_with("no such network interface");
    }
    // A mistyped name is a usage error; an interface that is down is not.
    return unknown ? kUsage : kRefused;
}

}  // namespace scanner::app::cli
