#pragma once
// The library behind the IPT_* exports: one worker thread that runs one
// search or setup at a time, discovery sockets and HTTP requests multiplexed
// on it, and the results and logins that outlive an operation.
//
// Calls may come from any thread. A second operation while one is in flight
// is refused (a search returns non-zero, a setup completes at once with
// 4104). Every completion runs on the worker thread, exactly once per started
// operation, and never after destroy() has returned: destroy() stops the
// operation in flight, lets it complete with what it has, and joins. No
// exception leaves these calls.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kovra.h"
#include "searchlib/FoundDevice.h"

namespace searchlib {

class LibraryWorker {
public:
    explicit LibraryWorker(LibraryOptions options = {});
    ~LibraryWorker();
    LibraryWorker(const LibraryWorker&) = delete;
    LibraryWorker& operator=(const LibraryWorker&) = delete;

    void setDuration(int milliseconds);
    int search(const DeviceRecord** records, SearchDone done, void* context,
               std::int32_t* count) noexcept;
    int setup(const DeviceRecord& record, SetupDone done, void* context) noexcept;
    int setCredentials(const char* user, const char* password) noexcept;
    void destroy() noexcept;

private:
    struct Worker;
    /// Creates the worker if needed and hands it the job, in one critical
    /// section, so that a destroy() on another thread cannot free the worker
    /// between the two. False when an operation is in flight or stopping.
    bool submit(std::function<void(Worker&)> job);

    LibraryOptions m_options;
    std::shared_ptr<common::net::SocketLayer> m_layer;
    std::atomic<int> m_duration{8000};
    std::mutex m_mutex;  // guards the fields below and the worker's start and stop
    std::unique_ptr<Worker> m_worker;
    Credentials m_searchCredentials;
};

}  // namespace searchlib
