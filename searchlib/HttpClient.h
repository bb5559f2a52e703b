#pragma once
// SOAP over HTTP on libcurl's multi interface: many requests in flight on one
// thread, connections kept alive and bounded in number, and a poll that also
// watches the caller's own sockets (the discovery sockets) and can be woken
// from another thread.
//
// Every libcurl result is checked. A request that libcurl refuses to take or
// that fails completes (from the next poll) unanswered, with libcurl's own
// words in HttpResponse::error.
//
// Not thread-safe except for wake(): one thread owns the client and runs
// every completion from inside poll(). One poll runs completions for a short
// turn only; those left over run from the next poll, which then does not
// wait. So a caller looks at its clock at least that often, however many
// transfers end at once.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "searchlib/Transport.h"

namespace searchlib {

class HttpClient final : public Transport {
public:
    /// maxConnections bounds the open connections in all, maxPerHost those to
    /// one device, idle those kept open for reuse.
    HttpClient(long maxConnections, long maxPerHost, long idle);
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    RequestId start(HttpRequest request) override;
    void cancel(RequestId id) override;
    /// Drops every request without running its completion, wiping the
    /// credentials they held, and every posted task.
    void cancelAll() override;
    void post(std::function<void()> task) override;
    void poll(std::span<const int> extraSockets, std::vector<bool>& readable,
              std::chrono::milliseconds timeout) override;

    /// Ends a poll() in progress; safe from any thread.
    /// False when libcurl could not wake the poll (it then ends at its timeout).
    bool wake();

    std::size_t inFlight() const;
    /// Why the multi handle could not be set up; empty when it works.
    const std::string& setupError() const { return m_setupError; }

private:
    struct Transfer;
    void finish(RequestId id, bool transportOk, const std::string& error);
    /// Takes a transfer out of the multi handle and frees it; the reason when
    /// libcurl refused (the handle is then kept until the multi handle goes).
    std::string detach(std::unique_ptr<Transfer> transfer);
    void failLater(RequestId id, const std::string& error);

    void* m_multi = nullptr;
    std::string m_setupError;
    RequestId m_nextId = 1;
    std::map<RequestId, std::unique_ptr<Transfer>> m_transfers;
    std::deque<std::function<void()>> m_posted;
    bool m_backlog = false;                          ///< finished transfers left for the next poll
    std::vector<std::unique_ptr<Transfer>> m_stuck;  ///< refused by curl_multi_remove_handle
};

}  // namespace searchlib
