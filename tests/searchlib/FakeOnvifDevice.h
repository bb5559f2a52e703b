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

namespace httplib {
class Server;
}

namespace searchlib::testing {

struct FakeDeviceConfig {
    std::string user = "admin";
    std::string password = "9999";
    bool acceptDigest = true;
    bool acceptUsernameToken = true;
    bool anonymousReads = true;
    std::chrono::seconds clockOffset{0};       ///< the device's clock minus ours
    std::chrono::milliseconds probeDelay{0};   ///< before each ProbeMatch
    std::chrono::milliseconds answerDelay{0};  ///< before each HTTP answer
    bool rebootNeeded = false;                 ///< SetNetworkInterfaces' answer
    /// Answers this many requests, then takes the rest and never answers
    /// (a device gone from its address mid-read); negative: no limit.
    int answeredRequests = -1;
};

struct RecordedWrite {
    std::string operation;
    std::string body;  ///< the SOAP body's operation element, as XML
    std::string host;  ///< Host header it came with
    std::string auth;  ///< "digest" or "token"
};

class FakeOnvifDevice {
public:
    explicit FakeOnvifDevice(FakeDeviceConfig config);
    ~FakeOnvifDevice();

    std::uint16_t discoveryPort() const { return m_discoveryPort; }
    std::uint16_t httpPort() const { return m_httpPort; }
    std::vector<RecordedWrite> writes() const;
    int requestCount() const { return m_requests.load(); }
    int probeCount() const { return m_probes.load(); }
    /// From now on, takes requests and never answers them.
    void setSilent(bool silent) { m_silent.store(silent); }

private:
    void discoveryLoop();
    std::string handle(const std::string& body, const std::string& authorization,
                       const std::string& host, int& status, std::string& challenge);

    FakeDeviceConfig m_config;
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
    mutable std::mutex m_mutex;
    std::vector<RecordedWrite> m_writes;
};

}  // namespace searchlib::testing
