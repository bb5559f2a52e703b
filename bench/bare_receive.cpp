// The machine's own limit for the scale run: the plainest possible receiver.
// Binds both family ports with a large kernel buffer, sends one probe of each
// family, and takes datagrams in batches (recvmmsg) until the network has been
// quiet for a while or the expected number of devices has answered. It keeps
// only what is needed to count distinct valid devices, so the gap between its
// time and the scanner's is the cost of the scanner's own loop and table.
//
//   scale_bare_receive --netns NAME [--expect N] [--quiet-ms MS] [--broadcast ADDRESS]
//
// Prints one line: "bare: devices N, datagrams D, valid V, probe to last device T ms".
// Sends broadcasts, so it refuses to run in the machine's own network
// namespace: scale.sh runs it inside a private one.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "common/net/PosixSocketLayer.h"
#include "scanner/protocol/DeviceReply.h"
#include "scanner/protocol/ScanCommand.h"

namespace {

using Clock = std::chrono::steady_clock;
using scanner::protocol::Family;

// The sockets are opened through common/net like every other socket; what
// the baseline measures, the receive loop below, stays on the bare calls.
int openPort(common::net::SocketLayer& sockets, std::uint16_t port) {
    using common::net::SocketOption;
    const int fd = sockets.createUdp();
    if (fd < 0 || sockets.setOption(fd, SocketOption::NonBlocking, 1) != 0 ||
        sockets.setOption(fd, SocketOption::ReuseAddress, 1) != 0)
        return -1;
    sockets.setOption(fd, SocketOption::ReceiveBuffer, 64 * 1024 * 1024);
    if (sockets.bind(fd, {common::net::kAnyAddress, port}) != 0) return -1;
    return fd;
}

bool sendProbe(common::net::SocketLayer& sockets, Family family, in_addr_t broadcast) {
    scanner::protocol::ScanCommand command;
    command.markStart();
    command.makeProbe(family);
    const auto bytes = command.datagram(family);
    const int fd = sockets.createUdp();
    sockets.setOption(fd, common::net::SocketOption::Broadcast, 1);
    common::net::Endpoint to{{}, scanner::protocol::portOf(family)};
    std::memcpy(to.address.data(), &broadcast, 4);
    const bool sent = sockets.sendTo(fd, bytes, to, 0) == static_cast<int>(bytes.size());
    sockets.close(fd);
    return sent;
}

/// Whether this process runs in the network namespace that `ip netns`
/// made under the given name. Process 1's namespace is not always readable,
/// so rather than proving that we are not on the host, prove that we are in
/// the private namespace the caller named.
bool inNamedNamespace(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return false;
    struct stat own {};
    struct stat named {};
    if (::stat("/proc/self/ns/net", &own) != 0) return false;
    if (::stat(("/run/netns/" + name).c_str(), &named) != 0) return false;
    return own.st_ino == named.st_ino && own.st_dev == named.st_dev;
}

std::uint64_t macKey(const common::Mac& mac) {
    std::uint64_t key = 0;
    for (auto octet : mac) key = key << 8 | octet;
    return key;
}

}  // namespace

int main(int argc, char** argv) {
    long expect = 0;
    int quietMs = 1000;
    in_addr_t broadcast = INADDR_BROADCAST;
    std::string netns;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--expect" && i + 1 < argc)
            expect = std::atol(argv[++i]);
        else if (arg == "--quiet-ms" && i + 1 < argc)
            quietMs = std::atoi(argv[++i]);
        else if (arg == "--broadcast" && i + 1 < argc)
            broadcast = ::inet_addr(argv[++i]);
        else if (arg == "--netns" && i + 1 < argc)
            netns = argv[++i];
        else {
            std::fprintf(
                stderr,
                "usage: %s --netns NAME [--expect N] [--quiet-ms MS] [--broadcast ADDRESS]\n",
                argv[0]);
            return 2;
        }
    }

    if (!inNamedNamespace(netns)) {
        std::fprintf(stderr,
                     "bare: refusing to broadcast: not inside the private network namespace "
                     "named by --netns (bench/scale.sh runs this for you)\n");
        return 1;
    }

    common::net::PosixSocketLayer sockets;
    const int ports[2] = {openPort(sockets, scanner::protocol::kFirstFamilyPort),
                          openPort(sockets, scanner::protocol::kSecondFamilyPort)};
    if (ports[0] < 0 || ports[1] < 0) {
        std::perror("bare: cannot bind the family ports");
        return 1;
    }

    const Clock::time_point probe = Clock::now();
    if (!sendProbe(sockets, Family::First, broadcast) ||
        !sendProbe(sockets, Family::Second, broadcast)) {
        std::perror("bare: probe not sent");
        return 1;
    }

    constexpr unsigned kBatch = 256;
    std::array<std::array<std::uint8_t, 128>, kBatch> buffers{};
    std::array<iovec, kBatch> vectors{};
    std::array<mmsghdr, kBatch> messages{};
    std::unordered_set<std::uint64_t> devices;
    std::uint64_t datagrams = 0;
    std::uint64_t valid = 0;
    Clock::time_point last = probe;
    std::array<pollfd, 2> fds{pollfd{ports[0], POLLIN, 0}, pollfd{ports[1], POLLIN, 0}};

    while (expect <= 0 || static_cast<long>(devices.size()) < expect) {
        if (::poll(fds.data(), fds.size(), quietMs) <= 0) break;
        for (std::size_t p = 0; p < 2; ++p) {
            if (!(fds[p].revents & POLLIN)) continue;
            for (unsigned i = 0; i < kBatch; ++i) {
                vectors[i] = iovec{buffers[i].data(), buffers[i].size()};
                messages[i] = mmsghdr{};
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int taken = ::recvmmsg(fds[p].fd, messages.data(), kBatch, MSG_DONTWAIT, nullptr);
            for (int i = 0; i < taken; ++i) {
                ++datagrams;
                const auto length = static_cast<int>(messages[static_cast<std::size_t>(i)].msg_len);
                const auto& bytes = buffers[static_cast<std::size_t>(i)];
                const std::span<const std::uint8_t> received(bytes.data(),
                                                             static_cast<std::size_t>(length));
                const auto reply = p == 0 ? scanner::protocol::decodeFirstFamily(received)
                                          : scanner::protocol::decodeSecondFamily(received);
                if (!reply) continue;
                ++valid;
                if (devices.insert(macKey(reply->mac)).second) last = Clock::now();
            }
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(last - probe).count();
    std::printf("bare: devices %zu, datagrams %llu, valid %llu, probe to last device %.1f ms\n",
                devices.size(), static_cast<unsigned long long>(datagrams),
                static_cast<unsigned long long>(valid), ms);
    return 0;
}
