/*
 * Carries out the waiting and input steps the commands share. pumpUntil drives the dispatcher
 * until a completion flag is set, and searchOnce builds on it: it starts a library search, waits
 * for the callback and turns the result array into records. readPassword, offerCredentials and
 * haveUsableInterface are the preparations a command makes before it reaches the network. Each
 * failure is explained on env.err and returned as nullopt or false.
 */
#include "finder/app/cli/Waiting.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

#include "finder/app/MainTexts.h"
#include "finder/model/DeviceList.h"

namespace finder::app::cli {

using Clock = std::chrono::steady_clock;

bool pumpUntil(CliEnvironment& env, const bool& done, std::chrono::milliseconds limit,
               const std::function<bool()>& stop) {
    // The deadline is fixed once, so the time spent running completions counts against the limit.
    const auto deadline = Clock::now() + limit;
    // Completions already posted run before the first test, so a result that is already in ends
    // the wait without sleeping.
    env.dispatcher.runPending();
    while (!done) {
        // stop is asked before each wait, so a stop request is seen within one slice even when no
        // work arrives.
        if (stop && stop()) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) return false;
        // Each wait lasts at most 200 ms, so stop and the deadline are checked at least that
        // often; for example, 450 ms left gives waits of at most 200, 200 and 50 ms.
        env.dispatcher.waitForWork(std::min(left, std::chrono::milliseconds(200)));
        env.dispatcher.runPending();
    }
    return true;
}

std::optional<std::string> readPassword(const std::string& path, CliEnvironment& env) {
    std::string line;
    if (path == "-") {
        if (!std::getline(env.in, line)) {
            env.err << "kovra: --password-file -: standard input ended without a line; give "
                       "the password as its first line.\n";
            return std::nullopt;
        }
    } else {
        // A directory opens as a stream on some systems and reads as empty; a
        // FIFO or a device would block or never end.
        std::error_code error;
        // The error-code overload does not throw, so a missing path and one whose status cannot be
        // read both get the open-failure message.
        const auto status = std::filesystem::status(path, error);
        if (error || !std::filesystem::exists(status)) {
            env.err << "kovra: --password-file: cannot open '" << path << "'.\n";
            return std::nullopt;
        }
        if (!std::filesystem::is_regular_file(status)) {
            env.err << "kovra: --password-file: '" << path
                    << "' is not a regular file; give a file whose first line is the password, "
                       "or '-' for standard input.\n";
            return std::nullopt;
        }
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            env.err << "kovra: --password-file: cannot open '" << path << "'.\n";
            return std::nullopt;
        }
        if (!std::getline(file, line)) {
            env.err << "kovra: --password-file: '" << path
                    << "' is empty; its first line must be the password.\n";
            return std::nullopt;
        }
    }
    // A CRLF line end leaves '\r' after getline, and dropping it keeps the password as typed. An
    // empty first line is returned as an empty password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void offerCredentials(const std::string& user, const std::string& password, CliEnvironment& env) {
    // With no user name, no credentials are handed over at all.
    if (user.empty()) return;
    if (!env.library.setCredentials(user, password))
        env.err << "kovra: this search library takes no credentials; devices show only what "
                   "they show without a login.\n";
}

bool haveUsableInterface(CliEnvironment& env) {
    // With no interface lister in env, the check is skipped and the search is allowed.
    if (!env.interfaces) return true;
    if (!common::net::chooseInterfaces(env.interfaces(), {}).chosen.empty()) return true;
    env.err << "kovra: no usable network interface: none is up with an IPv4 address and "
               "broadcast (loopback aside), so no camera can be found. Connect the PC to the "
               "cameras' network and try again.\n";
    return false;
}

std::optional<std::vector<kovra::RecordFields>> searchOnce(int duration, CliEnvironment& env,
                                                           bool libraryOrder) {
    bool done = false;
    binding::SearchResults results;
    binding::RequesterToken token;
    env.library.setDuration(duration);
    // Anything other than KOVRA_SEARCH_STARTED means the callback is not waited for.
    if (env.library.search(token, [&](binding::SearchResults r) {
            results = r;
            done = true;
        }) != KOVRA_SEARCH_STARTED) {
        env.err << texts::kSearchNotStarted << '\n';
        return std::nullopt;
    }
    const auto limit = std::chrono::milliseconds(duration) + env.grace;
    if (!pumpUntil(env, done, limit)) {
        env.err << "kovra: the search library did not finish the search within "
                << limit.count() / 1000.0 << " s.\n";
        return std::nullopt;
    }
    // The list's first order: model ascending.
    model::DeviceList list;
    // The list checks and sorts the raw array with a default SortState. A rejected array is
    // reported, and whatever entries the list holds after the failed rebuild are returned rather
    // than nullopt.
    if (list.rebuild(results.records, results.count, model::SortState{}) !=
        model::RebuildResult::Ok) {
        env.err << "kovra: the search library returned an unusable result array; "
                   "treating it as empty.\n";
        return list.entries();
    }
    if (!libraryOrder) return list.entries();
    // The array passed the list's checks: its records, in its own order.
    std::vector<kovra::RecordFields> found;
    // Reached only after rebuild accepted the array, so each record is decoded from its fixed
    // kSize slice and dereferenced without a check; for example, the third record starts at byte 2
    // * kSize.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(results.records);
    for (std::int32_t i = 0; i < results.count; ++i)
        found.push_back(*kovra::decodeRecord(std::span(
            bytes + static_cast<std::size_t>(i) * kovra::record::kSize, kovra::record::kSize)));
    return found;
}

}  // namespace finder::app::cli
