/*
 * Queues posted work under one mutex and runs it only when the owner calls runPending. waitForWork
 * lets the owner sleep until post signals the condition variable.
 */
#include "common/ManualDispatcher.h"

#include <utility>

namespace common {

void ManualDispatcher::post(std::function<void()> fn) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(fn));
    }
    // Notifies after the lock is released, so a woken waiter does not block straight away on the
    // mutex.
    m_posted.notify_all();
}

std::size_t ManualDispatcher::runPending() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(m_mutex);
            // The queue is checked again on every pass, so work posted by a running item also runs
            // in this call. The call returns only once the queue is found empty.
            if (m_queue.empty()) return ran;
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Run outside the lock: the work may post more.
        next();
        ++ran;
    }
}

bool ManualDispatcher::waitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The predicate guards against spurious wakeups and returns true immediately when work is
    // already queued.
    return m_posted.wait_for(lock, timeout, [this] { return !m_queue.empty(); });
}

std::size_t ManualDispatcher::pending() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

}  // namespace common
