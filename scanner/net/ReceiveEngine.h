#pragma once
// The receive thread: listens on the two family ports, sends the first probes
// and hands every datagram to the device table.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    /// When not empty, datagrams that come in on other interfaces are
    /// dropped: the user limited the scan to these.
    std::vector<std::string> interfaceNames;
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

    /// What the receive thread does around the set-up of its sockets.
    struct StartPlan {
        /// Send the first probes once both ports listen, so that no early
        /// answer is lost (the dialog). The command line times and sends its own.
        bool firstProbes = true;
        /// After a set-up failure: with exit (the dialog) the thread adds the
        /// socket-test message when a socket could not be made and ends the
        /// process through exit(0); without it (the command line) the thread
        /// just ends, and waitForSetUp() says so.
        ProcessExit exit;

        static StartPlan dialog(ProcessExit exit) { return {true, std::move(exit)}; }
        static StartPlan commandLine() { return {false, {}}; }
    };

    /// The receive thread's whole routine: mark the command record's start,
    /// set up the sockets, then as the plan says send the first probes, and
    /// loop until stop().
    void run(const StartPlan& plan);

    /// The one way to start receiving: run(plan) on a new thread. Returns
    /// false if the thread could not start.
    bool start(StartPlan plan);
    /// Blocks until the thread that start() made has set up its sockets; true
    /// when they listen, false after a set-up failure or without a thread.
    bool waitForSetUp();
    /// Ends the loop and joins the thread; safe to call more than once.
    void stop();

    /// Whether the listening sockets are bound (for callers that wait for it).
    bool listening() const { return m_listening.load(); }

private:
    struct KnownInterface {
        int index;
        std::string name;  // empty when the system does not know the index
        bool accepted;
    };

    void run(const StartPlan& plan, std::promise<bool>& setUpDone);
    void closeListeners();
    void receiveOne(common::net::SocketHandle socket, bool firstFamily);
    /// The interface behind an arrival index, looked up once per index.
    const KnownInterface& interfaceOf(int index);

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
    std::vector<KnownInterface> m_interfaces;  // receive thread only
    std::shared_future<bool> m_setUpResult;
    std::thread m_thread;
};

/// Decodes one datagram heard on family's port (length as the socket
/// returned it, negative for a failed receive) and hands a valid reply to the
/// table, with the interface it came in on; true when the rows changed.
/// Malformed datagrams are dropped.
bool deliverDatagram(DeviceTable& table, protocol::Family family,
                     std::span<const std::uint8_t> buffer, int length, HeardOn heardOn = {});

}  // namespace scanner::net
