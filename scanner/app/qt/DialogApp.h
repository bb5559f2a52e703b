#pragma once
// The windowed program: the application object, the engine and the main
// dialog, run until the dialog ends.

#include <string>
#include <vector>

#include "common/Octets.h"
#include "common/net/SocketLayer.h"

namespace scanner::app::qt {

struct DialogOptions {
    /// Where probes and commands go.
    common::Ipv4 broadcast = common::net::kLimitedBroadcast;
    /// The interfaces to send and listen on; empty: every usable one.
    std::vector<std::string> interfaces;
};

/// Runs the main dialog; returns the program's exit status.
int runDialog(int& argc, char** argv, const DialogOptions& options);

}  // namespace scanner::app::qt
