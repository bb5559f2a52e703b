#pragma once
// The HTTP side of every simulated camera, on one thread: listening sockets
// on the wildcard address (one per port), an epoll loop and a timer heap. A
// connection holds one request at a time, as a camera's web server does; an
// answer that waits for its time, a silent camera and an idle kept-alive
// connection hold no thread. So a thousand slow cameras cost no more threads
// than a thousand fast ones.
//
// Connections close when the client closes them, after an idle while with no
// request, and, for a request that is never answered, after a longer while.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>

#include "common/Octets.h"
#include "tools/devsim/onvif/AnswerPacing.h"
#include "tools/devsim/onvif/HttpWire.h"
#include "tools/devsim/runtime/TlsContext.h"

namespace devsim::runtime {

struct HttpPeer {
    common::Ipv4 local{};  ///< the address the client connected to
    int localPort = 0;
    common::Ipv4 remote{};
    int remotePort = 0;
};

/// What to do with a request: answer it, or never answer (a silent camera).
struct HttpReply {
    bool silent = false;
    onvif::ServiceResponse response;
};

struct HttpServerOptions {
    std::chrono::milliseconds idleClose{10'000};    ///< no request on a kept-alive connection
    std::chrono::milliseconds silentClose{60'000};  ///< a request that is never answered
    int answerMinMs = 0;
    int answerMaxMs = 0;
    std::uint64_t seed = 1;
};

struct HttpServerStats {
    std::uint64_t connections = 0;
    std::uint64_t requests = 0;
    std::uint64_t closedIdle = 0;
    std::uint64_t closedSilent = 0;
    std::size_t open = 0;
};

class HttpServer {
public:
    /// Called on the server's thread when a request's answer falls due.
    using Handler = std::function<HttpReply(const onvif::ParsedHttpRequest&, const HttpPeer&)>;

    HttpServer(Handler handler, HttpServerOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Listens on address:port (0.0.0.0 for every address), over TLS when
    /// tls; a port already listened on is left as it is. Safe from any
    /// thread, before or after start.
    bool listen(const common::Ipv4& address, int port, std::string& error, bool tls = false);
    bool start(std::string& error);
    void stop();
    HttpServerStats stats();

private:
    struct Connection;
    struct Timer {
        std::chrono::steady_clock::time_point at;
        std::uint64_t connection;
        std::uint64_t generation;
        bool operator>(const Timer& other) const { return at > other.at; }
    };

    void loop();
    void accept(int listener, bool tls);
    void onReadable(Connection& connection);
    void onWritable(Connection& connection);
    void advance(Connection& connection);
    void answer(Connection& connection);
    void send(Connection& connection, const std::string& bytes);
    void close(std::uint64_t id);
    /// read() or SSL_read(): bytes, 0 at the end, -1 for "not now", -2 for an error.
    long receive(Connection& connection, char* buffer, std::size_t size);
    /// write() or SSL_write(), with the same results.
    long transmit(Connection& connection, const char* data, std::size_t size);
    void arm(Connection& connection, std::chrono::steady_clock::time_point at);
    void watch(Connection& connection, bool readable, bool writable);

    Handler m_handler;
    HttpServerOptions m_options;
    onvif::AnswerPacing m_pacing;
    TlsContext m_tls;
    int m_epoll = -1;
    int m_wake = -1;
    int m_spare = -1;  ///< given up to accept-and-close when out of descriptors
    std::mutex m_listenMutex;
    std::map<std::pair<std::uint32_t, int>, int> m_listeners;  ///< (address, port) -> socket
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> m_timers;
    std::uint64_t m_nextId = 1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::mutex m_statsMutex;
    HttpServerStats m_stats;
};

}  // namespace devsim::runtime
