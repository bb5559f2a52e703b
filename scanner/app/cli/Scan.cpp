// brevik scan: one probe, a wait, the table in the chosen format.

#include <iomanip>
#include <ostream>

#include "scanner/app/cli/Commands.h"
#include "scanner/app/cli/Session.h"

namespace scanner::app::cli {

int runScan(const ScanArguments& args, CliEnvironment& env) {
    if (const int code = checkInterfaces(args.interfaces, env)) return code;
    Session session(env, *common::parseDotted(args.broadcast), args.interfaces);
    if (!session.listen()) return kRefused;
    // A probe that went out nowhere makes the scan a failure, whatever it
    // lists; when neither did, there is nothing to wait for.
    const int probes = session.probe();
    if (probes > 0) sleepFor(args.wait);
    const auto entries = session.table().entries();
    if (args.json)
        env.out << formatJson(entries);
    else if (args.csv)
        env.out << formatCsv(entries);
    else
        env.out << formatTable(entries);
    env.out << std::flush;
    if (args.stats)
        env.err << "devices: " << entries.size() << ", probe to last entry: " << std::fixed
                << std::setprecision(1) << session.lastEntryMs() << " ms\n";
    return probes == 2 ? kDone : kRefused;
}

}  // namespace scanner::app::cli
