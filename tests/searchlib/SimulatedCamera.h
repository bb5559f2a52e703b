#pragma once
// The camera the library's tests talk to: devsim's own device model and
// request handler, given this suite's device, with a record of what reached
// it. The unit tests answer the fake transport's requests with it; the
// thread tests serve it over HTTP (FakeOnvifDevice). Behaviours a test needs
// (a clock hours off, one login scheme, no anonymous reads, a refused
// restart, falling silent) are devsim's own options and faults.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "searchlib/Transport.h"
#include "tools/devsim/onvif/DeviceService.h"

namespace searchlib::testing {

using devsim::onvif::OnvifDevice;

/// The device these tests expect: "Fake" "FK-100" firmware 1.2.3, MAC
/// 02:00:00:00:00:42, admin / 9999 over Digest or UsernameToken, anonymous
/// reads, at 10.77.0.1/24 (the thread tests' private link) with gateway
/// 10.77.0.254 and DNS 10.77.0.53, HTTP on 80 and RTSP on 554; a new
/// address takes effect at once.
OnvifDevice testCamera();

struct RecordedWrite {
    std::string operation;
    std::string body;  ///< the SOAP body's operation element, as XML
    std::string host;  ///< Host header it came with
    std::string auth;  ///< "digest" or "token"
};

class SimulatedCamera {
public:
    /// Its scopes are this suite's, whatever the device's name: type, hardware
    /// and a name ("Factory") Fixed; a name ("Lobby Cam"), a location
    /// ("Hall/East") and a custom scope Configurable.
    explicit SimulatedCamera(OnvifDevice device);

    /// devsim's answer to one request that came to host ("a.b.c.d" or
    /// "a.b.c.d:port"), on the device's clock. Thread-safe.
    devsim::onvif::ServiceOutcome answer(const devsim::onvif::ServiceRequest& request,
                                         const std::string& host);

    /// The writes the camera took (past its login check), oldest first.
    std::vector<RecordedWrite> writes() const;
    /// Every proof of the password that reached it: Digest responses and
    /// UsernameToken password digests (a trace must hold none of them).
    std::vector<std::string> secretsSeen() const;
    /// The address it has now (a setup may have moved it).
    common::Ipv4 address() const;
    /// Requests handed to it, answered or not.
    int requestCount() const;
    /// From now on, takes requests and never answers them (devsim's silent fault).
    void setSilent(bool silent);

private:
    mutable std::mutex m_mutex;
    devsim::onvif::DeviceState m_state;
    devsim::onvif::OnvifFault m_fault;  ///< its own, for when it speaks again
    std::vector<RecordedWrite> m_writes;
    std::vector<std::string> m_secrets;
    int m_requests = 0;
};

/// The camera's answer to one request of the fake transport; nullopt while
/// it is silent (the request waits, as on a real connection).
std::optional<HttpResponse> answerFor(SimulatedCamera& camera, const HttpRequest& request);

}  // namespace searchlib::testing
