// A camera's SOAP service: the operation table, and the steps every request
// takes through it (envelope, operation, authentication, handler, log).

#include "tools/devsim/onvif/DeviceService.h"

#include "onvif/Namespaces.h"
#include "onvif/ScopeText.h"
#include "tools/devsim/onvif/ServiceParts.h"

namespace devsim::onvif {

namespace ons = ::onvif::ns;
namespace uri = ::onvif::uri;

// pending starts as a copy of the running settings, so a boot with no writes brings back the same
// network; this works because device is declared before pending and is built first.
DeviceState::DeviceState(OnvifDevice d) : device(std::move(d)), pending(device.network) {
    std::vector<std::string> all = defaultScopes(device);
    for (std::string& scope : all) {
        // Only the name/ and location/ scopes under the ONVIF scope prefix are configurable; every
        // other default scope goes to fixedScopes.
        const bool configurable =
            scope.starts_with(std::string(::onvif::scope::kPrefix) + "name/") ||
            scope.starts_with(std::string(::onvif::scope::kPrefix) + "location/");
        (configurable ? configurableScopes : fixedScopes).push_back(std::move(scope));
    }
}

// Fixed scopes come first, then the configurable ones, each group in its stored order.
std::vector<std::string> DeviceState::scopes() const {
    std::vector<std::string> out = fixedScopes;
    out.insert(out.end(), configurableScopes.begin(), configurableScopes.end());
    return out;
}

std::string deviceServiceUrl(const common::Ipv4& address, int port, bool https) {
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict)
    // for the same URL built with operator+ on temporaries.
    std::string out = https ? "https://" : "http://";
    out.append(common::formatDotted(address));
    if (port != (https ? 443 : 80)) out.append(":").append(std::to_string(port));
    out.append(uri::kDeviceServicePath);
    return out;
}

namespace {

using namespace service;

// A request selects a row only when its URL path, the namespace of its body element and the
// element's name all agree with the row.
struct Operation {
    std::string_view path;
    std::string_view ns;
    std::string_view name;
    Access access;
    Handler handler;
};

// Media operations sit on the media service path and device operations on the device service path;
// PreAuth rows are served without checking credentials.
constexpr Operation kOperations[] = {
    {kMediaServicePath, ons::kTrt, "GetProfiles", Access::ReadSystem, getProfiles},
    {kMediaServicePath, ons::kTrt, "GetProfile", Access::ReadSystem, getProfile},
    {kMediaServicePath, ons::kTrt, "GetStreamUri", Access::ReadSystem, getStreamUri},
    {uri::kDeviceServicePath, ons::kTds, "GetSystemDateAndTime", Access::PreAuth,
     getSystemDateAndTime},
    {uri::kDeviceServicePath, ons::kTds, "GetCapabilities", Access::PreAuth, getCapabilities},
    {uri::kDeviceServicePath, ons::kTds, "GetServices", Access::PreAuth, getServices},
    {uri::kDeviceServicePath, ons::kTds, "GetDeviceInformation", Access::ReadSystem,
     getDeviceInformation},
    {uri::kDeviceServicePath, ons::kTds, "GetNetworkInterfaces", Access::ReadSystem,
     getNetworkInterfaces},
    {uri::kDeviceServicePath, ons::kTds, "GetNetworkDefaultGateway", Access::ReadSystem,
     getNetworkDefaultGateway},
    {uri::kDeviceServicePath, ons::kTds, "GetDNS", Access::ReadSystem, getDns},
    {uri::kDeviceServicePath, ons::kTds, "GetNetworkProtocols", Access::ReadSystem,
     getNetworkProtocols},
    {uri::kDeviceServicePath, ons::kTds, "GetScopes", Access::ReadSystem, getScopes},
    {uri::kDeviceServicePath, ons::kTds, "GetHostname", Access::PreAuth, getHostname},
    {uri::kDeviceServicePath, ons::kTds, "SetScopes", Access::WriteSystem, setScopes},
    {uri::kDeviceServicePath, ons::kTds, "SetNetworkProtocols", Access::WriteSystem,
     setNetworkProtocols},
    {uri::kDeviceServicePath, ons::kTds, "SetNetworkInterfaces", Access::WriteSystem,
     setNetworkInterfaces},
    {uri::kDeviceServicePath, ons::kTds, "SetNetworkDefaultGateway", Access::WriteSystem,
     setNetworkDefaultGateway},
    {uri::kDeviceServicePath, ons::kTds, "SetDNS", Access::WriteSystem, setDns},
    {uri::kDeviceServicePath, ons::kTds, "SystemReboot", Access::Unrecoverable, systemReboot},
};

// SystemReboot's Unrecoverable access counts as a write, so it is recorded like one.
bool isWrite(Access access) {
    return access == Access::WriteSystem || access == Access::Unrecoverable;
}

// The answer a device with the malformed fault gives: its real answer cut
// off in the middle of a tag, so that no parser can take it.
std::string spoil(std::string body) {
    // A 1000-byte answer keeps its first 500 bytes and then ends inside an unclosed attribute
    // value.
    body.resize(body.size() / 2);
    return body + "<tds:Broken attr=\"";
}

}  // namespace

ServiceOutcome handleRequest(DeviceState& state, const ServiceRequest& request,
                             const ServiceContext& context) {
    ServiceOutcome outcome;
    // A negative answersBeforeSilence means no limit. With a limit of 3, requests one to three are
    // answered and every later one gets silence.
    const bool spent =
        state.device.answersBeforeSilence >= 0 &&
        state.answered >= static_cast<std::uint64_t>(state.device.answersBeforeSilence);
    if (state.device.fault == OnvifFault::Silent || spent) {
        outcome.silent = true;
        return outcome;
    }
    // The counter rises before any check below, so 405 answers, faults and refusals all use up the
    // answer budget.
    ++state.answered;
    // Every response path returns through finish, so the malformed fault spoils error answers as
    // well as successful ones.
    const auto finish = [&](ServiceResponse response) {
        if (state.device.fault == OnvifFault::Malformed) response.body = spoil(response.body);
        outcome.response = std::move(response);
        return outcome;
    };
    // The query string is dropped before matching, so "/onvif/device_service?x=1" is looked up as
    // "/onvif/device_service".
    const std::string_view path =
        std::string_view(request.target).substr(0, request.target.find('?'));
    if (request.method != "POST") {
        ServiceResponse response;
        response.status = 405;
        response.contentType = "text/plain";
        response.headers.emplace_back("Allow", "POST");
        response.body = "SOAP requests are POSTed\n";
        return finish(response);
    }

    xml::Document doc;
    if (!doc.parse(request.body))
        return finish(
            faultResponse(senderFault("ter:WellFormed", {}, "Malformed XML: " + doc.error())));
    const xml::Node env = doc.root();
    if (env.name() != "Envelope")
        return finish(faultResponse(senderFault("ter:WellFormed", {}, "Not a SOAP envelope")));
    // An envelope in another namespace, such as SOAP 1.1, gets a VersionMismatch fault with HTTP
    // status 400.
    if (env.namespaceUri() != ons::kSoapEnvelope)
        return finish(faultResponse(
            {400, "SOAP-ENV:VersionMismatch", {}, {}, "Only SOAP 1.2 envelopes are understood"}));
    const auto calls = env.child("Body").children();
    if (calls.size() != 1)
        return finish(faultResponse(
            senderFault("ter:InvalidArgs", {}, "The body must hold exactly one request")));
    const xml::Node call = calls.front();
    // This is set before the lookup, so the outcome names the element even when the operation is
    // unknown or refused.
    outcome.operation = std::string(call.name());

    const Operation* operation = nullptr;
    const std::string callNamespace = call.namespaceUri();
    // A row counts only when all three keys match; the table is scanned to its end.
    for (const Operation& op : kOperations)
        if (op.path == path && op.ns == callNamespace && op.name == call.name()) operation = &op;
    // An unknown element whose name does not start with Get is recorded as a refused write with
    // result ActionNotSupported; an unknown Get call only gets the fault.
    if (!operation) {
        // A write the camera does not know is still a write it received.
        if (!call.name().starts_with("Get"))
            outcome.writes.push_back(
                {{{"op", std::string(call.name())}, {"result", "ter:ActionNotSupported"}}, true});
        return finish(
            faultResponse({500,
                           "SOAP-ENV:Receiver",
                           "ter:ActionNotSupported",
                           {},
                           "Optional action not implemented: " + std::string(call.name())}));
    }

    const AuthResult auth = authenticate(state, request, env, context);
    // Wrong credentials are refused even where an anonymous user would do;
    // the queries a client makes before it knows the device's clock ignore them.
    if (operation->access != Access::PreAuth &&
        (!allowed(operation->access, auth, state) || (auth.presented && !auth.account))) {
        // Only refused writes leave a record. Its result separates credentials that were presented
        // but rejected from none at all.
        if (isWrite(operation->access))
            outcome.writes.push_back(
                {{{"op", std::string(operation->name)},
                  {"result", auth.presented ? "ter:NotAuthorized" : "unauthenticated"}},
                 true});
        return finish(refusal(state, auth, context));
    }

    // The handler gets this record through Call, so it can add fields before the result is filled
    // in below.
    nlohmann::ordered_json record;
    record["op"] = std::string(operation->name);
    Fault fault{};
    Call operationCall{state, call, context, record, fault, outcome.reboot};
    // A handler returns the SOAP body on success, or nullopt after it has filled fault; it sees
    // outcome.reboot alongside the record.
    const std::optional<std::string> body = operation->handler(operationCall);

    if (isWrite(operation->access)) {
        // The result is "ok" on success; otherwise it is the fault's detail text, or its subcode
        // when the detail is empty.
        record["result"] = body ? "ok" : fault.detail.empty() ? fault.subcode : fault.detail;
        outcome.writes.push_back({record});
    }
    if (!body) return finish(faultResponse(fault));
    ServiceResponse response;
    // The body is wrapped in a SOAP envelope and keeps ServiceResponse's defaults: status 200 and
    // the SOAP content type.
    response.body = envelope(*body);
    return finish(response);
}

}  // namespace devsim::onvif
