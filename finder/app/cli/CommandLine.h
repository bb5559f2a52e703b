#pragma once
// `kovra search` and `kovra setup`: the finder for scripts and for machines
// without a display. Links only the core; drives the same library interface
// as the dialogs and prints the dialogs' own texts.

#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/ManualDispatcher.h"
#include "common/cli/ExitCodes.h"
#include "common/net/NetworkInterface.h"
#include "finder/binding/SearchLibrary.h"
#include "finder/setup/Codeset.h"

namespace finder::app::cli {

using common::cli::kDone;
using common::cli::kRefused;
using common::cli::kUsage;

struct CliEnvironment {
    /// Completions are posted to dispatcher; the command pumps it while it waits.
    binding::SearchLibrary& library;
    common::ManualDispatcher& dispatcher;
    std::ostream& out;
    std::ostream& err;
    std::istream& in;  ///< for --password-file -
    setup::Codeset userCodeset = setup::Codeset::current();
    /// Added to the request's duration before the command gives up on a library
    /// that never completes.
    std::chrono::milliseconds grace{15000};
    /// The machine's interfaces, to say when none can reach a camera; empty:
    /// not looked at.
    std::function<std::vector<common::net::NetworkInterface>()> interfaces = {};
    /// Ctrl-C during a setup's write is counted rather than obeyed: with
    /// catchInterrupts the command installs the counting handler itself;
    /// interrupts, when set, is the counter it reads instead (for tests).
    bool catchInterrupts = false;
    const std::atomic<int>* interrupts = nullptr;
};

/// True when argv names a command (search, setup, --help, --version) rather than the dialog.
bool isCommandLine(int argc, const char* const* argv);

/// Runs `kovra search|setup ...`; returns the process exit code.
int runCommandLine(int argc, const char* const* argv, CliEnvironment& environment);

/// The order `kovra search` prints in: the list's first order (model), or
/// one a script can diff (ties by IP address, then MAC), or the library's.
enum class PrintOrder { Model, Ip, Name, Mac, Arrival };

// The commands, one file each; arguments already checked by runCommandLine.
struct SearchArguments {
    int duration = binding::kSearchDuration;
    bool json = false;
    bool csv = false;
    std::string user;
    std::string passwordFile;
    std::string trace;
    PrintOrder order = PrintOrder::Model;
};
int runSearch(const SearchArguments& args, CliEnvironment& env);

struct SetupArguments {
    std::string mac;
    std::string user;
    std::string passwordFile;
    std::optional<std::string> name, location, httpPort, rtspPort;
    std::optional<std::string> ip, mask, gateway, dns1, dns2;
    int duration = binding::kSetupDuration;
    /// Which of several devices with this MAC: the one at this address.
    std::optional<std::string> currentIp;
    /// Send although the gateway is outside the subnet or the address is another device's.
    bool yes = false;
    std::string trace;

    bool asksForAChange() const {
        return name || location || httpPort || rtspPort || ip || mask || gateway || dns1 || dns2;
    }
};
int runSetup(const SetupArguments& args, CliEnvironment& env);

}  // namespace finder::app::cli
