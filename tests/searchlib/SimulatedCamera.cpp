/*
 * Serves devsim's ONVIF device model as the test camera and records what reaches it. answerFor
 * turns a fake-transport HttpRequest into a devsim ServiceRequest, passes it to
 * SimulatedCamera::answer, and maps the outcome back to an HttpResponse, or to nullopt while the
 * camera is silent. answer works under the one mutex that every accessor also takes. It counts the
 * request, keeps any password proofs, builds the local address, port and device time, runs
 * devsim's handler, and then logs each write it accepted. The accessors return copies taken under
 * that lock.
 */
#include "tests/searchlib/SimulatedCamera.h"

#include "common/Decimal.h"
#include "onvif/HttpDigest.h"
#include "onvif/ScopeText.h"
#include "onvif/Security.h"
#include "onvif/Xml.h"

namespace searchlib::testing {

namespace {

namespace sim = devsim::onvif;

// Joins the ONVIF scope prefix to a path, so scope("name/Factory") is the prefix followed by
// "name/Factory".
std::string scope(std::string_view path) {
    return std::string(onvif::scope::kPrefix) + std::string(path);
}

// The operation element of a SOAP request as sent: from its start tag to the
// end of the body.
std::string operationElement(const std::string& body, const std::string& operation) {
    // The name is found only in its prefixed form (":SetDNS"), and the start tag is the last '<'
    // before it. An unprefixed element is not found, so the whole body is returned.
    const std::size_t name = body.find(":" + operation);
    const std::size_t open = name == std::string::npos ? name : body.rfind('<', name);
    // The last "</" closes the envelope, and the "</" before it closes the body. For
    // "<s:Envelope><s:Body><t:SetDNS>…</t:SetDNS></s:Body></s:Envelope>" the result runs from
    // "<t:SetDNS" up to "</s:Body>".
    const std::size_t envelopeEnd = body.rfind("</");
    // If the envelope close is at 0, nothing comes before it, so there is no body end.
    const std::size_t bodyEnd = envelopeEnd == std::string::npos || envelopeEnd == 0
                                    ? std::string::npos
                                    : body.rfind("</", envelopeEnd - 1);
    // When the parts are missing or out of order, the whole body stands in for the element.
    if (open == std::string::npos || bodyEnd == std::string::npos || bodyEnd < open) return body;
    return body.substr(open, bodyEnd - open);
}

// Returns empty if the body does not parse; otherwise it returns the text at
// Header/Security/UsernameToken/Password.
std::string usernameTokenPassword(const std::string& body) {
    onvif::xml::Document document;
    if (!document.parse(body)) return {};
    return document.root()
        .child("Header")
        .child("Security")
        .child("UsernameToken")
        .childText("Password");
}

}  // namespace

OnvifDevice testCamera() {
    return {
        .endpoint = "urn:uuid:0f0e0d0c-0000-4000-8000-000000000042",
        .mac = {0x02, 0, 0, 0, 0, 0x42},
        .manufacturer = "Fake",
        .model = "FK-100",
        .firmware = "1.2.3",
        .serial = "1",
        .name = "Lobby Cam",
        .location = "Hall/East",
        .network = {.ip = {10, 77, 0, 1},
                    .prefixLength = 24,
                    .gateway = {10, 77, 0, 254},
                    .dns1 = {10, 77, 0, 53},
                    .httpPort = 80,
                    .rtspPort = 554},
        .accounts = {{"admin", "9999", sim::UserLevel::Administrator}},
        .acceptsDigest = true,
        .acceptsUsernameToken = true,
        .anonymousReads = true,
        .extraScopes = {},
        .xaddrHost = {},
        // The thread tests' camera shares the library's address on the private
        // link, and their setups move it and make that address the gateway.
        .gatewayMayBeOwnAddress = true,
        // A new address answers at once, so that a setup restarts it there.
        .appliesInterfaceAtOnce = true,
    };
}

SimulatedCamera::SimulatedCamera(OnvifDevice device)
    : m_state(std::move(device)), m_fault(m_state.device.fault) {
    m_state.fixedScopes = {scope("type/video_encoder"), scope("hardware/FK-100"),
                           scope("name/Factory")};
    m_state.configurableScopes = {scope("name/Lobby%20Cam"), scope("location/Hall/East"),
                                  scope("custom/keep-me")};
}

sim::ServiceOutcome SimulatedCamera::answer(const sim::ServiceRequest& request,
                                            const std::string& host) {
    // A single lock covers handling and recording, so one request's writes and secrets are never
    // interleaved with another thread's.
    std::lock_guard lock(m_mutex);
    // The count goes up before any handling, so requests that are never answered are counted too.
    ++m_requests;
    std::string auth;
    if (request.authorization.starts_with("Digest ")) {
        auth = "digest";
        const auto parameters = onvif::digest::parseParameters(request.authorization);
        if (parameters && parameters->count("response"))
            m_secrets.push_back(parameters->at("response"));
    }
    // An empty password records nothing. When a request carries both Digest and a token, the label
    // stays "digest".
    if (const std::string password = usernameTokenPassword(request.body); !password.empty()) {
        if (auth.empty()) auth = "token";
        m_secrets.push_back(password);
    }

    sim::ServiceContext context;
    const std::string address = host.substr(0, host.find(':'));
    context.localAddress = common::parseDotted(address).value_or(m_state.device.network.ip);
    context.localPort = host.find(':') == std::string::npos
                            ? 80
                            : common::exactDecimal(host.substr(host.find(':') + 1)).value_or(80);
    // With a clockOffset of -5h, the device's time is five hours behind the host's wall clock.
    context.deviceNow = std::chrono::system_clock::now() + m_state.device.clockOffset;
    sim::ServiceOutcome outcome = sim::handleRequest(m_state, request, context);
    // A reboot is acknowledged and not played out: the camera stays where
    // the test serves it.
    for (const sim::WriteRecord& write : outcome.writes) {
        // Writes that devsim refused are left out, so writes() holds only what the camera took. An
        // anonymous write is logged with an empty auth label.
        if (write.refused) continue;
        const std::string operation = write.values.at("op").get<std::string>();
        m_writes.push_back({operation, operationElement(request.body, operation), host, auth});
    }
    return outcome;
}

std::vector<RecordedWrite> SimulatedCamera::writes() const {
    std::lock_guard lock(m_mutex);
    return m_writes;
}

std::vector<std::string> SimulatedCamera::secretsSeen() const {
    std::lock_guard lock(m_mutex);
    return m_secrets;
}

common::Ipv4 SimulatedCamera::address() const {
    std::lock_guard lock(m_mutex);
    return m_state.device.network.ip;
}

int SimulatedCamera::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void SimulatedCamera::setSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    // Leaving silence restores the fault the device was built with, not a fault-free state.
    m_state.device.fault = silent ? sim::OnvifFault::Silent : m_fault;
}

std::optional<HttpResponse> answerFor(SimulatedCamera& camera, const HttpRequest& request) {
    sim::ServiceRequest asked;
    asked.body = request.body;
    // The URL's authority is what the Host header would carry.
    const std::size_t authority = request.url.find("://") + 3;
    const std::size_t path = request.url.find('/', authority);
    const std::string host = request.url.substr(authority, path - authority);
    asked.target = path == std::string::npos ? "/" : request.url.substr(path);
    // If there are several Authorization headers, the last one wins.
    for (const std::string& header : request.headers) {
        constexpr std::string_view kName = "Authorization: ";
        if (header.starts_with(kName)) asked.authorization = header.substr(kName.size());
    }
    // A Basic login replaces any Authorization header.
    if (request.basic)
        asked.authorization = "Basic " + onvif::base64Encode(request.user + ":" + request.password);

    const sim::ServiceOutcome outcome = camera.answer(asked, host);
    if (outcome.silent) return std::nullopt;
    HttpResponse response;
    response.answered = true;
    response.status = outcome.response.status;
    response.body = outcome.response.body;
    // Only the WWW-Authenticate values are carried over, and they are parsed into challenges for
    // the caller's login choice.
    for (const auto& [name, value] : outcome.response.headers)
        if (name == "WWW-Authenticate") response.authenticate.push_back(value);
    response.challenges = readChallenges(response.authenticate);
    return response;
}

}  // namespace searchlib::testing
