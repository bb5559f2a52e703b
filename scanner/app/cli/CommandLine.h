#pragma once
// The headless side of brevik: `brevik scan` and `brevik set`, for scripts and
// for installers without a display. Links only the core.

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/cli/ExitCodes.h"
#include "common/net/SocketLayer.h"
#include "scanner/net/DeviceTable.h"

namespace scanner::app::cli {

using common::cli::kDone;
using common::cli::kRefused;
using common::cli::kUsage;
/// brevik's own: the command went out and the device came back, but it does
/// not report some of what was changed, so that part could not be checked.
inline constexpr int kUnverified = 3;

/// The time the command line waits on. The program uses the steady clock;
/// tests give one that moves only when the command line waits, so that a
/// verification of several seconds takes none and never races the wall clock.
class WaitClock {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~WaitClock() = default;
    virtual Clock::time_point now() = 0;
    virtual void sleepFor(Clock::duration duration) = 0;

    /// now() plus a number of seconds.
    Clock::time_point after(double seconds);
    /// Sleeps for a number of seconds; nothing for zero or less.
    void sleepSeconds(double seconds);
};

/// The steady clock, with real sleeps.
WaitClock& steadyClock();

struct CliEnvironment {
    common::net::SocketLayer& sockets;
    std::ostream& out;
    std::ostream& err;
    WaitClock& clock = steadyClock();
};

/// True when argv names a command-line mode (scan, set, --help, --version)
/// rather than the dialog.
bool isCommandLine(int argc, const char* const* argv);

/// What the dialog is started with.
struct DialogArguments {
    /// Where probes and commands go.
    common::Ipv4 broadcast = common::net::kLimitedBroadcast;
    /// `--interface NAME`, in the order given: the interfaces to send and
    /// listen on (empty: every usable one).
    std::vector<std::string> interfaces;
};

/// The dialog's arguments, for an argv that isCommandLine() does not claim.
/// Anything but `--broadcast ADDRESS` and `--interface NAME` is refused with a message on err (then
/// nullopt; exit with kUsage), so that a mistyped destination never turns into
/// a broadcast on every network.
std::optional<DialogArguments> parseDialogArguments(int argc, const char* const* argv,
                                                    std::ostream& err);

/// Runs `brevik scan|set ...`; returns the process exit code.
int runCommandLine(int argc, const char* const* argv, CliEnvironment& environment);

/// The order `brevik scan` prints in. Every order but arrival is total (ties
/// go by IP address, then MAC), so that two scans of one network print the
/// same lines whatever order the answers came in.
enum class ScanOrder { Ip, Name, Mac, Arrival };
/// "ip", "name", "mac" or "arrival"; nullopt for anything else.
std::optional<ScanOrder> scanOrderNamed(const std::string& name);
/// entries (in table order, which is arrival order) put in order.
void sortForOutput(std::vector<net::DeviceEntry>& entries, ScanOrder order);

/// Output forms of the device table, in the order given.
std::string formatJson(const std::vector<net::DeviceEntry>& entries);
std::string formatCsv(const std::vector<net::DeviceEntry>& entries);
/// localAddresses: the PC's own, marked like another device's where a
/// device answers with one. An interface column is added when devices
/// answered on more than one interface.
std::string formatTable(const std::vector<net::DeviceEntry>& entries,
                        const std::vector<common::net::LocalAddress>& localAddresses = {});
/// One line for each MAC address that answered on more than one interface
/// with different addresses (two devices, listed once per interface), saying
/// how to pick one; empty when there is none.
std::string sharedMacNotes(const std::vector<net::DeviceEntry>& entries);

}  // namespace scanner::app::cli
