#pragma once
// Runs an OnvifSimulator on real sockets.
//
// One UDP socket on 3702 for every device: it joins 239.255.255.250 on the
// named interface, learns each datagram's destination (IP_PKTINFO) and sends
// each device's answers from that device's own address. One HTTP server
// thread listens on the wildcard address of every port in use and routes
// each request by the local address the client connected to. So a thousand
// devices cost a few sockets and two threads, not a thousand of each.
//
// The simulator is only touched under one lock, from the discovery thread
// and from the HTTP server's thread.

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/devsim/onvif/OnvifSimulator.h"
#include "tools/devsim/runtime/HttpServer.h"
#include "tools/devsim/runtime/InterfaceAddresses.h"

namespace devsim::runtime {

/// Up to this many cameras, each gets a link with its own MAC (unless
/// sharedMac); more would cost the kernel a link each for every ARP broadcast.
inline constexpr std::size_t kMaxCameraLinks = 256;

struct OnvifRuntimeOptions {
    std::string interfaceName;  ///< empty: addresses are neither added nor removed
    bool sharedMac = false;     ///< every address on the interface itself
    std::string logPath;        ///< JSON line per write operation; empty: none
    bool logRefused = false;    ///< refused and unknown writes in the log too
    bool verbose = false;
    int socketBufferBytes = 8 * 1024 * 1024;
    int answerMinMs = 0;  ///< each SOAP answer takes a random time in [min, max]
    int answerMaxMs = 0;
    std::uint64_t seed = 1;
    /// Hosts that log every request they receive and answer 401 (--listen).
    std::vector<std::pair<common::Ipv4, int>> listeners;
};

class OnvifRuntime {
public:
    OnvifRuntime(onvif::OnvifSimulator& simulator, OnvifRuntimeOptions options, std::ostream& err);
    ~OnvifRuntime();
    OnvifRuntime(const OnvifRuntime&) = delete;
    OnvifRuntime& operator=(const OnvifRuntime&) = delete;

    /// Adds the addresses, opens the sockets and servers and starts the
    /// threads; false with the reason on err.
    bool start();
    /// Stops everything and removes the addresses it added. Idempotent.
    void stop();
    /// One line of figures for the closing report.
    std::string summary();
    /// Whether each camera's address is on a link with its own MAC.
    bool macPerCamera() const { return m_addresses.usingLinks(); }

private:
    void discoveryLoop();
    /// Carries out the actions; false if an address could not be added.
    bool perform(std::vector<onvif::OnvifAction>& actions);
    bool openDiscovery();
    bool ensureServer(int port, const std::vector<int>& tlsPorts);
    HttpReply onListener(const onvif::ParsedHttpRequest& request, const HttpPeer& peer);
    HttpReply onHttp(const onvif::ParsedHttpRequest& request, const HttpPeer& peer);
    void wake();

    onvif::OnvifSimulator& m_simulator;
    OnvifRuntimeOptions m_options;
    std::ostream& m_err;
    std::mutex m_mutex;  ///< guards m_simulator and m_log
    std::ofstream m_log;
    InterfaceAddresses m_addresses;
    int m_udp = -1;
    int m_wake = -1;
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<HttpServer> m_http;
    std::thread m_discovery;
    std::atomic<std::uint64_t> m_sent{0};
    std::atomic<std::uint64_t> m_sendFailures{0};
    bool m_started = false;
};

}  // namespace devsim::runtime
