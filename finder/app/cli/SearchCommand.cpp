// kovra search: one search, the list on standard output.

#include <algorithm>
#include <optional>
#include <ostream>

#include "finder/app/cli/CommandLine.h"
#include "finder/app/cli/Output.h"
#include "finder/app/cli/Waiting.h"
#include "finder/model/UnreadValues.h"

namespace finder::app::cli {

namespace {

/// Says how many devices kept their settings to themselves, and what helps.
void noteUnread(const std::vector<kovra::RecordFields>& records, bool loggedIn, std::ostream& err) {
    // Only devices whose settings flag is set are counted. When there are none, nothing is written
    // to err.
    const auto unread = std::count_if(records.begin(), records.end(), [](const auto& r) {
        return model::unreadValues(r).settings;
    });
    if (unread == 0) return;
    const bool one = unread == 1;
    err << unread << (one ? " device" : " devices") << " of " << records.size() << " did not show "
        << (one ? "its" : "their") << " network settings";
    if (loggedIn)
        err << " with this login (is the user name or password wrong for " << (one ? "it" : "them")
            << "?).\n";
    else
        err << " without a login; give --user and --password-file to read them.\n";
}

}  // namespace

// The password is read first, so an unreadable file exits 2 before any network check or search.
// The credentials are handed over before the search starts.
int runSearch(const SearchArguments& args, CliEnvironment& env) {
    std::optional<std::string> password;
    if (!args.user.empty()) {
        password = readPassword(args.passwordFile, env);
        if (!password) return kUsage;
    }
    if (!haveUsableInterface(env)) return kRefused;
    if (password) offerCredentials(args.user, *password, env);
    // Arrival asks searchOnce to keep the library's order. An empty result still prints (a table
    // with "0 devices") and exits 0; only a nullopt gives kRefused.
    auto records = searchOnce(args.duration, env, args.order == PrintOrder::Arrival);
    if (!records) return kRefused;
    sortForOutput(*records, args.order);
    if (args.json)
        env.out << formatJson(*records);
    else if (args.csv)
        env.out << formatCsv(*records);
    else
        env.out << formatTable(*records);
    // Standard output is flushed before the note goes to err, so the list appears first when both
    // go to one terminal.
    env.out << std::flush;
    // The login wording is used only when a password was given and the library has a credentials
    // export. Otherwise the advice to log in is printed.
    noteUnread(*records, password && env.library.hasCredentialsExport(), env.err);
    return kDone;
}

}  // namespace finder::app::cli
