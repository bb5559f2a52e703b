// brevik scan: one probe, a wait, the table in the chosen format.

#include <iomanip>
#include <ostream>

#include "scanner/app/cli/Commands.h"
#include "scanner/app/cli/Session.h"

namespace scanner::app::cli {

int runScan(const ScanArguments& args, CliEnvironment& env) {
    // checkInterfaces returns nonzero only after printing why, so the scan stops before any socket
    // is bound.
    if (const int code = checkInterfaces(args.interfaces, env)) return code;
    Session session(env, *common::parseDotted(args.broadcast), args.interfaces);
    if (!session.listen()) return kRefused;
    // A probe that went out nowhere makes the scan a failure, whatever it
    // lists; when neither did, there is nothing to wait for.
    const int probes = session.probe();
    // Sleeps through the full wait, then reads the table once; replies after that are not listed.
    if (probes > 0) env.clock.sleepSeconds(args.wait);
    auto entries = session.table().entries();
    // Sorted before formatting, so the conflict marks are computed on the order printed.
    sortForOutput(entries, args.order);
    if (args.json)
        env.out << formatJson(entries);
    else if (args.csv)
        env.out << formatCsv(entries);
    else
        env.out << formatTable(entries, env.sockets.localAddresses());
    env.out << std::flush;
    // Notes and hints go to standard error, so standard output holds only the table, JSON or CSV.
    for (const auto& mac : session.families().heardOnBoth())
        env.err << "Note: " << common::formatMacColon(mac)
                << " answered on both ports (4022 and 4000): two devices share this MAC "
                   "address, and the list shows the one heard last. 'brevik set' needs "
                   "--family 1 or --family 2 for it.\n";
    env.err << sharedMacNotes(entries);
    if (probes == 0)
        env.err << "No probe went out, so no device could answer. Check that the network "
                   "cable is plugged in and that the interface is up with an IPv4 address "
                   "(ip -4 address), or name the interface with --interface.\n";
    else if (entries.empty())
        env.err << "No device answered within " << args.wait
                << " s. Check that the firewall lets UDP ports 4022 and 4000 in, that the "
                   "network cable is plugged in, and, on a PC with several networks, give the "
                   "subnet's broadcast address with --broadcast (for example --broadcast "
                   "192.168.1.255).\n";
    // The time from the probe to the table's last change; 0 when it last changed before the probe.
    if (args.stats)
        env.err << "devices: " << entries.size() << ", probe to last entry: " << std::fixed
                << std::setprecision(1) << session.lastEntryMs() << " ms\n";
    // One probe of two failing still makes the exit code kRefused, even when devices answered the
    // other.
    return probes == 2 ? kDone : kRefused;
}

}  // namespace scanner::app::cli
