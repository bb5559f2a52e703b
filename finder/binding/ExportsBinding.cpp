#include "finder/binding/ExportsBinding.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/WipeText.h"

namespace finder::binding {

// What posted completions reach of the binding: it may be gone by the time they run.
struct ExportsBinding::Shared {
    SearchResults lastResults;
    // After the library's end its array is gone; completions still queued are dropped.
    bool libraryEnded = false;
    // Requests whose completion has not come yet, released when the library ends.
    std::vector<std::weak_ptr<Request>> outstanding;
    // One request at a time reaches the library (it may refuse a second one):
    // a search asked for while a setup is pending, with the duration meant for
    // it, starts when the setup's completion has run.
    bool setupPending = false;
    std::optional<int> deferredDuration;
    std::function<void()> deferredSearch;
};

// One operation, its address the library's context. It owns itself (selfRef)
// until its completion takes that reference over and posts it.
struct ExportsBinding::Request {
    common::Dispatcher* dispatcher = nullptr;
    std::weak_ptr<Shared> shared;
    std::weak_ptr<const void> requester;
    SearchDoneFn searchDone;
    SetupDoneFn setupDone;

    // Written by the library before it completes.
    const DeviceRecord* records = nullptr;
    std::int32_t count = 0;
    // The copy IPT_Setup reads; it stays put until the completion.
    DeviceRecord setupRecord{};

    std::shared_ptr<Request> selfRef;
    // Set by the first of: the completion, or the caller seeing the export refuse to start.
    std::atomic<bool> settled{false};
    // Written and read on the owner's thread only.
    bool refused = false;
};

namespace {

using Request = ExportsBinding::Request;

// Runs on whatever thread the library chooses: take the request over and post it.
std::shared_ptr<Request> takeOver(void* context) {
    auto* request = static_cast<Request*>(context);
    if (request == nullptr || request->settled.exchange(true)) return nullptr;
    return std::move(request->selfRef);
}

void KOVRA_CALL searchCompleted(void* context) {
    std::shared_ptr<Request> request = takeOver(context);
    if (!request) return;
    common::Dispatcher* dispatcher = request->dispatcher;
    dispatcher->post([request] {
        auto shared = request->shared.lock();
        if (!shared || shared->libraryEnded || request->refused) return;
        shared->lastResults = {request->records, request->count};
        if (request->requester.lock() && request->searchDone)
            request->searchDone(shared->lastResults);
    });
}

void KOVRA_CALL setupCompleted(void* context, std::uint32_t result) {
    std::shared_ptr<Request> request = takeOver(context);
    if (!request) return;
    common::Dispatcher* dispatcher = request->dispatcher;
    dispatcher->post([request, result] {
        auto shared = request->shared.lock();
        if (!shared || shared->libraryEnded) return;
        shared->setupPending = false;
        if (request->requester.lock() && request->setupDone) request->setupDone(result);
        if (auto start = std::exchange(shared->deferredSearch, nullptr)) start();
    });
}

}  // namespace

void ExportsBinding::track(const std::shared_ptr<Request>& request) {
    std::erase_if(m_shared->outstanding, [](const auto& weak) { return weak.expired(); });
    m_shared->outstanding.push_back(request);
}

ExportsBinding::ExportsBinding(LibraryExports& exports, common::Dispatcher& dispatcher)
    : m_exports(exports), m_dispatcher(dispatcher), m_shared(std::make_shared<Shared>()) {}

ExportsBinding::~ExportsBinding() {
    destroy();
}

void ExportsBinding::setDuration(int duration) {
    if (m_destroyed) return;
    // A search's duration must not shorten the setup still running.
    if (m_shared->setupPending) {
        m_shared->deferredDuration = duration;
        return;
    }
    m_exports.setDuration(duration);
}

int ExportsBinding::search(const RequesterToken& requester, SearchDoneFn done) {
    if (m_destroyed) return -1;
    // The library may reuse or free the previous array from here on.
    m_shared->lastResults = {};
    if (m_shared->setupPending) {
        // Counts as started: the completion comes once the search has run.
        m_shared->deferredSearch = [this, watched = requester.watch(),
                                    done = std::move(done)]() mutable {
            if (const auto duration = std::exchange(m_shared->deferredDuration, std::nullopt))
                m_exports.setDuration(*duration);
            auto late = done;
            if (startSearch(watched, std::move(done)) != KOVRA_SEARCH_STARTED && late &&
                watched.lock())
                late({});  // refused after all: an empty result ends the wait
        };
        return KOVRA_SEARCH_STARTED;
    }
    return startSearch(requester.watch(), std::move(done));
}

int ExportsBinding::startSearch(std::weak_ptr<const void> requester, SearchDoneFn done) {
    auto request = std::make_shared<Request>();
    request->dispatcher = &m_dispatcher;
    request->shared = m_shared;
    request->requester = std::move(requester);
    request->searchDone = std::move(done);
    request->selfRef = request;
    track(request);

    const int started =
        m_exports.search(&request->records, &searchCompleted, request.get(), &request->count);
    if (started != KOVRA_SEARCH_STARTED) {
        // No completion is coming; should one come all the same, it is dropped.
        request->refused = true;
        if (!request->settled.exchange(true)) request->selfRef.reset();
    }
    return started;
}

SearchResults ExportsBinding::lastResults() const {
    return m_shared->lastResults;
}

void ExportsBinding::setup(const kovra::RecordFields& record, const RequesterToken& requester,
                           SetupDoneFn done) {
    if (m_destroyed) return;
    auto request = std::make_shared<Request>();
    request->dispatcher = &m_dispatcher;
    request->shared = m_shared;
    request->requester = requester.watch();
    request->setupDone = std::move(done);
    request->setupRecord = kovra::toC(record);
    request->selfRef = request;
    track(request);
    m_shared->setupPending = true;

    m_exports.setup(&request->setupRecord, &setupCompleted, request.get());
}

bool ExportsBinding::setCredentials(std::string_view user, std::string_view password) {
    if (m_destroyed) return false;
    std::string userText(user);
    std::string passwordText(password);
    const bool taken = m_exports.setCredentials(userText.c_str(), passwordText.c_str()).has_value();
    // The library has its own copy now.
    common::wipeText(passwordText);
    return taken;
}

bool ExportsBinding::hasCredentialsExport() const {
    return !m_destroyed && m_exports.hasSetCredentials();
}

void ExportsBinding::destroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    m_exports.destroy();
    // No completion runs any more: release the requests that never got one.
    for (auto& weak : m_shared->outstanding)
        if (auto request = weak.lock())
            if (!request->settled.exchange(true)) request->selfRef.reset();
    m_shared->outstanding.clear();
    m_shared->lastResults = {};
    m_shared->deferredSearch = nullptr;
    m_shared->libraryEnded = true;
}

}  // namespace finder::binding
