#pragma once
// A Dispatcher whose queue runs only when its owner pumps it: the test version,
// and the command line's (which pumps it while it waits for a completion).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "common/Dispatcher.h"

namespace common {

class ManualDispatcher final : public Dispatcher {
public:
    void post(std::function<void()> fn) override;

    /// Runs everything queued so far, including what that work posts; returns how many ran.
    std::size_t runPending();
    /// Waits until something is queued or the timeout passes; true when something is queued.
    bool waitForWork(std::chrono::milliseconds timeout);
    std::size_t pending() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
};

}  // namespace common
