// brevik scan: one probe, a wait, the table in the chosen format.

#include <iomanip>
#include <ostream>

#include "scanner/app/cli/Commands.h"
#include "scanner/app/cli/Session.h"

namespace scanner::app::cli {

int runScan(const ScanArguments& args, CliEnvironment& env) {
    Session session(env, *common::parseDotted(args.broadcast));
    if (!session.listen()) return kRefused;
    session.probe();
    sleepFor(args.wait);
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
    return kDone;
}

}  // namespace scanner::app::cli
