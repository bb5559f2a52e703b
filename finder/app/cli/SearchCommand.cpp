// kovra search: one search, the list on standard output.

#include <ostream>

#include "finder/app/cli/CommandLine.h"
#include "finder/app/cli/Output.h"
#include "finder/app/cli/Waiting.h"

namespace finder::app::cli {

int runSearch(const SearchArguments& args, CliEnvironment& env) {
    if (!args.user.empty()) {
        const auto password = readPassword(args.passwordFile, env);
        if (!password) return kUsage;
        offerCredentials(args.user, *password, env);
    }
    auto records = searchOnce(args.duration, env, args.order == PrintOrder::Arrival);
    if (!records) return kRefused;
    sortForOutput(*records, args.order);
    if (args.json)
        env.out << formatJson(*records);
    else if (args.csv)
        env.out << formatCsv(*records);
    else
        env.out << formatTable(*records);
    env.out << std::flush;
    return kDone;
}

}  // namespace finder::app::cli
