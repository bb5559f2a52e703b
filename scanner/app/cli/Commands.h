#pragma once
// The commands behind `brevik scan` and `brevik set`, with their parsed
// arguments; CommandLine.cpp fills these from argv.

#include <optional>
#include <string>
#include <vector>

#include "scanner/app/cli/CommandLine.h"
#include "scanner/protocol/Family.h"

namespace scanner::app::cli {

struct ScanArguments {
    double wait = 3.0;
    bool json = false;
    bool csv = false;
    bool stats = false;
    std::string broadcast = "255.255.255.255";
    std::vector<std::string> interfaces;
    ScanOrder order = ScanOrder::Ip;
};

struct SetArguments {
    std::string mac;
    std::optional<std::string> ip, mask, gateway, dns1, dns2, name;
    std::optional<int> httpPort;
    /// Which device when a MAC answers on both ports.
    std::optional<protocol::Family> family;
    bool dhcp = false;
    bool staticMode = false;
    bool yes = false;
    double wait = 20.0;
    double scanWait = 3.0;
    std::string broadcast = "255.255.255.255";
    std::vector<std::string> interfaces;

    bool asksForAChange() const {
        return ip || mask || gateway || dns1 || dns2 || name || httpPort || dhcp || staticMode;
    }
};

/// Probes once, waits, prints the table; returns the exit code.
int runScan(const ScanArguments& args, CliEnvironment& env);
/// Finds one device, sends its new settings after confirmation, and verifies them.
int runSet(const SetArguments& args, CliEnvironment& env);

}  // namespace scanner::app::cli
