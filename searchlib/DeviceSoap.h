#pragma once
// The Device Management calls that search and setup make: request bodies,
// the envelope around them, response parsers and the reading of faults.
//
// Parsers take the raw HTTP body and never throw. Each returns nothing when
// the body is not a SOAP envelope holding the expected response element;
// optional parts a device leaves out come back empty.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kovra.h"
#include "common/Octets.h"
#include "searchlib/Discovery.h"

namespace searchlib {

// ---- requests ------------------------------------------------------------

/// A full SOAP 1.2 envelope; securityHeader is placed in the Header as given
/// (empty for none).
std::string soapEnvelope(std::string_view body, std::string_view securityHeader);

/// The action URI of a Device Management operation, for the Content-Type.
std::string deviceAction(std::string_view operation);

/// Bodies of the parameterless reads and of SystemReboot, e.g. "GetDNS".
std::string emptyRequest(std::string_view operation);

std::string setScopesRequest(const std::vector<std::string>& scopes);

struct ProtocolSetting {
    std::string name;  ///< "HTTP", "HTTPS", "RTSP"
    bool enabled = true;
    std::vector<int> ports;
};
std::string setNetworkProtocolsRequest(const std::vector<ProtocolSetting>& protocols);
/// Manual DNS servers; 0.0.0.0 entries are left out by the caller.
std::string setDnsRequest(const std::vector<common::Ipv4>& servers);
std::string setGatewayRequest(const common::Ipv4& gateway);
std::string setNetworkInterfacesRequest(std::string_view token, const common::Ipv4& address,
                                        int prefixLength);

// ---- responses -----------------------------------------------------------

struct DateTimeUtc {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
/// Seconds since 1970-01-01 UTC; nothing for a date that does not exist.
std::optional<std::int64_t> toEpochSeconds(const DateTimeUtc& time);

/// The device's UTC clock as seconds since the epoch. A device that gives
/// only its local time is read as if that were UTC: an offset of a time zone
/// is still far better than none for the freshness check of a token.
std::optional<std::int64_t> parseSystemDateAndTime(std::string_view body);

struct DeviceInformation {
    std::string manufacturer, model, firmwareVersion, serialNumber, hardwareId;
};
std::optional<DeviceInformation> parseDeviceInformation(std::string_view body);

struct DeviceNetworkInterface {
    std::string token;
    bool enabled = true;
    std::optional<common::Mac> mac;
    bool dhcp = false;
    /// Manual addresses first, then the one from DHCP, each with its prefix length.
    std::vector<std::pair<common::Ipv4, int>> addresses;
};
std::optional<std::vector<DeviceNetworkInterface>> parseNetworkInterfaces(std::string_view body);

std::optional<std::vector<common::Ipv4>> parseDefaultGateway(std::string_view body);

struct DnsInformation {
    bool fromDhcp = false;
    /// The servers in use: the DHCP ones when fromDhcp, else the manual ones
    /// (falling back to whichever list the device filled).
    std::vector<common::Ipv4> servers;
};
std::optional<DnsInformation> parseDns(std::string_view body);

std::optional<std::vector<ProtocolSetting>> parseNetworkProtocols(std::string_view body);

std::optional<std::vector<Scope>> parseScopes(std::string_view body);

/// Whether the body holds the (empty) response element of that operation.
bool isResponse(std::string_view body, std::string_view operation);

/// RebootNeeded of a SetNetworkInterfacesResponse (absent reads as true: the
/// safe guess is that the old address still holds until the reboot).
std::optional<bool> parseSetNetworkInterfaces(std::string_view body);

// ---- faults and result codes ----------------------------------------------

struct SoapFault {
    std::string code;                   ///< local name, e.g. "Sender"
    std::vector<std::string> subcodes;  ///< local names, outermost first
    std::string reason;
};
std::optional<SoapFault> parseFault(std::string_view body);

/// What came back for one HTTP exchange.
struct HttpExchange {
    bool answered = false;  ///< false: no connection, or no answer in time
    long status = 0;
    std::string body;
};

enum class CallOutcome { Ok, NotAuthorized, NoResponse, Failed };

/// Reads an exchange that expected `operation`'s response: HTTP 401 or a
/// NotAuthorized fault (at any subcode level) is NotAuthorized, no answer is
/// NoResponse, the expected response with status 200 is Ok, anything else Failed.
CallOutcome classify(const HttpExchange& exchange, std::string_view operation);

// The completion codes of a setup are Kovra.h's KOVRA_SETUP_*.

unsigned resultCode(CallOutcome outcome);

}  // namespace searchlib
