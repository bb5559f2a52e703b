#pragma once
// Shared by the commands: waiting for a completion, and reading the password.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "finder/app/cli/CommandLine.h"

namespace finder::app::cli {

/// Runs posted completions until done is set or limit has passed; true when
/// done. stop, when given, is asked between waits and ends the wait early.
bool pumpUntil(CliEnvironment& env, const bool& done, std::chrono::milliseconds limit,
               const std::function<bool()>& stop = {});

/// The first line of path ("-": standard input), without its line end;
/// nullopt when it cannot be read: path is not a regular file, the file is
/// empty, or standard input ends first (the reason goes to env.err, never the
/// content).
std::optional<std::string> readPassword(const std::string& path, CliEnvironment& env);

/// Hands the credentials to the library, or says on standard error that it cannot take them.
void offerCredentials(const std::string& user, const std::string& password, CliEnvironment& env);

/// False, after saying so, when no interface is up with an IPv4 address and
/// broadcast: a search could reach no camera.
bool haveUsableInterface(CliEnvironment& env);

/// Runs one search with the given duration; the records in list order
/// (model ascending), or in the library's own order when libraryOrder is set;
/// nullopt after printing why not.
std::optional<std::vector<kovra::RecordFields>> searchOnce(int duration, CliEnvironment& env,
                                                           bool libraryOrder = false);

}  // namespace finder::app::cli
