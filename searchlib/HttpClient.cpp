#include "searchlib/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace searchlib {

namespace {

// Larger answers are not device-management answers; stop reading them.
constexpr std::size_t kMaxBody = 1 << 20;

// How long one poll runs completions. A thousand reads that end together
// (each completion parses its answer and starts the next request) take tens
// of milliseconds on a busy machine: enough to carry a search past its end
// if its loop could not look at the clock in between.
constexpr std::chrono::milliseconds kCompletionTurn{10};

CURLcode globalInit() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

using Clock = std::chrono::steady_clock;

}  // namespace

struct HttpClient::Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;  // in the multi handle
    HttpRequest request;
    HttpResponse response;
    Clock::time_point started = Clock::now();
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
        forgetSecrets();
    }
    void forgetSecrets() {
        wipe(request.password);
        wipe(request.user);
        wipe(request.body);  // may hold a UsernameToken
        for (std::string& header : request.headers) wipe(header);
    }
};

namespace {

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    if (body->size() + bytes > kMaxBody) return 0;  // ends the transfer as an error
    body->append(data, bytes);
    return bytes;
}

std::size_t readHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* response = static_cast<HttpResponse*>(user);
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    constexpr std::string_view kName = "www-authenticate:";
    if (line.size() > kName.size()) {
        bool match = true;
        for (std::size_t i = 0; i < kName.size() && match; ++i) {
            match = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        }
        if (match) {
            std::string value(line.substr(kName.size()));
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
                value.pop_back();
            const Challenges found = readChallenges({value});
            response->challenges.digest = response->challenges.digest || found.digest;
            response->challenges.basic = response->challenges.basic || found.basic;
            if (response->authenticate.size() < 8) response->authenticate.push_back(value);
        }
    }
    return bytes;
}

// Collects the first failing setopt: any of them failing leaves a request we
// cannot trust, so it is not sent.
struct Options {
    CURL* easy;
    CURLcode first = CURLE_OK;
    template <typename T>
    void set(CURLoption option, T value) {
        const CURLcode result = curl_easy_setopt(easy, option, value);
        if (first == CURLE_OK) first = result;
    }
};

}  // namespace

HttpClient::HttpClient(long maxConnections, long maxPerHost, long idle) {
    if (const CURLcode init = globalInit(); init != CURLE_OK) {
        m_setupError = std::string("curl_global_init: ") + curl_easy_strerror(init);
        return;
    }
    m_multi = curl_multi_init();
    if (!m_multi) {
        m_setupError = "curl_multi_init failed";
        return;
    }
    for (const auto& [option, value] : {std::pair{CURLMOPT_MAX_TOTAL_CONNECTIONS, maxConnections},
                                        std::pair{CURLMOPT_MAX_HOST_CONNECTIONS, maxPerHost},
                                        std::pair{CURLMOPT_MAXCONNECTS, idle}}) {
        const CURLMcode result = curl_multi_setopt(m_multi, option, value);
        if (result != CURLM_OK && m_setupError.empty()) {
            m_setupError = std::string("curl_multi_setopt: ") + curl_multi_strerror(result);
        }
    }
}

HttpClient::~HttpClient() {
    cancelAll();
    if (m_multi) curl_multi_cleanup(m_multi);
}

void HttpClient::failLater(RequestId id, const std::string& error) {
    m_posted.push_back([this, id, error] { finish(id, false, error); });
}

Transport::RequestId HttpClient::start(HttpRequest request) {
    const RequestId id = m_nextId++;
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->request = std::move(request);
    Transfer& t = *transfer;
    m_transfers.emplace(id, std::move(transfer));
    if (!m_multi) {
        failLater(id, m_setupError);
        return id;
    }
    t.easy = curl_easy_init();
    if (!t.easy) {
        failLater(id, "curl_easy_init failed");
        return id;
    }
    const HttpRequest& r = t.request;
    const std::string contentType =
        "Content-Type: application/soap+xml; charset=utf-8; action=\"" + r.action + "\"";
    std::vector<std::string> lines{contentType, "Expect:"};  // no 100-continue round trip
    lines.insert(lines.end(), r.headers.begin(), r.headers.end());
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(t.headers, line.c_str());
        if (!grown) {
            failLater(id, "out of memory for a header");
            return id;
        }
        t.headers = grown;
    }
    Options options{t.easy};
    options.set(CURLOPT_ERRORBUFFER, t.errorText);
    options.set(CURLOPT_URL, r.url.c_str());
    options.set(CURLOPT_POST, 1L);
    options.set(CURLOPT_POSTFIELDS, r.body.c_str());
    options.set(CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
    options.set(CURLOPT_HTTPHEADER, t.headers);
    options.set(CURLOPT_WRITEFUNCTION, writeBody);
    options.set(CURLOPT_WRITEDATA, &t.response.body);
    options.set(CURLOPT_HEADERFUNCTION, readHeader);
    options.set(CURLOPT_HEADERDATA, &t.response);
    options.set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, r.timeout.count())));
    options.set(CURLOPT_CONNECTTIMEOUT_MS,
                static_cast<long>(std::clamp<long long>(r.timeout.count(), 1, 2000)));
    options.set(CURLOPT_NOSIGNAL, 1L);
    if (r.closeAfter) options.set(CURLOPT_FORBID_REUSE, 1L);
    // Credentials go only where the request is aimed: no redirects, and none
    // of libcurl's environment-driven proxies.
    options.set(CURLOPT_FOLLOWLOCATION, 0L);
    options.set(CURLOPT_PROXY, "");
    options.set(CURLOPT_PROTOCOLS_STR, "http,https");
    // Devices carry self-signed certificates; the address came from the device itself.
    options.set(CURLOPT_SSL_VERIFYPEER, 0L);
    options.set(CURLOPT_SSL_VERIFYHOST, 0L);
    if (r.basic) {
        options.set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        options.set(CURLOPT_USERNAME, r.user.c_str());
        options.set(CURLOPT_PASSWORD, r.password.c_str());
    }
    options.set(CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    if (options.first != CURLE_OK) {
        failLater(id, std::string("curl_easy_setopt: ") + curl_easy_strerror(options.first));
        return id;
    }
    const CURLMcode added = curl_multi_add_handle(m_multi, t.easy);
    if (added != CURLM_OK) {
        failLater(id, std::string("curl_multi_add_handle: ") + curl_multi_strerror(added));
        return id;
    }
    t.added = true;
    t.started = Clock::now();
    return id;
}

void HttpClient::cancel(RequestId id) {
    const auto found = m_transfers.find(id);
    if (found == m_transfers.end()) return;
    // Removing one easy handle halts just that transfer and closes its
    // connection, so an abandoned device's socket is freed at once.
    std::unique_ptr<Transfer> owned = std::move(found->second);
    m_transfers.erase(found);
    detach(std::move(owned));
}

std::string HttpClient::detach(std::unique_ptr<Transfer> transfer) {
    if (!transfer->added) return {};
    const CURLMcode removed = curl_multi_remove_handle(m_multi, transfer->easy);
    if (removed == CURLM_OK) {
        transfer->added = false;
        return {};
    }
    // libcurl still holds the easy handle: freeing it now would leave the multi
    // handle pointing at freed memory. It is kept, without its secrets, until
    // the multi handle is gone.
    transfer->forgetSecrets();
    m_stuck.push_back(std::move(transfer));
    return std::string("curl_multi_remove_handle: ") + curl_multi_strerror(removed);
}

void HttpClient::post(std::function<void()> task) {
    m_posted.push_back(std::move(task));
}

void HttpClient::poll(std::span<const int> extraSockets, std::vector<bool>& readable,
                      std::chrono::milliseconds timeout) {
    readable.assign(extraSockets.size(), false);
    if (!m_multi) {
        // Nothing can be sent; still run what is posted (the failures).
        auto posted = std::move(m_posted);
        m_posted.clear();
        for (auto& task : posted) task();
        return;
    }
    std::vector<curl_waitfd> extra(extraSockets.size());
    for (std::size_t i = 0; i < extraSockets.size(); ++i) {
        extra[i].fd = extraSockets[i];
        extra[i].events = CURL_WAIT_POLLIN;
        extra[i].revents = 0;
    }
    int running = 0;
    CURLMcode result = curl_multi_perform(m_multi, &running);
    const int waitMs = m_posted.empty() && !m_backlog
                           ? static_cast<int>(std::max<long long>(0, timeout.count()))
                           : 0;
    m_backlog = false;
    if (result == CURLM_OK) {
        result = curl_multi_poll(m_multi, extra.data(), static_cast<unsigned>(extra.size()), waitMs,
                                 nullptr);
    }
    if (result == CURLM_OK) {
        for (std::size_t i = 0; i < extra.size(); ++i) {
            readable[i] = (extra[i].revents & CURL_WAIT_POLLIN) != 0;
        }
        // The connections that became ready are served now.
        result = curl_multi_perform(m_multi, &running);
    }
    if (result != CURLM_OK) {
        // The multi handle is broken: every request in it fails with the reason,
        // rather than waiting for an end that will not come.
        const std::string reason = std::string("curl_multi: ") + curl_multi_strerror(result);
        std::vector<RequestId> all;
        for (const auto& [id, transfer] : m_transfers) all.push_back(id);
        for (const RequestId id : all) finish(id, false, reason);
    } else {
        const auto turnEnds = Clock::now() + kCompletionTurn;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            // Those still queued stay in libcurl for the next poll.
            if (queued > 0 && Clock::now() >= turnEnds) m_backlog = true;
            if (message->msg != CURLMSG_DONE) {
                if (m_backlog) break;
                continue;
            }
            char* pointer = nullptr;
            if (curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &pointer) != CURLE_OK) {
                continue;
            }
            const auto id = static_cast<RequestId>(reinterpret_cast<std::uintptr_t>(pointer));
            const CURLcode code = message->data.result;
            std::string error;
            if (code != CURLE_OK) {
                const auto found = m_transfers.find(id);
                error = found != m_transfers.end() && found->second->errorText[0]
                            ? found->second->errorText
                            : curl_easy_strerror(code);
            }
            finish(id, code == CURLE_OK, error);
            if (m_backlog) break;
        }
    }
    // Tasks posted before this poll run now; those they post wait for the next.
    auto posted = std::move(m_posted);
    m_posted.clear();
    for (auto& task : posted) task();
}

void HttpClient::finish(RequestId id, bool transportOk, const std::string& error) {
    const auto found = m_transfers.find(id);
    if (found == m_transfers.end()) return;
    std::unique_ptr<Transfer> owned = std::move(found->second);
    m_transfers.erase(found);
    HttpResponse response = std::move(owned->response);
    response.answered = transportOk;
    response.error = error;
    response.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - owned->started);
    if (transportOk &&
        curl_easy_getinfo(owned->easy, CURLINFO_RESPONSE_CODE, &response.status) != CURLE_OK) {
        response.answered = false;
        response.error = "no HTTP status";
    }
    auto done = std::move(owned->request.done);
    // Credentials are wiped before the completion can start more.
    const std::string stuck = detach(std::move(owned));
    if (!stuck.empty() && response.error.empty()) response.error = stuck;
    if (done) done(std::move(response));
}

bool HttpClient::wake() {
    // Without it, the poll ends at its own timeout (at most 200 ms) instead.
    return m_multi != nullptr && curl_multi_wakeup(m_multi) == CURLM_OK;
}

std::size_t HttpClient::inFlight() const {
    return m_transfers.size();
}

void HttpClient::cancelAll() {
    for (auto& [id, transfer] : m_transfers) detach(std::move(transfer));
    m_transfers.clear();
    m_posted.clear();
}

}  // namespace searchlib
