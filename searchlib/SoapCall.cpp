#include "searchlib/SoapCall.h"

#include <algorithm>
#include <cstdio>

#include "common/Hex.h"
#include "onvif/Security.h"

namespace searchlib {

namespace {

using std::chrono::milliseconds;

// The outcome as the trace says it: status, fault code, or the transport's reason.
std::string describe(const HttpResponse& response, CallOutcome outcome) {
    if (!response.answered) {
        return "no answer (" +
               (response.error.empty() ? std::string("timed out") : response.error) + ")";
    }
    std::string out = "HTTP " + std::to_string(response.status);
    if (outcome != CallOutcome::Ok) {
        if (const auto fault = parseFault(response.body)) {
            out += " fault " + fault->code;
            for (const std::string& subcode : fault->subcodes) out += "/" + subcode;
        }
    }
    switch (outcome) {
        case CallOutcome::Ok:
            return out + " ok";
        case CallOutcome::NotAuthorized:
            return out + " not authorized";
        case CallOutcome::NoResponse:
            return out + " no response";
        case CallOutcome::Failed:
            return out + " failed";
    }
    return out;
}

}  // namespace

const char* authModeName(AuthMode mode) {
    switch (mode) {
        case AuthMode::None:
            return "anonymous";
        case AuthMode::HttpDigest:
            return "digest";
        case AuthMode::UsernameToken:
            return "usernametoken";
        case AuthMode::HttpBasic:
            return "basic";
    }
    return "?";
}

SoapCall::SoapCall(const CallContext& context, DeviceAuth& auth, SoapRequest request, Done done)
    : m_context(context), m_auth(auth), m_request(std::move(request)), m_done(std::move(done)) {}

SoapCall::~SoapCall() {
    m_request.credentials.clear();
}

AuthMode SoapCall::firstMode(const Credentials& credentials, AuthMode known) {
    if (credentials.empty()) return AuthMode::None;
    // Digest goes unauthenticated until the device challenges, so it also
    // covers devices that need no login.
    return known == AuthMode::None ? AuthMode::HttpDigest : known;
}

std::shared_ptr<SoapCall> SoapCall::start(const CallContext& context, DeviceAuth& auth,
                                          SoapRequest request, Done done) {
    auto call = std::make_shared<SoapCall>(context, auth, std::move(request), std::move(done));
    AuthMode mode = firstMode(call->m_request.credentials, auth.mode);
    if (mode == AuthMode::HttpBasic && !call->m_request.allowBasic) mode = AuthMode::HttpDigest;
    call->send(mode);
    return call;
}

void SoapCall::cancel() {
    if (m_finished) return;
    m_finished = true;
    if (m_inFlight != 0) m_context.transport.cancel(m_inFlight);
    m_inFlight = 0;
    m_done = nullptr;
    m_request.credentials.clear();
}

void SoapCall::complete(CallOutcome outcome, const HttpResponse& response) {
    if (m_finished) return;
    m_finished = true;
    m_inFlight = 0;
    m_request.credentials.clear();
    Done done = std::move(m_done);
    if (done) done(outcome, response);
}

void SoapCall::send(AuthMode mode) {
    const auto now = m_context.clock.now();
    const milliseconds left = std::chrono::duration_cast<milliseconds>(m_request.deadline - now);
    if (left.count() <= 0 || m_context.stopping.load()) {
        // Completed from the next poll, not here: a caller that starts the
        // next call from this completion must not recurse.
        std::weak_ptr<SoapCall> weak = weak_from_this();
        m_context.transport.post([weak] {
            if (auto self = weak.lock()) {
                HttpResponse none;
                none.error = "the operation's time is up";
                self->complete(CallOutcome::NoResponse, none);
            }
        });
        return;
    }
    HttpRequest request;
    request.url = m_request.url;
    request.action = deviceAction(m_request.operation);
    request.timeout = m_request.timeout.count() > 0 ? std::min(left, m_request.timeout) : left;
    request.closeAfter = m_request.closeAfter;
    const Credentials& login = m_request.credentials;
    std::string security;
    if (mode == AuthMode::UsernameToken) {
        const std::vector<std::uint8_t> nonce = onvif::randomBytes(16);
        security = usernameTokenHeader(login.user, login.password, nonce,
                                       createdFor(m_context.clock.wallNow(), m_auth.clockOffset));
    } else if (mode == AuthMode::HttpDigest && (m_ownChallenge || m_auth.digest)) {
        // Its own challenge is answered with nc 1; the device's shared one counts on.
        const bool own = m_ownChallenge.has_value();
        request.headers.push_back(
            "Authorization: " + digestAuthorization(own ? *m_ownChallenge : *m_auth.digest, "POST",
                                                    requestTarget(m_request.url), login.user,
                                                    login.password, own ? 1 : ++m_auth.digestCount,
                                                    common::hexText(onvif::randomBytes(8))));
    } else if (mode == AuthMode::HttpBasic) {
        request.basic = true;
        request.user = login.user;
        request.password = login.password;
    }
    request.body = soapEnvelope(m_request.body, security);
    wipe(security);
    std::weak_ptr<SoapCall> weak = weak_from_this();
    request.done = [weak, mode](HttpResponse response) {
        if (auto self = weak.lock()) self->onResponse(mode, std::move(response));
    };
    m_inFlight = m_context.transport.start(std::move(request));
}

void SoapCall::onResponse(AuthMode mode, HttpResponse response) {
    m_inFlight = 0;
    if (m_finished) return;
    m_seen.digest = m_seen.digest || response.challenges.digest;
    m_seen.basic = m_seen.basic || response.challenges.basic;
    m_auth.offered.digest = m_auth.offered.digest || response.challenges.digest;
    m_auth.offered.basic = m_auth.offered.basic || response.challenges.basic;
    const CallOutcome outcome = classify(
        HttpExchange{response.answered, response.status, response.body}, m_request.operation);
    if (m_context.trace.enabled()) {
        m_context.trace.line("call " + m_request.operation + " " + m_request.url + " " +
                             authModeName(mode) + " -> " + describe(response, outcome) + " in " +
                             std::to_string(response.elapsed.count()) + " ms");
    }
    const bool hasLogin = !m_request.credentials.empty();
    if (hasLogin && mode == AuthMode::HttpDigest && response.status == 401 && m_digestRounds < 2) {
        // Answer this request's own challenge. An answer given ahead with the
        // device's last nonce may have been refused only because requests in
        // parallel reached it out of order, so that is answered once more too.
        if (auto challenge = readDigestChallenge(response.authenticate)) {
            ++m_digestRounds;
            m_ownChallenge = std::move(challenge);
            m_auth.digest = m_ownChallenge;
            m_auth.digestCount = 0;
            send(AuthMode::HttpDigest);
            return;
        }
    }
    if (outcome == CallOutcome::NotAuthorized && hasLogin) {
        if (mode == AuthMode::HttpDigest) {
            send(AuthMode::UsernameToken);
            return;
        }
        // Clear text only for a device that offers nothing better, only where
        // the caller allows it, and only to its own address (our URLs always
        // name the device itself).
        if (mode == AuthMode::UsernameToken && m_request.allowBasic && m_seen.basic &&
            !m_seen.digest) {
            m_context.trace.line("auth " + m_request.url +
                                 " offers only Basic: the login goes in clear text");
            // The C interface has no channel for a warning, and a user must
            // learn that the password crossed the network readable: stderr is
            // where the command line's user sees it.
            std::fprintf(stderr,
                         "Note: %s accepts only HTTP Basic; the login was sent in clear text.\n",
                         m_request.url.c_str());
            send(AuthMode::HttpBasic);
            return;
        }
    }
    if (outcome == CallOutcome::Ok && mode != AuthMode::None) m_auth.mode = mode;
    complete(outcome, response);
}

}  // namespace searchlib
