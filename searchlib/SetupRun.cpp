/*
 * Carries out one setup against a device from the last search. chooseDevice matches the asked
 * record to a known device. run sets the deadline every call shares and hands over to runOn. runOn
 * refuses early on the record alone, reads the device's clock and live settings with the login,
 * asks planSetup for the writes, and sends them in a fixed order before a closing SystemReboot.
 * Each SOAP exchange goes through callAndWait, which starts a call and polls the transport until
 * its callback fires, the deadline passes or a stop is requested.
 */
#include "searchlib/SetupRun.h"

#include <cstring>

#include "DeviceRecordCodec.h"
#include "common/Ipv4Math.h"

namespace searchlib {

namespace {

using std::chrono::milliseconds;

// Views a fixed-width char field of the C record as bytes so kovra::fieldText can take its text.
// The view borrows the record's storage.
std::string_view recordText(const char* field, std::size_t width) {
    return kovra::fieldText(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(field), width));
}

// Compares the full width, padding included, so fields with the same text but different trailing
// bytes do not match.
bool sameBytes(const char* a, const char* b, std::size_t width) {
    return std::memcmp(a, b, width) == 0;
}

}  // namespace

// Candidates must match MAC, model and firmware byte for byte, and devices without a search record
// are skipped. The result points into known, so that vector must not be resized while the choice
// is in use.
DeviceChoice chooseDevice(std::vector<FoundDevice>& known, const DeviceRecord& asked) {
    std::vector<FoundDevice*> fits;
    for (FoundDevice& device : known) {
        if (!device.record) continue;
        const DeviceRecord& shown = *device.record;
        if (std::memcmp(shown.mac, asked.mac, sizeof asked.mac) == 0 &&
            sameBytes(shown.model, asked.model, sizeof asked.model) &&
            sameBytes(shown.firmwareVersion, asked.firmwareVersion, sizeof asked.firmwareVersion)) {
            fits.push_back(&device);
        }
    }
    if (fits.empty()) return {nullptr, "no device of the last search fits the record"};
    if (fits.size() > 1) {
        // Several look alike (one MAC on two devices, or no MAC of their own):
        // the address the user left unchanged tells them apart, or nothing does.
        std::vector<FoundDevice*> atAddress;
        for (FoundDevice* device : fits) {
            // The raw IP bytes are compared, so a tie is broken only when exactly one candidate
            // holds the address the user left in the record.
            if (std::memcmp(device->record->ip, asked.ip, sizeof asked.ip) == 0) {
                atAddress.push_back(device);
            }
        }
        if (atAddress.size() != 1) {
            std::string names;
            for (const FoundDevice* device : fits) {
                names += (names.empty() ? "" : ", ") + common::formatDotted(device->answeredFrom);
            }
            return {nullptr, "more than one device fits the record (" + names + ")"};
        }
        return {atAddress.front(), {}};
    }
    return {fits.front(), {}};
}

SetupRun::SetupRun(const CallContext& context, std::vector<FoundDevice>& known)
    : m_context(context), m_known(known) {}

std::pair<CallOutcome, HttpResponse> SetupRun::callAndWait(const std::string& url,
                                                           const std::string& operation,
                                                           const std::string& body,
                                                           const Credentials& credentials,
                                                           FoundDevice& device) {
    bool finished = false;
    // The callback writes to result and finished, which are captured by reference. This function
    // returns only after the callback has run or cancel has been called.
    std::pair<CallOutcome, HttpResponse> result{CallOutcome::NoResponse, {}};
    SoapRequest request;
    request.url = url;
    request.operation = operation;
    request.body = body;
    request.credentials = credentials;
    // Setup waits as long as its duration allows: cameras may take seconds
    // to apply network settings before they answer.
    request.deadline = m_deadline;
    // The chosen device, at its own address: Basic only if it offers nothing else.
    request.allowBasic = true;
    const auto call = SoapCall::start(m_context, device.auth, std::move(request),
                                      [&](CallOutcome outcome, const HttpResponse& response) {
                                          result = {outcome, response};
                                          finished = true;
                                      });
    std::vector<bool> unused;
    while (!finished) {
        // The call gets 200 ms past the shared deadline before it is cancelled; a stop request
        // cancels it at once.
        if (m_context.stopping.load() || m_context.clock.now() >= m_deadline + milliseconds(200)) {
            call->cancel();
            return {CallOutcome::NoResponse, {}};
        }
        // Polls with an empty set and a 100 ms wait, so the stop and deadline tests run again
        // after each poll returns.
        m_context.transport.poll({}, unused, milliseconds(100));
    }
    return result;
}

unsigned SetupRun::refuse(const std::string& why) {
    // Logs the reason to the trace and returns the failure code that every refusal reports.
    m_context.trace.line("setup refused: " + why);
    return KOVRA_SETUP_FAILED;
}

SetupOutcome SetupRun::run(const DeviceRecord& record, milliseconds duration) {
    // The deadline is set once, so all calls of this setup share one duration instead of each
    // getting its own.
    m_deadline = m_context.clock.now() + duration;
    SetupOutcome outcome;
    DeviceChoice choice = chooseDevice(m_known, record);
    if (!choice.device) {
        outcome.code = refuse(choice.refusal);
        return outcome;
    }
    outcome.device = choice.device;
    // runOn fills outcome as it goes, so the operations sent and any new address remain even when
    // the code is a failure.
    outcome.code = runOn(*choice.device, record, outcome);
    m_context.trace.line("setup ends with " + std::to_string(outcome.code));
    return outcome;
}

unsigned SetupRun::runOn(FoundDevice& device, const DeviceRecord& record, SetupOutcome& outcome) {
    const RecordChanges changes = changedFields(*device.record, record);
    // The record-only checks run before any network traffic.
    if (std::string why = refusalBeforeSending(changes, record); !why.empty()) return refuse(why);
    // The login goes to the address the device's answers came from, and
    // there only: a local service is no camera to log in to.
    if (common::isLoopback(device.answeredFrom) || device.answeredFrom == common::Ipv4{}) {
        return refuse("the device answered from " + common::formatDotted(device.answeredFrom) +
                      ", where no login is sent");
    }
    // Uses the device's service URL, or else its first XAddr. withHost puts the answering address
    // into it before it is parsed, and a URL that fails to parse is refused.
    const ServiceUrl* model =
        device.service ? &*device.service : (device.xaddrs.empty() ? nullptr : &device.xaddrs[0]);
    if (!model) return refuse("the device has no service address");
    const auto target = parseServiceUrl(model->withHost(device.answeredFrom));
    if (!target) return refuse("the device's service address cannot be used");
    const std::string url = target->text;
    m_context.trace.line("setup of " + common::formatDotted(device.answeredFrom) + " " +
                         device.endpoint + " at " + url);

    // The login is taken from the asked record's userName and password fields.
    Credentials credentials(std::string(recordText(record.userName, sizeof record.userName)),
                            std::string(recordText(record.password, sizeof record.password)));

    // The clock first: a UsernameToken must look fresh by the device's clock.
    const auto clock = callAndWait(url, "GetSystemDateAndTime",
                                   emptyRequest("GetSystemDateAndTime"), Credentials{}, device);
    // The time request is sent without credentials. No answer at all ends the setup; a time that
    // cannot be parsed leaves the offset as it was.
    if (!clock.second.answered) return KOVRA_SETUP_NO_RESPONSE;
    if (const auto time = parseSystemDateAndTime(clock.second.body)) {
        const auto wall = std::chrono::duration_cast<std::chrono::seconds>(
            m_context.clock.wallNow().time_since_epoch());
        // The device clock minus local wall time, in seconds; e.g. a device 1000 s ahead gives
        // +1000. It is stored in device.auth, and each later call is started with that.
        device.auth.clockOffset = *time - wall.count();
    }

    // The live values, with the login: what is written keeps everything else.
    CurrentSettings current;
    current.address = device.answeredFrom;
    const kovra::RecordFields shown = kovra::fromC(*device.record);
    // planSetup requires this port to be in the device's HTTP port list before it replaces it.
    current.shownHttpPort = target->port;
    current.shownDns1 = shown.dns1;
    current.shownDns2 = shown.dns2;
    // Returns the body only for an Ok outcome; the trace notes each operation that could not be
    // read.
    const auto read = [&](const char* operation) -> std::optional<std::string> {
        auto answer = callAndWait(url, operation, emptyRequest(operation), credentials, device);
        if (answer.first != CallOutcome::Ok) {
            // Unread: kept as it is unless the user changed it (then refused).
            m_context.trace.line(std::string("setup could not read ") + operation);
            return std::nullopt;
        }
        return std::move(answer.second.body);
    };
    const auto scopes =
        callAndWait(url, "GetScopes", emptyRequest("GetScopes"), credentials, device);
    // Only GetScopes ends the setup on NotAuthorized or NoResponse. The reads after it continue
    // whatever their outcome.
    if (scopes.first == CallOutcome::NotAuthorized || scopes.first == CallOutcome::NoResponse) {
        return resultCode(scopes.first);
    }
    if (scopes.first == CallOutcome::Ok) current.scopes = parseScopes(scopes.second.body);
    if (const auto body = read("GetNetworkInterfaces"))
        current.interfaces = parseNetworkInterfaces(*body);
    if (const auto body = read("GetNetworkProtocols"))
        current.protocols = parseNetworkProtocols(*body);
    if (const auto body = read("GetDNS")) current.dns = parseDns(*body);
    if (const auto body = read("GetNetworkDefaultGateway"))
        current.gateways = parseDefaultGateway(*body);
    // A stop during the reads ends the setup before any write is sent.
    if (m_context.stopping.load()) return KOVRA_SETUP_FAILED;

    const SetupPlan plan = planSetup(changes, current);
    if (!plan.refusal.empty()) return refuse(plan.refusal);

    const auto write = [&](const char* operation, const std::string& body) {
        // Each write is recorded in sent before it is attempted, so a write that failed still
        // appears last in the list.
        outcome.sent.push_back(operation);
        return callAndWait(url, operation, body, credentials, device);
    };
    // Writes go in the order scopes, protocols, DNS, gateway, interface. The first failure stops
    // the rest and returns its mapped code.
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
    // The interface write comes after all the others, which go to the address the device answered
    // from.
    if (plan.networkInterface) {
        const auto answer = write("SetNetworkInterfaces",
                                  setNetworkInterfacesRequest(plan.networkInterface->token,
                                                              plan.networkInterface->address,
                                                              plan.networkInterface->prefixLength));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
        outcome.newAddress = plan.networkInterface->address;
        // A device that took its new address at once answers only there now.
        if (parseSetNetworkInterfaces(answer.second.body) == false) {
            rebootUrl = target->withHost(plan.networkInterface->address);
        }
    }
    // Every setup ends with a restart, also one that changed nothing (that is
    // what the finder's success message says); the restart's acceptance is
    // also what proves the login.
    if (!plan.writes()) m_context.trace.line("setup: nothing changed, restart only");
    outcome.sent.push_back("SystemReboot");
    const auto reboot =
        callAndWait(rebootUrl, "SystemReboot", emptyRequest("SystemReboot"), credentials, device);
    // Only an Ok restart returns success and sets loginProved; any other outcome is mapped through
    // resultCode.
    if (reboot.first != CallOutcome::Ok) return resultCode(reboot.first);
    outcome.loginProved = true;
    return KOVRA_SETUP_SUCCESS;
}

}  // namespace searchlib
