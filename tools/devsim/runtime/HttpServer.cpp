/*
 * Serves the HTTP and HTTPS connections of every simulated camera on one thread. listen registers
 * sockets with epoll, start launches loop, and loop dispatches readiness to accept, onReadable and
 * onWritable and fires timers from a heap. Bytes collect in a connection's input until advance
 * parses a full request. The request waits for its paced time, then answer calls the handler, and
 * send queues the response for onWritable to flush. Each connection has one live timer, replaced
 * through a generation count, that either answers a waiting request or closes an idle or silent
 * connection.
 */
#include "tools/devsim/runtime/HttpServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/net/TcpListener.h"
#include "tools/devsim/IdentityDraw.h"

namespace devsim::runtime {

using Clock = std::chrono::steady_clock;

namespace {

// epoll's data word: connections by id, the others by tag and descriptor.
constexpr std::uint64_t kListenerTag = std::uint64_t{1} << 63;
// A listener carries kListenerTag with its descriptor in the low 32 bits, plus kTlsTag if it
// speaks TLS; the eventfd is kWakeTag alone. Connection ids, counted from 1, are stored bare.
constexpr std::uint64_t kWakeTag = std::uint64_t{1} << 62;
constexpr std::uint64_t kTlsTag = std::uint64_t{1} << 61;  // with kListenerTag

// More than any request a client may send (head and body together): a client
// that sends more while its request waits is dropped.
constexpr std::size_t kMaxBuffered = onvif::kMaxHeadBytes + onvif::kMaxBodyBytes + 4096;

// Copies the four network-order bytes as they stand, giving the octets in dotted order.
common::Ipv4 addressOf(const sockaddr_in& a) {
    common::Ipv4 out{};
    std::memcpy(out.data(), &a.sin_addr.s_addr, 4);
    return out;
}

}  // namespace

// State goes from Reading to Waiting once a full request is parsed. After an answer it returns to
// Reading, or goes to Silent when the handler declines to answer. in keeps unparsed bytes,
// including a pipelined request, and out keeps bytes not yet written.
struct HttpServer::Connection {
    enum class State { Reading, Waiting, Silent };
    std::uint64_t id = 0;
    int fd = -1;
    HttpPeer peer;
    State state = State::Reading;
    std::string in;
    std::string out;
    onvif::ParsedHttpRequest request;  ///< Waiting: the request being worked on
    bool continueSent = false;
    bool closeAfterWrite = false;
    // Set when a read reports end of stream or fails; an answer given after it closes the
    // connection.
    bool peerClosed = false;
    bool readable = true;  ///< what epoll watches
    bool writable = false;
    std::uint64_t generation = 0;    ///< timers of an older generation are stale
    SSL* tls = nullptr;              ///< a session over TLS
    bool readWaitsForWrite = false;  ///< TLS: a read needs the socket writable first
};

HttpServer::HttpServer(Handler handler, HttpServerOptions options)
    : m_handler(std::move(handler)),
      m_options(options),
      m_pacing(options.answerMinMs, options.answerMaxMs, options.seed) {
    // Failures here surface in start, which checks m_epoll and m_wake.
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // A descriptor held in reserve and released in accept only when the process runs out of
    // descriptors.
    m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

HttpServer::~HttpServer() {
    stop();
    for (const auto& [key, fd] : m_listeners) ::close(fd);
    for (const int fd : {m_epoll, m_wake, m_spare})
        if (fd >= 0) ::close(fd);
}

bool HttpServer::listen(const common::Ipv4& address, int port, std::string& error, bool tls) {
    std::lock_guard lock(m_listenMutex);
    // The TLS context opens with the first TLS listener and is reused afterwards.
    if (tls && !m_tls.isOpen() && !m_tls.open(error)) return false;
    const auto key = std::make_pair(toNumber(address), port);
    // A repeated address and port returns success and keeps the existing socket, whatever tls asks
    // for.
    if (m_listeners.count(key)) return true;
    const int fd =
        common::net::openTcpListener({address, static_cast<std::uint16_t>(port)}, 4096, error);
    if (fd < 0) return false;
    epoll_event event{};
    event.events = EPOLLIN;
    // Carrying the descriptor in the event lets loop call accept without reading m_listeners.
    event.data.u64 = kListenerTag | (tls ? kTlsTag : 0) | static_cast<std::uint32_t>(fd);
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        error = std::string("epoll_ctl() failed: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_listeners[key] = fd;
    return true;
}

bool HttpServer::start(std::string& error) {
    if (m_epoll < 0 || m_wake < 0) {
        error = std::string("epoll or eventfd failed: ") + std::strerror(errno);
        return false;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeTag;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
    m_thread = std::thread([this] { loop(); });
    return true;
}

void HttpServer::stop() {
    // exchange lets the body run only once, whether stop is called directly or from the
    // destructor.
    if (m_stopping.exchange(true)) return;
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        // The eventfd write wakes epoll_wait at once; joining before the cleanup below keeps the
        // loop thread off the connections being freed.
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    for (auto& [id, connection] : m_connections) {
        if (connection->tls) SSL_free(connection->tls);
        ::close(connection->fd);
    }
    m_connections.clear();
}

HttpServerStats HttpServer::stats() {
    std::lock_guard lock(m_statsMutex);
    return m_stats;
}

void HttpServer::loop() {
    epoll_event events[256];
    auto nextForget = Clock::now() + std::chrono::seconds(10);
    while (!m_stopping) {
        int timeout = 1000;
        // Finds the earliest live timer, discarding those whose connection is gone or was rearmed.
        // A timer 2.3 ms away gives a 3 ms wait; the 1000 ms cap keeps the 10-second pacing
        // cleanup turning.
        while (!m_timers.empty()) {
            const Timer& top = m_timers.top();
            const auto it = m_connections.find(top.connection);
            if (it == m_connections.end() || it->second->generation != top.generation) {
                m_timers.pop();  // stale
                continue;
            }
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(top.at - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(wait, 0, 1000));
            break;
        }
        const int count = ::epoll_wait(m_epoll, events, 256, timeout);
        for (int i = 0; i < count; ++i) {
            const std::uint64_t data = events[i].data.u64;
            // The eventfd only wakes the loop; its counter is never read back.
            if (data == kWakeTag) continue;
            if (data & kListenerTag) {
                accept(static_cast<int>(data & 0xFFFFFFFF), (data & kTlsTag) != 0);
                continue;
            }
            // An event for a connection closed earlier in this batch finds nothing and is skipped.
            const auto it = m_connections.find(data);
            if (it == m_connections.end()) continue;
            Connection& connection = *it->second;
            // Hang-up and error go through onReadable too, where the failing read marks
            // peerClosed.
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) onReadable(connection);
            // onReadable may have closed it.
            const auto again = m_connections.find(data);
            if (again != m_connections.end() && (events[i].events & EPOLLOUT))
                onWritable(*again->second);
        }
        const auto now = Clock::now();
        // Fired in time order, with the same staleness test, because handlers above may have
        // rearmed or closed a connection.
        while (!m_timers.empty() && m_timers.top().at <= now) {
            const Timer timer = m_timers.top();
            m_timers.pop();
            const auto it = m_connections.find(timer.connection);
            if (it == m_connections.end() || it->second->generation != timer.generation) continue;
            Connection& connection = *it->second;
            switch (connection.state) {
                case Connection::State::Waiting:
                    answer(connection);
                    break;
                // Reading: no complete request within idleClose of the last bytes, the accept or
                // the last answer.
                case Connection::State::Reading: {
                    std::lock_guard lock(m_statsMutex);
                    ++m_stats.closedIdle;
                }
                    close(connection.id);
                    break;
                case Connection::State::Silent: {
                    std::lock_guard lock(m_statsMutex);
                    ++m_stats.closedSilent;
                }
                    close(connection.id);
                    break;
            }
        }
        if (now >= nextForget) {
            m_pacing.forgetIdle(now);
            nextForget = now + std::chrono::seconds(10);
        }
    }
}

void HttpServer::accept(int listener, bool tls) {
    while (true) {
        sockaddr_in remote{};
        socklen_t length = sizeof remote;
        const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&remote), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if ((errno == EMFILE || errno == ENFILE) && m_spare >= 0) {
                // Out of descriptors: take the connection and close it at
                // once, rather than leave it in the backlog to wake us forever.
                ::close(m_spare);
                const int dropped = ::accept(listener, nullptr, nullptr);
                if (dropped >= 0) ::close(dropped);
                // Reopened so the next shortage can be handled the same way.
                m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                continue;
            }
            return;
        }
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

        auto connection = std::make_unique<Connection>();
        connection->id = m_nextId++;
        connection->fd = fd;
        connection->peer = {addressOf(local), ntohs(local.sin_port), addressOf(remote),
                            ntohs(remote.sin_port)};
        if (tls) {
            // A failed TLS accept drops the connection without counting it.
            connection->tls = m_tls.accept(fd);
            if (!connection->tls) {
                ::close(fd);
                continue;
            }
        }
        epoll_event event{};
        // Read-only, matching the readable and writable defaults that watch compares against.
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = connection->id;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            continue;
        }
        Connection& added = *connection;
        m_connections.emplace(added.id, std::move(connection));
        {
            std::lock_guard lock(m_statsMutex);
            ++m_stats.connections;
            m_stats.open = m_connections.size();
        }
        // The idle timer starts at accept, so a client that connects and never sends is closed
        // after idleClose.
        arm(added, Clock::now() + m_options.idleClose);
    }
}

void HttpServer::watch(Connection& connection, bool readable, bool writable) {
    // Skips the system call when nothing changes; the flags hold what epoll was last asked to
    // watch.
    if (connection.readable == readable && connection.writable == writable) return;
    connection.readable = readable;
    connection.writable = writable;
    epoll_event event{};
    event.events = (readable ? EPOLLIN | EPOLLRDHUP : 0u) | (writable ? EPOLLOUT : 0u);
    event.data.u64 = connection.id;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.fd, &event);
}

void HttpServer::arm(Connection& connection, Clock::time_point at) {
    // The new generation makes every earlier timer of this connection stale, so an answer's timer
    // replaces the idle one.
    ++connection.generation;
    m_timers.push({at, connection.id, connection.generation});
}

void HttpServer::onReadable(Connection& connection) {
    char buffer[16384];
    bool received = false;
    while (true) {
        const long n = receive(connection, buffer, sizeof buffer);
        if (n > 0) {
            received = true;
            // A silent camera reads and forgets.
            if (connection.state != Connection::State::Silent)
                connection.in.append(buffer, static_cast<std::size_t>(n));
            // Checked after appending, so one read may pass the limit before the drop; Silent
            // appends nothing and is never dropped for size.
            if (connection.in.size() > kMaxBuffered) {
                close(connection.id);
                return;
            }
            continue;
        }
        // End of stream and an error both count as the peer having closed; -1 only means no more
        // data for now.
        if (n == 0 || n == -2) connection.peerClosed = true;
        break;
    }
    switch (connection.state) {
        case Connection::State::Silent:
            if (connection.peerClosed) close(connection.id);
            return;
        case Connection::State::Waiting:
            // The answer is still worked on (a write still takes effect);
            // afterwards the connection closes.
            if (connection.peerClosed) watch(connection, false, connection.writable);
            return;
        case Connection::State::Reading: {
            if (received) arm(connection, Clock::now() + m_options.idleClose);
            // Saved because advance may close and destroy the connection.
            const std::uint64_t id = connection.id;
            advance(connection);
            // At the end of its input a closed connection would wake epoll
            // for ever: stop watching it for reading.
            const auto it = m_connections.find(id);
            if (it != m_connections.end() && it->second->peerClosed)
                watch(*it->second, false, it->second->writable);
            return;
        }
    }
}

void HttpServer::advance(Connection& connection) {
    // While a request waits or a final response is being written, later bytes stay in in, so one
    // request is handled at a time.
    if (connection.state != Connection::State::Reading || connection.closeAfterWrite) return;
    const onvif::HttpParse parse = onvif::parseHttpRequest(connection.in);
    switch (parse.status) {
        case onvif::HttpParse::Status::Incomplete:
            if (connection.peerClosed) {
                close(connection.id);
                return;
            }
            // Sent once per request; continueSent is reset when the request completes.
            if (parse.awaitsContinue && !connection.continueSent) {
                connection.continueSent = true;
                send(connection, "HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        case onvif::HttpParse::Status::Bad:
            connection.in.clear();
            connection.closeAfterWrite = true;
            send(connection,
                 onvif::formatHttpResponse(
                     onvif::plainResponse(parse.errorStatus, parse.error + "\n"), true));
            return;
        case onvif::HttpParse::Status::Complete:
            break;
    }
    // Only this request's bytes are removed; a pipelined one stays for answer to parse.
    connection.in.erase(0, parse.consumed);
    connection.request = parse.request;
    connection.continueSent = false;
    connection.state = Connection::State::Waiting;
    const auto now = Clock::now();
    // A time that is not in the future answers at once; otherwise the answer timer replaces the
    // idle one.
    const auto at = m_pacing.answerAt(toNumber(connection.peer.local), now);
    if (at <= now)
        answer(connection);
    else
        arm(connection, at);
}

void HttpServer::answer(Connection& connection) {
    const HttpReply reply = m_handler(connection.request, connection.peer);
    {
        std::lock_guard lock(m_statsMutex);
        ++m_stats.requests;
    }
    if (reply.silent) {
        // Accept, read, and never answer: the client's own timeout ends it,
        // or ours does.
        connection.state = Connection::State::Silent;
        connection.in.clear();
        // The silentClose timer replaces any other; the connection lasts until it fires or the
        // peer closes.
        arm(connection, Clock::now() + m_options.silentClose);
        if (connection.peerClosed) close(connection.id);
        return;
    }
    const bool closing = connection.peerClosed || !connection.request.keepAlive();
    // Set before send, because send may finish the write and close the connection at once; hence
    // the lookup by id.
    connection.state = Connection::State::Reading;
    connection.closeAfterWrite = closing;
    const std::uint64_t id = connection.id;
    send(connection, onvif::formatHttpResponse(reply.response, closing));
    const auto it = m_connections.find(id);
    if (it == m_connections.end() || closing) return;
    arm(*it->second, Clock::now() + m_options.idleClose);
    advance(*it->second);  // a request sent before this answer
}

void HttpServer::send(Connection& connection, const std::string& bytes) {
    // Tries to write at once; whatever does not fit waits for EPOLLOUT.
    connection.out += bytes;
    onWritable(connection);
}

void HttpServer::onWritable(Connection& connection) {
    // A TLS read stalled on writing is retried first; it may close the connection, hence the
    // lookup.
    if (connection.readWaitsForWrite) {
        connection.readWaitsForWrite = false;
        const std::uint64_t id = connection.id;
        onReadable(connection);
        const auto it = m_connections.find(id);
        if (it == m_connections.end()) return;
    }
    while (!connection.out.empty()) {
        const long n = transmit(connection, connection.out.data(), connection.out.size());
        // The socket is full: watch for writability and resume later, with out holding the rest.
        if (n == -1) {
            watch(connection, connection.readable, true);
            return;
        }
        if (n < 0) {
            close(connection.id);
            return;
        }
        connection.out.erase(0, static_cast<std::size_t>(n));
    }
    if (connection.closeAfterWrite) {
        close(connection.id);
        return;
    }
    // All written: stop watching for writes, and keep reading only while the peer is open.
    watch(connection, !connection.peerClosed, false);
}

long HttpServer::receive(Connection& connection, char* buffer, std::size_t size) {
    while (true) {
        if (connection.tls) {
            const int n = SSL_read(connection.tls, buffer, static_cast<int>(size));
            if (n > 0) return n;
            switch (SSL_get_error(connection.tls, n)) {
                case SSL_ERROR_WANT_READ:
                    return -1;
                case SSL_ERROR_WANT_WRITE:
                    // TLS must write before this read can go on; onWritable reruns the read once
                    // the socket can take it.
                    connection.readWaitsForWrite = true;
                    watch(connection, connection.readable, true);
                    return -1;
                case SSL_ERROR_ZERO_RETURN:
                    // A close_notify from the peer counts as an ordinary end of stream.
                    return 0;
                default:
                    return -2;  // a failed handshake included
            }
        }
        const ssize_t n = ::read(connection.fd, buffer, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
    }
}

long HttpServer::transmit(Connection& connection, const char* data, std::size_t size) {
    while (true) {
        if (connection.tls) {
            const int n = SSL_write(connection.tls, data, static_cast<int>(size));
            if (n > 0) return n;
            const int reason = SSL_get_error(connection.tls, n);
            // Both wants map to -1, so onWritable waits for writability either way.
            return reason == SSL_ERROR_WANT_WRITE || reason == SSL_ERROR_WANT_READ ? -1 : -2;
        }
        // MSG_NOSIGNAL turns a write to a reset connection into an error, reported as -2, instead
        // of SIGPIPE.
        const ssize_t n = ::send(connection.fd, data, size, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
    }
}

void HttpServer::close(std::uint64_t id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second->fd, nullptr);
    if (it->second->tls) {
        SSL_shutdown(it->second->tls);  // a close_notify if it fits; no waiting
        SSL_free(it->second->tls);
    }
    ::close(it->second->fd);
    m_connections.erase(it);
    std::lock_guard lock(m_statsMutex);
    m_stats.open = m_connections.size();
}

}  // namespace devsim::runtime
