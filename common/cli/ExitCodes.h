#pragma once
// The exit codes every command line of the project shares, so that a script
// reads brevik's, kovra's and devsim's the same way. A tool may add codes of
// its own above these.

namespace common::cli {

enum ExitCode : int {
    kDone = 0,
    /// Refused, failed, or not verified.
    kRefused = 1,
    kUsage = 2,
};

}  // namespace common::cli
