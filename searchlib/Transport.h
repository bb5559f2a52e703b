#pragma once
// The seam between the library's parts and HTTP: start a request, cancel
// it, and have small tasks run later on the same thread. HttpClient is the
// real one; the tests' fake answers from a script.
//
// Completions and posted tasks run only from the owner's poll(), never from
// inside start(), cancel() or post(): a part that fails at once and starts
// the next piece of work from its completion therefore never grows the
// stack, however many fail in a row.

#include <chrono>
#include <cstdint>
#include <functional>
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
    /// Why there was no answer (the HTTP library's own words), for the trace.
    std::string error;
    std::chrono::milliseconds elapsed{0};
};

struct HttpRequest {
    std::string url;
    std::string action;  ///< SOAP action, sent in the Content-Type
    std::string body;
    /// Extra header lines ("Authorization: Digest ...").
    std::vector<std::string> headers;
    /// Basic only: user and password handed to the HTTP library, which sends
    /// them with the request. Every other mode is carried in headers or the body.
    bool basic = false;
    std::string user;
    std::string password;
    std::chrono::milliseconds timeout{3000};
    bool closeAfter = false;  ///< the connection is not kept for another request
    std::function<void(HttpResponse)> done;
};

class Transport {
public:
    using RequestId = std::uint64_t;
    virtual ~Transport() = default;

    /// Queues a request; its done() runs from a later poll(), exactly once,
    /// unless the request is cancelled first. Never 0.
    virtual RequestId start(HttpRequest request) = 0;
    /// Drops one request (its connection too): done() never runs. An id that
    /// has completed or was never given is ignored.
    virtual void cancel(RequestId id) = 0;
    /// Drops every request and every posted task.
    virtual void cancelAll() = 0;
    /// Runs task from the next poll(), after the completions due then.
    virtual void post(std::function<void()> task) = 0;
    /// Moves transfers on and runs completions and posted tasks; waits up to
    /// timeout for network activity or a readable socket of extraSockets
    /// (readable[i] set), less when a task is posted.
    virtual void poll(std::span<const int> extraSockets, std::vector<bool>& readable,
                      std::chrono::milliseconds timeout) = 0;
};

/// Overwrites a secret's bytes before its memory is given back.
void wipe(std::string& secret);

}  // namespace searchlib
