/*
 * Fakes the HTTP Transport on a simulated clock. start logs a copy of each request without its
 * callback and keeps the original waiting; answer, cancel and poll remove waiting requests. poll
 * asks the responder about each waiting request, times out overdue ones and runs posted tasks.
 * When nothing happens it advances the clock by the timeout or to the nearest request deadline, so
 * tests never wait in real time.
 */
#include "tests/searchlib/FakeTransport.h"

namespace searchlib::testing {

HttpResponse okResponse(std::string body) {
    HttpResponse response;
    response.answered = true;
    response.status = 200;
    response.body = std::move(body);
    return response;
}

// An unanswered response with an error only; poll reuses it for timeouts with another message.
HttpResponse silence() {
    HttpResponse response;
    response.error = "Connection refused";
    return response;
}

// Ids rise from m_next; m_mostWaiting keeps the highest number of requests waiting at once.
Transport::RequestId FakeTransport::start(HttpRequest request) {
    const RequestId id = m_next++;
    HttpRequest copy = request;
    copy.done = nullptr;
    m_started.push_back(copy);
    m_requests.emplace(id, std::move(copy));
    m_waiting.emplace(id, Waiting{std::move(request), m_clock.now()});
    m_mostWaiting = std::max(m_mostWaiting, m_waiting.size());
    return id;
}

void FakeTransport::cancel(RequestId id) {
    // An unknown or finished id does nothing and is not logged as cancelled.
    if (m_waiting.erase(id) > 0) m_cancelled.push_back(id);
}

void FakeTransport::cancelAll() {
    for (const auto& [id, waiting] : m_waiting) m_cancelled.push_back(id);
    m_waiting.clear();
    // Posted tasks are dropped without running.
    m_posted.clear();
}

void FakeTransport::post(std::function<void()> task) {
    m_posted.push_back(std::move(task));
}

void FakeTransport::answer(RequestId id, HttpResponse response) {
    const auto found = m_waiting.find(id);
    if (found == m_waiting.end()) return;
    // The callback is taken and the entry erased before the call, so a callback that starts or
    // cancels requests sees this one gone, and an id is answered at most once.
    auto done = std::move(found->second.request.done);
    m_waiting.erase(found);
    if (done) done(std::move(response));
}

std::vector<Transport::RequestId> FakeTransport::waiting() const {
    std::vector<RequestId> out;
    for (const auto& [id, waiting] : m_waiting) out.push_back(id);
    return out;
}

void FakeTransport::poll(std::span<const int> extraSockets, std::vector<bool>& readable,
                         std::chrono::milliseconds timeout) {
    if (beforePoll) beforePoll();
    readable.assign(extraSockets.size(), socketsReadable);
    bool happened = false;
    // What is due now: scripted answers and requests past their timeout.
    for (const RequestId id : waiting()) {
        const auto found = m_waiting.find(id);
        if (found == m_waiting.end()) continue;  // cancelled by an earlier completion
        std::optional<HttpResponse> response;
        if (responder) response = responder(found->second.request);
        // A scripted response comes before the timeout check: a request started at 0 with a 500 ms
        // timeout times out at 500 only if the responder gives nothing.
        if (!response && m_clock.now() >= found->second.started + found->second.request.timeout) {
            response = silence();
            response->error = "Timeout was reached";
        }
        if (response) {
            happened = true;
            answer(id, std::move(*response));
        }
    }
    // Tasks posted while these run wait for the next poll.
    auto posted = std::move(m_posted);
    m_posted.clear();
    happened = happened || !posted.empty();
    for (auto& task : posted) task();
    // With a 1000 ms timeout and a request due in 300 ms, the clock advances 300 ms, so the next
    // poll times that request out.
    if (!happened && timeout.count() > 0) {
        // Nothing came: the wait took its whole time, or until the next timeout.
        std::chrono::milliseconds step = timeout;
        for (const auto& [id, waiting] : m_waiting) {
            const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(
                waiting.started + waiting.request.timeout - m_clock.now());
            if (due.count() > 0) step = std::min(step, due);
        }
        m_clock.advance(step);
    }
}

}  // namespace searchlib::testing
