#pragma once
// A scripted socket layer for unit tests: records every call, delivers queued
// datagrams, and fails the Nth call of any operation with a chosen error.

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/net/SocketLayer.h"

namespace testing_support {

enum class Op { Create, SetOption, Bind, Wait, Receive, Send, Close, WakeCreate };

struct SentDatagram {
    common::net::SocketHandle socket;
    common::net::Endpoint to;
    std::vector<std::uint8_t> bytes;
    int interfaceIndex = 0;  ///< 0: left to the routing table
};

class FakeSocketLayer final : public common::net::SocketLayer {
public:
    /// The nth call (1-based) of op fails, setting the error numbers to error.
    void failNth(Op op, int nth, int error = 10048);
    /// Every call of op from the nth on fails.
    void failFrom(Op op, int nth, int error = 10048);
    /// Queues a datagram for the socket bound to port, arriving on the
    /// interface with that index (0: the socket does not tell).
    void deliver(std::uint16_t port, std::vector<std::uint8_t> bytes, int interfaceIndex = 0);
    /// The same, from a chosen sender (deliver() says 10.0.0.9).
    void deliverFrom(std::uint16_t port, std::vector<std::uint8_t> bytes,
                     const common::net::Endpoint& from);
    /// What interfaces() answers; none unless set.
    void setInterfaces(std::vector<common::net::NetworkInterface> interfaces);
    /// Every send through this interface fails with error.
    void failSendsOn(int interfaceIndex, int error);
    /// Queues a datagram that is too large for the reader's buffer.
    void deliverOversize(std::uint16_t port, std::size_t size);
    /// Blocks until the receive side has taken everything queued and waits again.
    void waitUntilDrained();

    int calls(Op op) const;
    std::vector<SentDatagram> sent() const;
    std::vector<common::net::Endpoint> bound() const;
    std::vector<int> sleeps() const;
    /// Options set, as "socket:option=value" strings, in order; the multicast
    /// calls as "socket:multicast-if=10.0.0.1" and "socket:join=239.255.255.250@10.0.0.1".
    std::vector<std::string> options() const;
    int openSockets() const;
    /// Every create, bind, send, receive and close in call order, as
    /// "create:3", "bind:4022", "send:4022", "receive:4000", "close:3";
    /// lets a test check that one thing happened before another.
    std::vector<std::string> events() const;

    common::net::SocketHandle createUdp() override;
    int setOption(common::net::SocketHandle socket, common::net::SocketOption option,
                  int value) override;
    int bind(common::net::SocketHandle socket, const common::net::Endpoint& local) override;
    int setMulticastInterface(common::net::SocketHandle socket,
                              const common::Ipv4& interfaceAddress) override;
    int joinMulticast(common::net::SocketHandle socket, const common::Ipv4& group,
                      const common::Ipv4& interfaceAddress) override;
    int waitReadable(std::span<const common::net::SocketHandle> set,
                     std::vector<bool>& ready) override;
    int receive(common::net::SocketHandle socket, std::span<std::uint8_t> buffer,
                common::net::Arrival* arrival) override;
    int sendTo(common::net::SocketHandle socket, std::span<const std::uint8_t> bytes,
               const common::net::Endpoint& to, int interfaceIndex) override;
    int close(common::net::SocketHandle socket) override;
    int lastError() override;
    int errnoValue() override;
    void sleepMs(int milliseconds) override;
    std::vector<common::net::NetworkInterface> interfaces() override;
    common::net::SocketHandle createWakeEvent() override;
    void wake(common::net::SocketHandle event) override;

private:
    bool shouldFail(Op op);  // call with m_mutex held
    int portOf(common::net::SocketHandle socket) const;

    struct Failure {
        int nth;
        bool onwards;
        int error;
    };
    struct Pending {
        std::vector<std::uint8_t> bytes;
        std::size_t declaredSize;
        int interfaceIndex = 0;
        common::net::Endpoint from{{10, 0, 0, 9}, 0};
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<Op, int> m_calls;
    std::map<Op, std::vector<Failure>> m_failures;
    std::map<std::uint16_t, std::deque<Pending>> m_queues;
    std::map<common::net::SocketHandle, std::uint16_t> m_ports;
    std::vector<SentDatagram> m_sent;
    std::vector<common::net::Endpoint> m_bound;
    std::vector<int> m_sleeps;
    std::vector<std::string> m_options;
    std::vector<std::string> m_events;
    std::vector<common::net::SocketHandle> m_open;
    std::vector<common::net::NetworkInterface> m_interfaces;
    std::map<int, int> m_failingInterfaces;  // index -> error
    common::net::SocketHandle m_next = 3;
    common::net::SocketHandle m_wakeEvent = -1;
    bool m_woken = false;
    bool m_waiting = false;
    int m_error = 0;
};

}  // namespace testing_support
