#include "searchlib/LibraryWorker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceRecordCodec.h"
#include "common/net/NeighbourTable.h"
#include "common/net/PosixSocketLayer.h"
#include "onvif/Security.h"
#include "searchlib/DiscoverySockets.h"
#include "searchlib/HttpClient.h"
#include "searchlib/RecordFill.h"
#include "searchlib/SearchLoop.h"
#include "searchlib/SearchRun.h"
#include "searchlib/SetupRun.h"
#include "searchlib/Trace.h"

namespace searchlib {

namespace {

using std::chrono::milliseconds;

constexpr int kSearchNotStarted = -1;
constexpr int kBusy = -2;

std::string randomUuid() {
    std::vector<std::uint8_t> bytes = onvif::randomBytes(16);
    bytes.resize(16);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    char text[48];
    std::snprintf(text, sizeof text,
                  "uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                  bytes[15]);
    return text;
}

long connectionsFor(const LibraryOptions& options) {
    return options.maxConnections > 0 ? options.maxConnections : connectionBudget();
}

}  // namespace

// ---------------------------------------------------------------------------

struct LibraryWorker::Worker {
    explicit Worker(const LibraryOptions& o)
        // Every device being read keeps its connection between its reads, so
        // the reuse cache holds as many as are read at once: a smaller one
        // closes connections between a device's reads, and each read pays a
        // new connection and a new Digest challenge. A finished device's last
        // read closes its connection, so nothing done stays open.
        : options(o),
          http(connectionsFor(o), o.maxConnectionsPerHost,
               std::max(o.idleConnections, connectionsFor(o))) {
        this->options.maxConnections = connectionsFor(o);
    }
    ~Worker() { forgetLogins(); }

    LibraryOptions options;
    HttpClient http;
    std::thread thread;

    std::mutex mutex;  // guards job, busy
    std::condition_variable wakeUp;
    std::function<void(Worker&)> job;
    bool busy = false;
    std::atomic<bool> stopping{false};
    /// Set by destroy() called from one of this worker's own completions:
    /// the thread cannot join itself, so it frees the worker when it ends.
    bool freesItselfOnExit = false;

    // Touched by the worker thread only.
    std::vector<FoundDevice> known;
    std::vector<DeviceRecord> results;
    struct ProvenLogin {
        std::string endpoint;
        common::Ipv4 address;
        Credentials login;
    };
    std::vector<ProvenLogin> provenLogins;

    void loop();
    /// Marks the operation over, then runs its completion (so a caller that
    /// starts the next operation from its completion is not refused).
    void complete(const std::function<void()>& completion);

    /// Runs one search and calls searchDone once its records are in place;
    /// what the search leaves behind is cleaned up after that.
    void runSearch(DiscoverySockets& discovery, Trace& trace,
                   const std::vector<LocalInterface>& interfaces, milliseconds duration,
                   Credentials searchCredentials, const DeviceRecord** records, std::int32_t* count,
                   const std::function<void()>& searchDone);
    unsigned runSetup(const DeviceRecord& record, Trace& trace, milliseconds duration);
    void forgetLogins();
};

void LibraryWorker::Worker::loop() {
    for (;;) {
        std::function<void(Worker&)> next;
        {
            std::unique_lock lock(mutex);
            wakeUp.wait(lock, [&] { return job || stopping.load(); });
            if (!job) return;
            next = std::move(job);
            job = nullptr;
        }
        next(*this);  // every job completes its operation itself, whatever happens in it
        if (stopping.load()) {
            std::lock_guard lock(mutex);
            if (!job) return;
        }
    }
}

void LibraryWorker::Worker::complete(const std::function<void()>& completion) {
    {
        std::lock_guard lock(mutex);
        busy = false;
    }
    completion();
}

void LibraryWorker::Worker::forgetLogins() {
    for (ProvenLogin& proven : provenLogins) proven.login.clear();
    provenLogins.clear();
}

void LibraryWorker::Worker::runSearch(DiscoverySockets& discovery, Trace& trace,
                                      const std::vector<LocalInterface>& interfaces,
                                      milliseconds duration, Credentials searchCredentials,
                                      const DeviceRecord** records, std::int32_t* count,
                                      const std::function<void()>& searchDone) {
    const CallContext context{http, *options.clock, trace, stopping};
    auto run = std::make_unique<SearchRun>(
        options, context, std::move(searchCredentials),
        [this](const std::string& endpoint, const common::Ipv4& from) -> const Credentials* {
            for (const ProvenLogin& proven : provenLogins) {
                if (proven.endpoint == endpoint && proven.address == from) return &proven.login;
            }
            return nullptr;
        },
        duration, interfaces);
    std::vector<FoundDevice> found =
        runSearchLoop(*run, discovery, http, options, *options.clock, randomUuid);
    const auto since = [](auto from) {
        return std::to_string(
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - from)
                .count());
    };
    const auto ended = std::chrono::steady_clock::now();
    const auto deadlineLeft = [&] {
        return std::to_string(
            std::chrono::duration_cast<milliseconds>(run->deadline() - options.clock->now())
                .count());
    };
    // Only what the records need comes before the completion.
    discovery.close();
    const auto neighbours = common::net::machineNeighbourTable();
    results = fillRecords(found, neighbours);
    known = std::move(found);
    *records = results.empty() ? nullptr : results.data();
    *count = static_cast<std::int32_t>(results.size());
    trace.line("records ready: " + std::to_string(results.size()) + " in " + since(ended) +
               " ms, " + deadlineLeft() + " ms before the deadline");
    searchDone();
    // The reads the deadline cut off, up to one connection per device read
    // at once, are cancelled after the completion: closing a thousand
    // transfers would otherwise push it past the duration.
    const auto completed = std::chrono::steady_clock::now();
    const std::size_t inFlight = http.inFlight();
    run.reset();
    http.cancelAll();
    trace.line("after the completion: " + std::to_string(inFlight) + " requests cancelled in " +
               since(completed) + " ms");
}

unsigned LibraryWorker::Worker::runSetup(const DeviceRecord& record, Trace& trace,
                                         milliseconds duration) {
    const CallContext context{http, *options.clock, trace, stopping};
    SetupRun setup(context, known);
    const SetupOutcome outcome = setup.run(record, duration);
    http.cancelAll();
    if (outcome.code == KOVRA_SETUP_SUCCESS && outcome.loginProved && outcome.device) {
        // This login worked on this device: later searches read it with it.
        const kovra::RecordFields fields = kovra::fromC(record);
        Credentials login(std::string(kovra::fieldText(fields.userName)),
                          std::string(kovra::fieldText(fields.password)));
        std::vector<common::Ipv4> addresses{outcome.device->answeredFrom};
        if (outcome.newAddress) addresses.push_back(*outcome.newAddress);
        for (const common::Ipv4& address : addresses) {
            std::erase_if(provenLogins, [&](ProvenLogin& proven) {
                const bool same =
                    proven.endpoint == outcome.device->endpoint && proven.address == address;
                if (same) proven.login.clear();
                return same;
            });
            provenLogins.push_back(ProvenLogin{outcome.device->endpoint, address, login});
        }
    }
    return outcome.code;
}

// ---------------------------------------------------------------------------

LibraryWorker::LibraryWorker(LibraryOptions options)
    : m_options(std::move(options)),
      m_layer(m_options.socketLayer ? m_options.socketLayer
                                    : std::make_shared<common::net::PosixSocketLayer>()) {}

LibraryWorker::~LibraryWorker() {
    destroy();
}

void LibraryWorker::setDuration(int milliseconds) {
    m_duration.store(milliseconds);
}

bool LibraryWorker::submit(std::function<void(Worker&)> job) {
    std::lock_guard libraryLock(m_mutex);
    if (!m_worker) {
        auto worker = std::make_unique<Worker>(m_options);
        Worker* raw = worker.get();
        worker->thread = std::thread([raw] {
            raw->loop();
            if (raw->freesItselfOnExit) delete raw;
        });
        m_worker = std::move(worker);
    }
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->busy || m_worker->stopping.load()) return false;
    m_worker->busy = true;
    m_worker->job = std::move(job);
    m_worker->wakeUp.notify_one();
    return true;
}

int LibraryWorker::search(const DeviceRecord** records, SearchDone done, void* context,
                          std::int32_t* count) noexcept {
    if (!records || !count || !done) return kSearchNotStarted;
    const auto calledAt = std::chrono::steady_clock::now();
    try {
        std::shared_ptr<Trace> trace = Trace::fromEnvironment();
        const std::vector<LocalInterface> interfaces =
            m_options.interfaces ? *m_options.interfaces : multicastInterfaces(*m_layer);
        // Opened here, so that a search that cannot send says so at once.
        auto discovery = std::make_shared<DiscoverySockets>(m_layer, *trace);
        if (!discovery->open(interfaces, m_options.listenForHello, !m_options.interfaces)) {
            trace->line("search not started: no discovery socket could be opened");
            return kSearchNotStarted;
        }
        const int requested = m_duration.load();
        const milliseconds duration(requested >= 0 ? requested : 8000);
        Credentials credentials;
        {
            std::lock_guard lock(m_mutex);
            credentials = m_searchCredentials;
        }
        const bool accepted = submit([trace, discovery, interfaces, duration, credentials, records,
                                      count, done, context, calledAt](Worker& worker) mutable {
            bool completed = false;
            const auto searchDone = [&] {
                completed = true;
                discovery->close();
                worker.complete([&] { done(context); });
            };
            try {
                // The duration counts from the call, not from when the worker woke.
                const auto waited = std::chrono::duration_cast<milliseconds>(
                    std::chrono::steady_clock::now() - calledAt);
                worker.runSearch(*discovery, *trace, interfaces,
                                 std::max(milliseconds(0), duration - waited),
                                 std::move(credentials), records, count, searchDone);
            } catch (...) {
                worker.http.cancelAll();
                if (!completed) {
                    // Out of memory, most likely: the finder still gets its one completion.
                    trace->line("search failed inside the library: no devices returned");
                    worker.results.clear();
                    worker.known.clear();
                    *records = nullptr;
                    *count = 0;
                    searchDone();
                }
            }
        });
        if (!accepted) {
            trace->line("search not started: another operation is in flight");
            return kBusy;
        }
        return KOVRA_SEARCH_STARTED;
    } catch (...) {
        return kSearchNotStarted;
    }
}

int LibraryWorker::setup(const DeviceRecord& record, SetupDone done, void* context) noexcept {
    if (!done) return -1;
    // The record is copied here: the caller may reuse its memory at once.
    std::shared_ptr<DeviceRecord> copy;
    bool accepted = false;
    try {
        copy = std::make_shared<DeviceRecord>(record);
        std::shared_ptr<Trace> trace = Trace::fromEnvironment();
        const int requested = m_duration.load();
        const milliseconds duration(requested >= 0 ? requested : 20000);
        // The copy holds the password until the job wipes it.
        auto guard = std::make_shared<DumpGuard>();
        accepted = submit([copy, guard, trace, duration, done, context](Worker& worker) {
            unsigned code = KOVRA_SETUP_FAILED;
            try {
                code = worker.runSetup(*copy, *trace, duration);
            } catch (...) {
                trace->line("setup failed inside the library");
                worker.http.cancelAll();
                code = KOVRA_SETUP_FAILED;
            }
            std::memset(copy->password, 0, sizeof copy->password);
            worker.complete([&] { done(context, code); });
        });
        if (!accepted) trace->line("setup refused: another operation is in flight");
    } catch (...) {
        accepted = false;
    }
    if (!accepted) {
        if (copy) std::memset(copy->password, 0, sizeof copy->password);
        // Every setup gets its completion; one that cannot run fails at once.
        done(context, KOVRA_SETUP_FAILED);
        return kBusy;
    }
    return 0;
}

int LibraryWorker::setCredentials(const char* user, const char* password) noexcept {
    try {
        std::lock_guard lock(m_mutex);
        m_searchCredentials.clear();
        if (user && *user) {
            m_searchCredentials = Credentials(user, password ? password : "");
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

void LibraryWorker::destroy() noexcept {
    std::unique_ptr<Worker> worker;
    {
        std::lock_guard lock(m_mutex);
        worker = std::move(m_worker);
        m_searchCredentials.clear();
    }
    if (!worker) return;
    worker->stopping.store(true);
    {
        std::lock_guard lock(worker->mutex);
        worker->wakeUp.notify_all();
    }
    worker->http.wake();
    if (worker->thread.get_id() == std::this_thread::get_id()) {
        // Called from inside one of its completions: the thread cannot join
        // itself. It ends when the completion returns, runs no other job, and
        // frees the worker (and the logins it held) on its way out.
        worker->freesItselfOnExit = true;
        worker->thread.detach();
        worker.release();  // NOLINT: owned by its own thread from here on
        return;
    }
    worker->thread.join();
    worker->forgetLogins();
}

}  // namespace searchlib
