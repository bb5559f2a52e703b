#pragma once
// A transport for the library's unit tests. Requests wait until the test
// answers them, or until a responder (a scripted device) does at the next
// poll; a request left unanswered past its timeout fails at a poll as
// libcurl's would. A poll with nothing to do moves the stepped clock on by
// its timeout, as a real wait would have taken that long.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "searchlib/Transport.h"
#include "tests/searchlib/SteppedClock.h"

namespace searchlib::testing {

class FakeTransport final : public Transport {
public:
    explicit FakeTransport(SteppedClock& clock) : m_clock(clock) {}

    /// Answers a request at the next poll; nothing leaves it waiting.
    std::function<std::optional<HttpResponse>(const HttpRequest&)> responder;
    /// Polls also report these sockets readable.
    bool socketsReadable = true;
    /// Called as each poll begins, before anything is answered.
    std::function<void()> beforePoll;

    RequestId start(HttpRequest request) override;
    void cancel(RequestId id) override;
    void cancelAll() override;
    void post(std::function<void()> task) override;
    void poll(std::span<const int> extraSockets, std::vector<bool>& readable,
              std::chrono::milliseconds timeout) override;

    /// Completes one waiting request now, as a poll would.
    void answer(RequestId id, HttpResponse response);
    /// The ids of the requests waiting, oldest first.
    std::vector<RequestId> waiting() const;
    const HttpRequest& request(RequestId id) const { return m_requests.at(id); }
    /// Every request started, oldest first (without their completions).
    const std::vector<HttpRequest>& started() const { return m_started; }
    const std::vector<RequestId>& cancelled() const { return m_cancelled; }
    std::size_t mostWaitingAtOnce() const { return m_mostWaiting; }
    std::size_t postedCount() const { return m_posted.size(); }

private:
    struct Waiting {
        HttpRequest request;
        LibraryClock::TimePoint started;
    };
    SteppedClock& m_clock;
    RequestId m_next = 1;
    std::map<RequestId, Waiting> m_waiting;
    std::map<RequestId, HttpRequest> m_requests;
    std::vector<HttpRequest> m_started;
    std::vector<RequestId> m_cancelled;
    std::vector<std::function<void()>> m_posted;
    std::size_t m_mostWaiting = 0;
};

/// A successful answer with this body.
HttpResponse okResponse(std::string body);
/// No answer: the connection failed or timed out.
HttpResponse silence();

}  // namespace searchlib::testing
