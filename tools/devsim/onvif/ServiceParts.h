#pragma once
// The pieces DeviceService.cpp puts together: SOAP text, authentication, the
// reads, the writes and the media service. Internal to the device service.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "onvif/Xml.h"
#include "tools/devsim/onvif/DeviceService.h"

namespace devsim::onvif::service {

namespace xml = ::onvif::xml;

/// A SOAP fault as the device sends it.
struct Fault {
    int status = 500;
    std::string code;     ///< "SOAP-ENV:Sender"
    std::string subcode;  ///< "ter:InvalidArgVal"
    std::string detail;   ///< a second-level subcode or empty
    std::string reason;
};

/// Who may call an operation.
enum class Access { PreAuth, ReadSystem, WriteSystem, Unrecoverable };

/// One operation being carried out: what came in, and where its results go.
struct Call {
    DeviceState& state;
    const xml::Node& node;  ///< the operation's element in the body
    const ServiceContext& context;
    nlohmann::ordered_json& record;  ///< a write's values, for the log
    Fault& fault;                    ///< set when the handler returns no body
    bool& reboot;                    ///< set by SystemReboot
};

/// An operation's answer body, or nullopt with call.fault set.
using Handler = std::optional<std::string> (*)(Call& call);

// --- SOAP text (ServiceText.cpp) ---------------------------------------------
std::string envelope(std::string_view body);
ServiceResponse faultResponse(const Fault& fault);
Fault senderFault(std::string subcode, std::string detail, std::string reason);
Fault invalidArg(std::string detail, std::string reason);
std::string tag(std::string_view name, std::string_view value);
const char* boolText(bool value);
std::uint32_t toNumber(const common::Ipv4& a);
/// A unicast address a host can have: not 0.x, loopback, multicast, class E
/// or link-local.
bool unicastHost(const common::Ipv4& a);
bool sameSubnet(const common::Ipv4& a, const common::Ipv4& b, int prefix);
/// Neither the subnet's network nor its broadcast address.
bool hostPartValid(const common::Ipv4& a, int prefix);
/// The URL of another service of the device, beside its device service.
std::string serviceUrl(const ServiceContext& context, std::string_view path);

inline constexpr std::string_view kEventServicePath = "/onvif/event_service";
inline constexpr std::string_view kMediaServicePath = "/onvif/media_service";

// --- Authentication (ServiceAuthentication.cpp) ------------------------------
struct AuthResult {
    const Account* account = nullptr;
    bool presented = false;  ///< credentials came with the request
    bool stale = false;      ///< a Digest nonce of ours that has expired
};

/// Checks whatever credentials the request carries, in the schemes the
/// device takes.
AuthResult authenticate(const DeviceState& state, const ServiceRequest& request,
                        const xml::Node& envelopeNode, const ServiceContext& context);
bool allowed(Access access, const AuthResult& auth, const DeviceState& state);
/// The answer to a caller who may not: a fault, or a challenge in the
/// schemes the device takes.
ServiceResponse refusal(const DeviceState& state, const AuthResult& auth,
                        const ServiceContext& context);

// --- Reads (ServiceReads.cpp) ------------------------------------------------
std::optional<std::string> getSystemDateAndTime(Call& call);
std::optional<std::string> getCapabilities(Call& call);
std::optional<std::string> getServices(Call& call);
std::optional<std::string> getDeviceInformation(Call& call);
std::optional<std::string> getNetworkInterfaces(Call& call);
std::optional<std::string> getNetworkDefaultGateway(Call& call);
std::optional<std::string> getDns(Call& call);
std::optional<std::string> getNetworkProtocols(Call& call);
std::optional<std::string> getScopes(Call& call);
std::optional<std::string> getHostname(Call& call);

// --- Media (ServiceMedia.cpp) ------------------------------------------------
std::optional<std::string> getProfiles(Call& call);
std::optional<std::string> getProfile(Call& call);
std::optional<std::string> getStreamUri(Call& call);

// --- Writes (ServiceWrites.cpp) ----------------------------------------------
std::optional<std::string> setScopes(Call& call);
std::optional<std::string> setNetworkProtocols(Call& call);
std::optional<std::string> setNetworkInterfaces(Call& call);
std::optional<std::string> setNetworkDefaultGateway(Call& call);
std::optional<std::string> setDns(Call& call);
std::optional<std::string> systemReboot(Call& call);

}  // namespace devsim::onvif::service
