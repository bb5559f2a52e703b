#pragma once
// SOAP over HTTP on libcurl's multi interface: many requests in flight on one
// thread, connections kept alive and bounded in number, and a poll that also
// watches the caller's own sockets (the discovery sockets) and can be woken
// from another thread.
//
// Not thread-safe except for wake(): one thread owns the client and runs
// every completion from inside poll().

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "searchlib/Auth.h"

namespace searchlib {

struct HttpResponse {
    bool answered = false;  ///< false: no connection or no answer in time
    long status = 0;
    std::string body;
    Challenges challenges;                  ///< of a 401
    std::vector<std::string> authenticate;  ///< the WWW-Authenticate values
};

struct HttpRequest {
    std::string url;
    std::string action;  ///< SOAP action, sent in the Content-Type
    std::string body;
    /// Extra header lines ("Authorization: Digest ...").
    std::vector<std::string> headers;
    /// Basic only: user and password handed to libcurl, which sends them with
    /// the request. Every other mode is carried in headers or the body.
    bool basic = false;
    std::string user;
    std::string password;
    std::chrono::milliseconds timeout{3000};
    bool closeAfter = false;  ///< the connection is not kept for another request
    std::function<void(HttpResponse)> done;
};

class HttpClient {
public:
    /// maxConnections bounds the open connections in all, maxPerHost those to
    /// one device, idle those kept open for reuse.
    HttpClient(long maxConnections, long maxPerHost, long idle);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Queues a request; its done() runs from a later poll(), exactly once,
    /// unless cancelAll() drops it first.
    void start(HttpRequest request);

    /// Moves transfers on and runs completions; waits up to timeout for
    /// network activity, a readable socket of extraSockets (readable[i] set)
    /// or wake().
    void poll(std::span<const int> extraSockets, std::vector<bool>& readable,
              std::chrono::milliseconds timeout);

    /// Ends a poll() in progress; safe from any thread.
    void wake();

    std::size_t inFlight() const;

    /// Drops every request without running its completion, wiping the
    /// credentials they held.
    void cancelAll();

private:
    struct Transfer;
    void finish(Transfer* transfer, bool transportOk);

    void* m_multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> m_transfers;
};

/// Overwrites a secret's bytes before its memory is given back.
void wipe(std::string& secret);

}  // namespace searchlib
