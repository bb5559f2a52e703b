#pragma once
// Runs a Simulator on real sockets: one socket per family port, bound with
// SO_REUSEADDR and SO_BROADCAST, a poll() that wakes for datagrams, signals
// or the next reply due. One thread for any number of devices.

#include <iosfwd>

#include "tools/devsim/Options.h"
#include "tools/devsim/Simulator.h"

namespace devsim::runtime {

/// Binds, prints the ready line on err, runs until SIGTERM/SIGINT (or the
/// duration) and returns the exit code: 0 after a signal, 1 if the sockets
/// could not be set up.
int runEventLoop(Simulator& simulator, const Options& options, std::ostream& err);

}  // namespace devsim::runtime
