#include "searchlib/SetupRun.h"

#include "DeviceRecordCodec.h"

namespace searchlib {

namespace {

using std::chrono::milliseconds;

std::string_view recordText(const char* field, std::size_t width) {
    return kovra::fieldText(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(field), width));
}

}  // namespace

SetupRun::SetupRun(const CallContext& context, std::vector<FoundDevice>& known)
    : m_context(context), m_known(known) {}

std::pair<CallOutcome, HttpResponse> SetupRun::callAndWait(const std::string& url,
                                                           const std::string& operation,
                                                           const std::string& body,
                                                           const Credentials& credentials,
                                                           FoundDevice& device) {
    bool finished = false;
    std::pair<CallOutcome, HttpResponse> result{CallOutcome::NoResponse, {}};
    SoapRequest request;
    request.url = url;
    request.operation = operation;
    request.body = body;
    request.credentials = credentials;
    // Setup waits as long as its duration allows: cameras may take seconds
    // to apply network settings before they answer.
    request.deadline = m_deadline;
    request.allowBasic = true;
    const auto call = SoapCall::start(m_context, device.auth, std::move(request),
                                      [&](CallOutcome outcome, const HttpResponse& response) {
                                          result = {outcome, response};
                                          finished = true;
                                      });
    std::vector<bool> unused;
    while (!finished) {
        if (m_context.stopping.load() || m_context.clock.now() >= m_deadline + milliseconds(200)) {
            call->cancel();
            return {CallOutcome::NoResponse, {}};
        }
        m_context.transport.poll({}, unused, milliseconds(100));
    }
    return result;
}

SetupOutcome SetupRun::run(const DeviceRecord& record, milliseconds duration) {
    m_deadline = m_context.clock.now() + duration;
    SetupOutcome outcome;
    const kovra::RecordFields fields = kovra::fromC(record);
    if (fields.mac == common::Mac{}) {
        m_context.trace.line("setup refused: the record has no MAC");
        return outcome;
    }
    // By MAC; should two share one (a neighbour-table MAC), the one at the record's address.
    FoundDevice* device = nullptr;
    for (FoundDevice& item : m_known) {
        if (item.mac != fields.mac || item.xaddrs.empty()) continue;
        const ServiceUrl& at = item.service ? *item.service : item.xaddrs.front();
        if (!device || at.host == fields.ip) device = &item;
        if (at.host == fields.ip) break;
    }
    if (!device) {
        m_context.trace.line("setup refused: no device of the last search fits the record");
        return outcome;
    }
    outcome.device = device;
    outcome.code = runOn(*device, record, outcome);
    m_context.trace.line("setup ends with " + std::to_string(outcome.code));
    return outcome;
}

unsigned SetupRun::runOn(FoundDevice& device, const DeviceRecord& record, SetupOutcome& outcome) {
    const kovra::RecordFields fields = kovra::fromC(record);
    // A device whose XAddrs never answered during the search is tried at the first one.
    if (!device.service) device.service = device.xaddrs.front();

    DesiredSettings desired;
    desired.name = std::string(recordText(record.deviceName, sizeof record.deviceName));
    desired.location = std::string(recordText(record.deviceLocation, sizeof record.deviceLocation));
    desired.address = fields.ip;
    desired.mask = fields.subnetMask;
    desired.gateway = fields.gateway;
    desired.dns1 = fields.dns1;
    desired.dns2 = fields.dns2;
    desired.httpPort = fields.httpPort;
    desired.rtspPort = fields.rtspPort;
    if (const std::string why = refusalReason(desired); !why.empty()) {
        m_context.trace.line("setup refused: " + why);
        return kResultFailed;
    }

    Credentials credentials(std::string(recordText(record.userName, sizeof record.userName)),
                            std::string(recordText(record.password, sizeof record.password)));
    const std::string url = device.service->text;

    // The clock first: a UsernameToken must look fresh by the device's clock.
    const auto clock = callAndWait(url, "GetSystemDateAndTime",
                                   emptyRequest("GetSystemDateAndTime"), Credentials{}, device);
    if (!clock.second.answered) return kResultNoResponse;
    if (const auto time = parseSystemDateAndTime(clock.second.body)) {
        const auto wall = std::chrono::duration_cast<std::chrono::seconds>(
            m_context.clock.wallNow().time_since_epoch());
        device.auth.clockOffset = *time - wall.count();
    }

    // GetScopes with the credentials is also the permission check: nothing has changed yet.
    const auto scopes =
        callAndWait(url, "GetScopes", emptyRequest("GetScopes"), credentials, device);
    if (scopes.first != CallOutcome::Ok) return resultCode(scopes.first);
    CurrentSettings current;
    current.address = device.service->host;
    current.scopes = parseScopes(scopes.second.body).value_or(std::vector<Scope>{});

    const auto read = [&](const char* operation) -> std::optional<std::string> {
        auto answer = callAndWait(url, operation, emptyRequest(operation), credentials, device);
        if (answer.first != CallOutcome::Ok) return std::nullopt;
        return std::move(answer.second.body);
    };
    if (const auto body = read("GetNetworkInterfaces"))
        current.interfaces = parseNetworkInterfaces(*body);
    if (const auto body = read("GetNetworkProtocols"))
        current.protocols = parseNetworkProtocols(*body);
    if (const auto body = read("GetDNS")) current.dns = parseDns(*body);
    if (const auto body = read("GetNetworkDefaultGateway"))
        current.gateways = parseDefaultGateway(*body);
    if (m_context.stopping.load()) return kResultFailed;

    const SetupPlan plan = planSetup(desired, current);
    if (plan.networkInterface && plan.networkInterface->token.empty()) {
        if (!current.interfaces) return kResultFailed;
    }

    const auto write = [&](const char* operation, const std::string& body) {
        return callAndWait(url, operation, body, credentials, device);
    };
    if (plan.scopes) {
        const auto answer = write("SetScopes", setScopesRequest(*plan.scopes));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }
    if (plan.protocols) {
        const auto answer =
            write("SetNetworkProtocols", setNetworkProtocolsRequest(*plan.protocols));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }
    if (plan.dnsServers) {
        const auto answer = write("SetDNS", setDnsRequest(*plan.dnsServers));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }
    if (plan.gateway) {
        const auto answer = write("SetNetworkDefaultGateway", setGatewayRequest(*plan.gateway));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }
    std::string rebootUrl = url;
    if (plan.networkInterface) {
        const auto answer = write("SetNetworkInterfaces",
                                  setNetworkInterfacesRequest(plan.networkInterface->token,
                                                              plan.networkInterface->address,
                                                              plan.networkInterface->prefixLength));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
        outcome.newAddress = plan.networkInterface->address;
        // A device that took its new address at once answers only there now.
        if (parseSetNetworkInterfaces(answer.second.body) == false) {
            rebootUrl = device.service->withHost(plan.networkInterface->address);
        }
    }
    if (plan.needsReboot()) {
        const auto answer = callAndWait(rebootUrl, "SystemReboot", emptyRequest("SystemReboot"),
                                        credentials, device);
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }
    // These credentials worked (a write needs them). With nothing written
    // they were never checked.
    outcome.loginProved = plan.scopes || plan.needsReboot();
    return kResultOk;
}

}  // namespace searchlib
