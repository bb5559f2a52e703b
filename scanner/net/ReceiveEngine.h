#pragma once
// The receive thread: listens on the two family ports, sends the first probes
// and hands every datagram to the device table.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "common/net/SocketLayer.h"
#include "scanner/net/BroadcastSender.h"
#include "scanner/net/DeviceTable.h"
#include "scanner/net/Diagnostics.h"

namespace scanner::net {

struct ReceiveOptions {
    common::Ipv4 bindAddress = common::net::kAnyAddress;
    std::uint16_t firstFamilyPort = protocol::kFirstFamilyPort;
    std::uint16_t secondFamilyPort = protocol::kSecondFamilyPort;
    /// Kernel receive buffer asked for on each listening socket, so that the
    /// burst of answers from thousands of devices waits in the kernel rather
    /// than being dropped while the loop works. 0 leaves the default.
    int receiveBufferBytes = 16 * 1024 * 1024;
};

class ReceiveEngine {
public:
    /// How the process ends after a set-up failure; the program passes std::exit.
    using ProcessExit = std::function<void(int status)>;

    ReceiveEngine(common::net::SocketLayer& sockets, Diagnostics& diagnostics,
                  CommandChannel& channel, DeviceTable& table, ReceiveOptions options = {});
    ~ReceiveEngine();
    ReceiveEngine(const ReceiveEngine&) = delete;
    ReceiveEngine& operator=(const ReceiveEngine&) = delete;

    /// Creates, configures and binds both listening sockets. On failure shows
    /// the message, closes what it made and returns the failure value: the
    /// failed (negative) socket value, or errno after a failed option or bind.
    std::optional<int> setUp();
    /// Waits and dispatches until stop(); returns after stop().
    void loop();

    /// The receive thread's whole routine: mark the start, set up the sockets,
    /// send the first probes (only once the sockets listen, so that no early
    /// answer is lost), then loop. After a set-up failure it shows the
    /// messages and ends the process through exit.
    void run(const ProcessExit& exit);

    /// Starts run() on a new thread. Returns false if the thread could not start.
    bool start(ProcessExit exit);
    /// Starts loop() alone on a new thread, for callers that ran setUp() and
    /// send their own probes (the command line).
    bool startLoop();
    /// Ends the loop and joins the thread; safe to call more than once.
    void stop();

    /// Whether the listening sockets are bound (for callers that wait for it).
    bool listening() const { return m_listening.load(); }

private:
    void closeListeners();
    void receiveOne(common::net::SocketHandle socket, bool firstFamily);

    common::net::SocketLayer& m_sockets;
    Diagnostics& m_diagnostics;
    CommandChannel& m_channel;
    DeviceTable& m_table;
    ReceiveOptions m_options;

    common::net::SocketHandle m_wake = -1;  // made first, so stop() never races its creation
    common::net::SocketHandle m_first = -1;
    common::net::SocketHandle m_second = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_listening{false};
    std::thread m_thread;
};

/// Decodes one datagram heard on family's port (length as the socket
/// returned it, negative for a failed receive) and hands a valid reply to the
/// table; true when the rows changed. Malformed datagrams are dropped.
bool deliverDatagram(DeviceTable& table, protocol::Family family,
                     std::span<const std::uint8_t> buffer, int length);

}  // namespace scanner::net
