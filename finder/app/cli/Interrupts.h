#pragma once
// Ctrl-C while a device is being written: counted instead of ending the
// process, so that the command can wait for the write to finish and say
// what was sent. A second Ctrl-C stops the wait.

#include <atomic>

namespace finder::app::cli {

/// While it lives, SIGINT only counts into count(); the previous handling
/// comes back when it goes. One at a time.
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    /// The counter the handler raises (the same for every catcher).
    static std::atomic<int>& count();
};

}  // namespace finder::app::cli
