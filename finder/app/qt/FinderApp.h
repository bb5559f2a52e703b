#pragma once
// The finder's start-up: the register and unregister switches, the server
// start, the one running copy, the socket layer, and the main window.

#include <QString>
#include <functional>

namespace common::qt {
class UserPrompts;
}

namespace finder::app::qt {

struct StartupHooks {
    /// Starts the platform's socket layer; false shows the failure message and ends.
    /// Windows needs this step; elsewhere it always succeeds, and tests replace it.
    std::function<bool()> startSockets = [] { return true; };
    /// The single-instance name; empty: SingleInstance::defaultName().
    QString instanceName;
};

/// Runs the program without a command-line command; returns the exit code.
int runFinder(int& argc, char** argv, const StartupHooks& hooks = {});

/// The steps after the application object exists: the one running copy, the
/// socket layer, then the main window until it closes. Returns the exit code.
int runFinderWindow(const StartupHooks& hooks, common::qt::UserPrompts& prompts);

}  // namespace finder::app::qt
