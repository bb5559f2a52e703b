/*
 * Drives the simulator on two UDP sockets, one per family port, and a signalfd, all in one poll()
 * loop. Each turn waits for a datagram, a signal, the simulator's next deadline or the end of the
 * run, whichever comes first. Received datagrams go to onDatagram with the family of the socket
 * they arrived on. Whatever collectDue then returns is sent from the socket of that datagram's
 * family. A summary of simulator and send counts is printed when the loop ends.
 */
#include "tools/devsim/runtime/EventLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "common/net/PacketInfoSend.h"
#include "common/net/PosixSocketLayer.h"

namespace devsim::runtime {

using scanner::protocol::Family;

namespace {

// Closes its descriptor when destroyed, so every early return in runEventLoop releases the sockets
// and the signalfd; a negative value owns nothing.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

/// A listening and sending socket for one family port; -1 with the reason on err.
int openPort(const Options& options, std::uint16_t port, std::ostream& err) {
    common::net::PosixSocketLayer sockets;
    using common::net::SocketOption;
    const int fd = sockets.createUdp();
    if (fd < 0) {
        err << "devsim: socket() failed: " << std::strerror(errno) << '\n';
        return -1;
    }
    // Non-blocking is required because the receive loop reads until recvfrom fails and sendOne
    // relies on EAGAIN; broadcast permission lets replies go to a broadcast address.
    if (sockets.setOption(fd, SocketOption::NonBlocking, 1) != 0 ||
        sockets.setOption(fd, SocketOption::ReuseAddress, 1) != 0 ||
        sockets.setOption(fd, SocketOption::Broadcast, 1) != 0) {
        err << "devsim: setsockopt() failed: " << std::strerror(errno) << '\n';
        sockets.close(fd);
        return -1;
    }
    // A probe answered by thousands of devices is a burst both ways: our own
    // broadcasts come back to us as well. Ask for room; as root the layer
    // passes the system cap, otherwise the cap applies.
    if (options.socketBufferBytes > 0) {
        // Results are not checked: a size the system refuses leaves the default, and the port
        // still opens.
        sockets.setOption(fd, SocketOption::ReceiveBuffer, options.socketBufferBytes);
        sockets.setOption(fd, SocketOption::SendBuffer, options.socketBufferBytes);
    }
    if (sockets.bind(fd, {options.bindAddress, port}) != 0) {
        err << "devsim: cannot bind " << common::formatDotted(options.bindAddress) << ':' << port
            << ": " << std::strerror(errno) << '\n';
        sockets.close(fd);
        return -1;
    }
    return fd;
}

// Totals for the summary line: sent counts each accepted sendto, retried counts each wait for
// buffer room, and failed counts each datagram given up.
struct SendCounters {
    std::uint64_t sent = 0;
    std::uint64_t retried = 0;
    std::uint64_t failed = 0;
};

/// Sends one datagram; when the socket's buffer is full, waits for room
/// rather than dropping (a lost reply would look like a scanner fault).
void sendOne(int fd, const Outgoing& datagram, SendCounters& counters, bool verbose,
             std::ostream& err) {
    const sockaddr_in to = common::net::toSockaddr(datagram.to);
    // At most 1000 tries, each wait bounded to 1 ms by poll, so one datagram can hold the loop for
    // about a second before it counts as failed.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const ssize_t result = ::sendto(fd, datagram.bytes.data(), datagram.bytes.size(), 0,
                                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (result >= 0) {
            ++counters.sent;
            return;
        }
        if (errno == EINTR) continue;
        // Only a full buffer is worth waiting for; any other error ends the tries at once.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) break;
        ++counters.retried;
        pollfd writable{fd, POLLOUT, 0};
        ::poll(&writable, 1, 1);
    }
    ++counters.failed;
    if (verbose)
        err << "devsim: sendto " << common::formatDotted(datagram.to.address) << ':'
            << datagram.to.port << " failed: " << std::strerror(errno) << '\n';
}

// Rounds up, so a deadline 2.3 ms away gives 3, not 2, and poll does not wake just before it and
// spin. A past deadline gives 0, and anything over a minute becomes 60000.
int millisecondsUntil(TimePoint deadline, TimePoint now) {
    if (deadline <= now) return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<long long>(wait, 60'000));
}

}  // namespace

int runEventLoop(Simulator& simulator, const Options& options, std::ostream& err) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGUSR1);
    // Blocked so the signals do not take their default action but queue on the signalfd, where the
    // loop reads them as data.
    if (::sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
        err << "devsim: cannot block signals: " << std::strerror(errno) << '\n';
        return kExitFailure;
    }
    FileDescriptor signalFd(::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
    FileDescriptor first(openPort(options, scanner::protocol::kFirstFamilyPort, err));
    if (first.get() < 0) return kExitFailure;
    FileDescriptor second(openPort(options, scanner::protocol::kSecondFamilyPort, err));
    if (second.get() < 0) return kExitFailure;
    if (signalFd.get() < 0) {
        err << "devsim: signalfd() failed: " << std::strerror(errno) << '\n';
        return kExitFailure;
    }

    const auto& devices = simulator.devices();
    std::size_t firstCount = 0;
    for (const auto& d : devices) firstCount += d.settings.family == Family::First ? 1 : 0;
    err << "devsim: listening, " << devices.size() << " devices (" << firstCount
        << " first family on 4022, " << devices.size() - firstCount << " second family on 4000)\n"
        << std::flush;

    const TimePoint started = Clock::now();
    // Zero or less means run until a signal; fractional seconds work, e.g. 1.5 ends the run 1.5 s
    // after started.
    const std::optional<TimePoint> end =
        options.durationSeconds > 0
            ? std::optional(started + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(options.durationSeconds)))
            : std::nullopt;
    simulator.start(started);

    std::array<pollfd, 3> fds{pollfd{first.get(), POLLIN, 0}, pollfd{second.get(), POLLIN, 0},
                              pollfd{signalFd.get(), POLLIN, 0}};
    // A datagram longer than 2048 bytes reaches the simulator truncated to the buffer's size.
    std::array<std::uint8_t, 2048> buffer{};
    std::vector<Outgoing> due;
    SendCounters counters;
    bool running = true;
    while (running) {
        TimePoint now = Clock::now();
        if (end && now >= *end) break;
        std::optional<TimePoint> wake = simulator.nextDeadline();
        // Wake at the earlier of the next deadline and the end of the run; with neither, timeout
        // -1 waits for a datagram or a signal.
        if (end && (!wake || *end < *wake)) wake = end;
        const int timeout = wake ? millisecondsUntil(*wake, now) : -1;
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            err << "devsim: poll() failed: " << std::strerror(errno) << '\n';
            return kExitFailure;
        }
        if (fds[2].revents & POLLIN) {
            signalfd_siginfo info{};
            // SIGUSR1 asks for short updates and keeps running; SIGTERM or SIGINT clears running,
            // so this turn's datagrams and due replies are still handled before the loop ends.
            while (::read(signalFd.get(), &info, sizeof info) == sizeof info) {
                if (info.ssi_signo == SIGUSR1)
                    simulator.requestShortUpdates(Clock::now());
                else
                    running = false;
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (!(fds[static_cast<std::size_t>(i)].revents & POLLIN)) continue;
            const Family family = i == 0 ? Family::First : Family::Second;
            // A bounded batch per wake, so that a flood on one port cannot
            // hold back the replies that fall due meanwhile.
            for (int taken = 0; taken < 4096; ++taken) {
                sockaddr_in source{};
                socklen_t sourceLength = sizeof source;
                const ssize_t length =
                    ::recvfrom(fds[static_cast<std::size_t>(i)].fd, buffer.data(), buffer.size(),
                               MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&source), &sourceLength);
                // Any failure ends this port's batch, including EAGAIN once the socket is empty.
                if (length < 0) break;
                common::net::Endpoint from;
                // s_addr is already in network order, so its bytes copy straight into the octets;
                // only the port needs ntohs.
                std::memcpy(from.address.data(), &source.sin_addr.s_addr, 4);
                from.port = ntohs(source.sin_port);
                // Compared only so that verbose mode can tell a probe from a modify command.
                const SimulatorStats before = simulator.stats();
                simulator.onDatagram(family,
                                     std::span(buffer.data(), static_cast<std::size_t>(length)),
                                     from, Clock::now());
                if (options.verbose) {
                    const SimulatorStats& after = simulator.stats();
                    if (after.probes != before.probes)
                        err << "devsim: probe on " << scanner::protocol::portOf(family) << " from "
                            << common::formatDotted(from.address) << '\n';
                    if (after.modifies != before.modifies)
                        err << "devsim: modify command on " << scanner::protocol::portOf(family)
                            << " from " << common::formatDotted(from.address) << " applied\n";
                }
            }
        }
        due.clear();
        // Collected after reading, so replies that fell due meanwhile leave in this same turn.
        simulator.collectDue(Clock::now(), due);
        for (const Outgoing& datagram : due)
            sendOne(datagram.family == Family::First ? first.get() : second.get(), datagram,
                    counters, options.verbose, err);
    }

    const SimulatorStats& stats = simulator.stats();
    err << "devsim: stopped; probes " << stats.probes << ", modify commands " << stats.modifies
        << ", replies " << stats.replies << ", garbage " << stats.garbage << ", datagrams sent "
        << counters.sent << " (send retries " << counters.retried << ", failed " << counters.failed
        << ")\n";
    return kExitOk;
}

}  // namespace devsim::runtime
