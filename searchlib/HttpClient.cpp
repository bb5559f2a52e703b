#include "searchlib/HttpClient.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <poll.h>

#include <algorithm>
#include <mutex>

namespace searchlib {

namespace {

// Larger answers are not device-management answers; stop reading them.
constexpr std::size_t kMaxBody = 1 << 20;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

struct HttpClient::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    HttpResponse response;
    bool overflow = false;

    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
        wipe(request.password);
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

}  // namespace

HttpClient::HttpClient(long maxConnections, long maxPerHost, long idle) {
    globalInit();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, maxConnections);
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, maxPerHost);
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, idle);
}

HttpClient::~HttpClient() {
    cancelAll();
    curl_multi_cleanup(m_multi);
}

void HttpClient::start(HttpRequest request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    const HttpRequest& r = transfer->request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
    const std::string contentType =
        "Content-Type: application/soap+xml; charset=utf-8; action=\"" + r.action + "\"";
    transfer->headers = curl_slist_append(nullptr, contentType.c_str());
    // No "Expect: 100-continue" round trip for small bodies.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    for (const std::string& header : r.headers) {
        transfer->headers = curl_slist_append(transfer->headers, header.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->response.body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer->response);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<long long>(r.timeout.count(), 2000)));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (r.closeAfter) curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // Credentials go only where the request is aimed: no redirects, and none
    // of libcurl's environment-driven proxies.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Devices carry self-signed certificates; the address came from the device itself.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    if (r.basic) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(easy, CURLOPT_USERNAME, r.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, r.password.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_multi_add_handle(m_multi, easy);
    m_transfers.push_back(std::move(transfer));
}

void HttpClient::poll(std::span<const int> extraSockets, std::vector<bool>& readable,
                      std::chrono::milliseconds timeout) {
    std::vector<curl_waitfd> extra(extraSockets.size());
    for (std::size_t i = 0; i < extraSockets.size(); ++i) {
        extra[i].fd = extraSockets[i];
        extra[i].events = CURL_WAIT_POLLIN;
        extra[i].revents = 0;
    }
    int running = 0;
    curl_multi_perform(m_multi, &running);
    curl_multi_poll(m_multi, extra.data(), static_cast<unsigned>(extra.size()),
                    static_cast<int>(std::max<long long>(0, timeout.count())), nullptr);
    readable.assign(extraSockets.size(), false);
    for (std::size_t i = 0; i < extra.size(); ++i) {
        readable[i] = (extra[i].revents & CURL_WAIT_POLLIN) != 0;
    }
    curl_multi_perform(m_multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* pointer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &pointer);
        finish(static_cast<Transfer*>(pointer), message->data.result == CURLE_OK);
    }
}

void HttpClient::finish(Transfer* transfer, bool transportOk) {
    curl_multi_remove_handle(m_multi, transfer->easy);
    const auto found = std::find_if(m_transfers.begin(), m_transfers.end(),
                                    [&](const auto& item) { return item.get() == transfer; });
    if (found == m_transfers.end()) return;
    std::unique_ptr<Transfer> owned = std::move(*found);
    m_transfers.erase(found);
    HttpResponse response = std::move(owned->response);
    response.answered = transportOk;
    if (transportOk) curl_easy_getinfo(owned->easy, CURLINFO_RESPONSE_CODE, &response.status);
    auto done = std::move(owned->request.done);
    owned.reset();  // credentials wiped before the completion can start more
    if (done) done(std::move(response));
}

void HttpClient::wake() {
    curl_multi_wakeup(m_multi);
}

std::size_t HttpClient::inFlight() const {
    return m_transfers.size();
}

void HttpClient::cancelAll() {
    for (auto& transfer : m_transfers) curl_multi_remove_handle(m_multi, transfer->easy);
    m_transfers.clear();
}

}  // namespace searchlib
