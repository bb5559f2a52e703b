#pragma once
// One devsim camera for the library's thread tests, on the private link that
// in_private_net.sh makes: a WS-Discovery responder that answers probes sent
// to its port (after a chosen delay) and devsim's HTTP server answering with
// the camera's device service (SimulatedCamera), each answer after a chosen
// delay. Its sockets come from common/net.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/net/PosixSocketLayer.h"
#include "tests/searchlib/SimulatedCamera.h"
#include "tools/devsim/runtime/HttpServer.h"

namespace searchlib::testing {

/// How the camera is served, beside what it is.
struct Serving {
    std::chrono::milliseconds probeDelay{0};   ///< before each ProbeMatch
    std::chrono::milliseconds answerDelay{0};  ///< before each HTTP answer
};

class FakeOnvifDevice {
public:
    /// Serves camera at its own address; its HTTP port becomes httpPort().
    explicit FakeOnvifDevice(OnvifDevice camera, Serving serving = {});
    ~FakeOnvifDevice();
    FakeOnvifDevice(const FakeOnvifDevice&) = delete;
    FakeOnvifDevice& operator=(const FakeOnvifDevice&) = delete;

    std::uint16_t discoveryPort() const { return kDiscoveryPort; }
    std::uint16_t httpPort() const { return kHttpPort; }
    std::vector<RecordedWrite> writes() const { return m_camera.writes(); }
    std::vector<std::string> secretsSeen() const { return m_camera.secretsSeen(); }
    int requestCount() const { return m_camera.requestCount(); }
    int probeCount() const { return m_probes.load(); }
    /// From now on, takes requests and never answers them.
    void setSilent(bool silent) { m_camera.setSilent(silent); }

private:
    // Each test has a network namespace of its own, so the ports are free;
    // not 80, so that a Host header names the port.
    static constexpr std::uint16_t kDiscoveryPort = 3702;
    static constexpr std::uint16_t kHttpPort = 8080;

    void discoveryLoop();

    std::string m_endpoint;
    Serving m_serving;
    SimulatedCamera m_camera;
    devsim::runtime::HttpServer m_http;
    common::net::PosixSocketLayer m_sockets;
    common::net::SocketHandle m_discovery = -1;
    common::net::SocketHandle m_wake = -1;
    std::thread m_discoveryThread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_probes{0};
};

}  // namespace searchlib::testing
