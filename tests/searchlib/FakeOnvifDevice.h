#pragma once
// One ONVIF device for the library's thread tests, on the loopback interface:
// a WS-Discovery responder that answers probes sent to its port (after a
// chosen delay), and a device service that answers the Device Management
// calls the library makes, checks HTTP Digest or UsernameToken logins, and
// records every write it accepts.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/searchlib/OnvifDeviceModel.h"

namespace httplib {
class Server;
}

namespace searchlib::testing {

class FakeOnvifDevice {
public:
    explicit FakeOnvifDevice(FakeDeviceConfig config);
    ~FakeOnvifDevice();

    std::uint16_t discoveryPort() const { return m_discoveryPort; }
    std::uint16_t httpPort() const { return m_httpPort; }
    std::vector<RecordedWrite> writes() const;
    std::vector<std::string> secretsSeen() const { return m_model.secretsSeen(); }
    int requestCount() const { return m_requests.load(); }
    int probeCount() const { return m_probes.load(); }
    /// From now on, takes requests and never answers them.
    void setSilent(bool silent) { m_silent.store(silent); }

private:
    void discoveryLoop();

    FakeDeviceConfig m_config;
    OnvifDeviceModel m_model;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_httpThread;
    std::thread m_discoveryThread;
    int m_discoverySocket = -1;
    std::uint16_t m_discoveryPort = 0;
    std::uint16_t m_httpPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_probes{0};
};

}  // namespace searchlib::testing
