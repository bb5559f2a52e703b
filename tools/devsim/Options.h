#pragma once
// devsim's command line.

#include <iosfwd>
#include <string>

#include "common/cli/ExitCodes.h"
#include "tools/devsim/Fleet.h"
#include "tools/devsim/Simulator.h"
#include "tools/devsim/onvif/OnvifDevice.h"

namespace devsim {

struct Options {
    FleetOptions fleet;
    SimulatorOptions simulator;
    bool list = false;
    bool json = false;
    bool verbose = false;
    common::Ipv4 bindAddress{0, 0, 0, 0};
    double durationSeconds = 0;  ///< 0: until SIGTERM or SIGINT
    int socketBufferBytes = 32 * 1024 * 1024;

    onvif::OnvifFleetOptions onvifFleet;
    std::string interfaceName;    ///< where ONVIF device addresses are added; empty: nowhere
    std::string logPath;          ///< JSON line per ONVIF write operation
    std::string credentialsPath;  ///< "user:password" lines for the ONVIF devices
    int discoveryDelayMs = 500;
    int answerMinMs = 0;  ///< each ONVIF SOAP answer takes a random time in [min, max]
    int answerMaxMs = 0;
    bool details = false;  ///< --list --json: the simulator's own facts too
    bool sharedMac = false;
    bool logRefused = false;  ///< --log also holds refused and unknown writes              ///<
                              ///< every ONVIF address on --interface itself
    std::vector<std::string> listeners;  ///< "ADDRESS[:PORT]" hosts that log what reaches them
};

/// Reads "user:password" lines (blank lines and lines starting with # are
/// skipped). False with the reason for an unreadable file or a bad line.
bool readCredentials(const std::string& path, std::vector<std::pair<std::string, std::string>>& out,
                     std::string& error);

/// "10.77.0.3" or "10.77.0.3:8081" (port 80 when none is given).
bool parseHostPort(const std::string& text, common::Ipv4& address, int& port);

/// Exit codes, the command lines' shared ones: 0 success (and --help), 1
/// run-time failure, 2 bad arguments.
inline constexpr int kExitOk = common::cli::kDone;
inline constexpr int kExitFailure = common::cli::kRefused;
inline constexpr int kExitUsage = common::cli::kUsage;

/// Parses argv into options. Returns -1 to go on, or the code to exit with
/// after help (0) or an argument error (2, with the reason on err).
int parseOptions(int argc, const char* const* argv, Options& options, std::ostream& out,
                 std::ostream& err);

/// `--list`: every device that a scanner will list, as JSON (the shape of
/// `brevik scan --json`) or as a table that also shows the faulty ones.
int printList(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace devsim
