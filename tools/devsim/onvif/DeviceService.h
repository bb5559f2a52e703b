#pragma once
// The device management service of one simulated camera, as pure functions:
// an HTTP request and the device's state go in; the HTTP answer, the writes
// to record and whether to reboot come out. No sockets, no clocks: the
// caller passes the device's idea of the time.

#include <chrono>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "onvif/DateTime.h"
#include "tools/devsim/onvif/OnvifDevice.h"

namespace devsim::onvif {

struct ServiceRequest {
    std::string method = "POST";
    std::string target = "/onvif/device_service";  ///< path and query as sent
    std::string authorization;                     ///< the Authorization header, if any
    std::string body;
};

struct ServiceResponse {
    int status = 200;
    std::string contentType = "application/soap+xml; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/// A device's state between requests.
struct DeviceState {
    OnvifDevice device;       ///< identity, accounts; network = the running settings
    NetworkSettings pending;  ///< what the next boot brings up
    std::vector<std::string> fixedScopes;
    std::vector<std::string> configurableScopes;
    unsigned bootCount = 1;
    std::uint64_t answered = 0;  ///< requests answered (see OnvifDevice::answersBeforeSilence)

    explicit DeviceState(OnvifDevice d);
    std::vector<std::string> scopes() const;
};

struct ServiceContext {
    common::Ipv4 localAddress{};  ///< the address the request came in on
    int localPort = 80;
    bool https = false;             ///< the request came over the device's HTTPS port
    ::onvif::SystemTime deviceNow;  ///< the device's own clock
    std::string digestSecret = "devsim";
    /// Whether an address is taken by another device (new addresses must be free).
    std::function<bool(const common::Ipv4&)> addressTaken;
    int rebootSeconds = 3;
};

struct WriteRecord {
    nlohmann::ordered_json values;  ///< {"op": "SetDNS", ...}
    /// Refused before it was read: for its credentials, or an operation the
    /// device does not know.
    bool refused = false;
};

struct ServiceOutcome {
    ServiceResponse response;
    std::vector<WriteRecord> writes;
    bool reboot = false;
    bool silent = false;    ///< send nothing at all (the silent fault)
    std::string operation;  ///< the request's element name, when it got that far
};

/// How far a UsernameToken's Created may be from the device's clock.
inline constexpr std::chrono::seconds kCreatedTolerance{300};
/// How long a Digest nonce stays good before the device answers stale=true.
inline constexpr std::chrono::seconds kDigestNonceLifetime{300};
/// The realm of the Digest challenge.
inline constexpr std::string_view kDigestRealm = "devsim ONVIF";

ServiceOutcome handleRequest(DeviceState& state, const ServiceRequest& request,
                             const ServiceContext& context);

/// A Digest nonce the device can later check without remembering it: the
/// issue time and a keyed hash of it.
std::string makeDigestNonce(::onvif::SystemTime now, std::string_view secret);
/// Age of a nonce made by makeDigestNonce, or nullopt for a nonce not ours.
std::optional<std::chrono::seconds> digestNonceAge(std::string_view nonce, ::onvif::SystemTime now,
                                                   std::string_view secret);

/// The device service URL at an address and port ("http://10.0.0.5/onvif/device_service"
/// for port 80; "https://10.0.0.5/..." for HTTPS on 443).
std::string deviceServiceUrl(const common::Ipv4& address, int port, bool https = false);

}  // namespace devsim::onvif
