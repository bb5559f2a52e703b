#pragma once
// One ONVIF device's Device Management service as the library's tests need
// it, without a network: answers the calls the library makes, checks HTTP
// Digest or UsernameToken logins, and records every write it accepts. The
// thread tests serve it over HTTP (FakeOnvifDevice); the unit tests answer
// the fake transport's requests with it.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "searchlib/Transport.h"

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
    bool refuseReboot = false;                 ///< SystemReboot answers a fault
    /// Answers this many requests, then takes the rest and never answers
    /// (a device gone from its address mid-read); negative: no limit.
    int answeredRequests = -1;
    std::uint16_t httpPort = 80;  ///< what GetNetworkProtocols reports for HTTP
    /// Its network: the thread tests' private link (see in_private_net.sh).
    std::string address = "10.77.0.1";
    int prefixLength = 24;
    std::string gateway = "10.77.0.254";
    std::string dns = "10.77.0.53";
};

struct RecordedWrite {
    std::string operation;
    std::string body;  ///< the SOAP body's operation element, as XML
    std::string host;  ///< Host header it came with
    std::string auth;  ///< "digest" or "token"
};

class OnvifDeviceModel {
public:
    explicit OnvifDeviceModel(FakeDeviceConfig config);

    /// The answer body to one request; sets status (200 unless refused) and
    /// the WWW-Authenticate challenge of a 401. Thread-safe.
    std::string handle(const std::string& body, const std::string& authorization,
                       const std::string& host, int& status, std::string& challenge);
    std::vector<RecordedWrite> writes() const;
    /// Every proof of the password that reached it: Digest responses and
    /// UsernameToken password digests (a trace must hold none of them).
    std::vector<std::string> secretsSeen() const;
    void setHttpPort(std::uint16_t port) { m_config.httpPort = port; }
    const FakeDeviceConfig& config() const { return m_config; }

private:
    FakeDeviceConfig m_config;
    mutable std::mutex m_mutex;
    std::vector<RecordedWrite> m_writes;
    std::vector<std::string> m_secrets;
};

/// The model's answer to one request of the fake transport.
HttpResponse answerFor(OnvifDeviceModel& model, const HttpRequest& request);

}  // namespace searchlib::testing
