// Who is calling: HTTP Digest and WS-Security UsernameToken, checked against
// the device's accounts and its own clock; and who may call what.

#include <cctype>
#include <charconv>

#include "onvif/HttpDigest.h"
#include "onvif/Namespaces.h"
#include "onvif/Security.h"
#include "tools/devsim/onvif/ServiceParts.h"

namespace devsim::onvif {

using ::onvif::SystemTime;

// The nonce is the device-time seconds stamp, a dash, and md5Hex of "stamp:secret": at 1000 s it
// is "1000-" followed by md5Hex("1000:" + secret). No state is kept; digestNonceAge recomputes the
// hash to recognise its own nonces.
std::string makeDigestNonce(SystemTime now, std::string_view secret) {
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const std::string stamp = std::to_string(seconds);
    return stamp + "-" + ::onvif::md5Hex(stamp + ":" + std::string(secret));
}

// Returns nullopt when there is no dash, when the part before the dash is not wholly a number, or
// when the hash does not match this secret. Otherwise it returns the age, which may be negative:
// stamp 1000 checked at 1030 gives 30 s, and at 990 gives -10 s.
std::optional<std::chrono::seconds> digestNonceAge(std::string_view nonce, SystemTime now,
                                                   std::string_view secret) {
    const auto dash = nonce.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    long long seconds = 0;
    const auto [end, ec] = std::from_chars(nonce.data(), nonce.data() + dash, seconds);
    // end must reach the dash, so "12x-…" is refused rather than read as 12.
    if (ec != std::errc{} || end != nonce.data() + dash) return std::nullopt;
    const std::string stamp(nonce.substr(0, dash));
    if (!::onvif::constantTimeEqual(nonce.substr(dash + 1),
                                    ::onvif::md5Hex(stamp + ":" + std::string(secret))))
        return std::nullopt;
    const long long nowSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return std::chrono::seconds(nowSeconds - seconds);
}

namespace service {

namespace uri = ::onvif::uri;

namespace {

const Account* findAccount(const DeviceState& state, std::string_view name) {
    for (const Account& a : state.device.accounts)
        if (a.name == name) return &a;
    return nullptr;
}

void checkDigest(const DeviceState& state, const ServiceRequest& request,
                 const ServiceContext& context, AuthResult& result) {
    // Without Digest support or an Authorization header, presented stays false.
    if (!state.device.acceptsDigest || request.authorization.empty()) return;
    const auto params = ::onvif::digest::parseParameters(request.authorization);
    if (!params) {
        // Basic or something else: credentials, but not ones we take.
        result.presented = true;
        return;
    }
    // presented is set as soon as a Digest header parses, before any later check can fail.
    result.presented = true;
    const auto get = [&](const char* key) {
        const auto it = params->find(key);
        return it == params->end() ? std::string{} : it->second;
    };
    const Account* account = findAccount(state, get("username"));
    // The header's uri must equal the request target exactly, and its realm must be kDigestRealm.
    if (!account || get("realm") != kDigestRealm || get("uri") != request.target) return;
    const auto age = digestNonceAge(get("nonce"), context.deviceNow, context.digestSecret);
    if (!age) return;
    const std::string qop = get("qop");
    // Only qop "auth" or no qop is taken; below, likewise, only algorithm MD5 or none.
    if (!qop.empty() && qop != "auth") return;
    ::onvif::digest::Exchange exchange;
    exchange.method = request.method;
    exchange.uri = get("uri");
    exchange.username = account->name;
    exchange.realm = std::string(kDigestRealm);
    exchange.password = account->password;
    exchange.nonce = get("nonce");
    exchange.qop = qop;
    exchange.nc = get("nc");
    exchange.cnonce = get("cnonce");
    exchange.algorithm = get("algorithm");
    if (!exchange.algorithm.empty() && exchange.algorithm != "MD5") return;
    if (!::onvif::constantTimeEqual(::onvif::digest::response(exchange), get("response"))) return;
    // Age is checked only after the response has proved the password, so stale is reported only to
    // a caller who knows it. Nonces older than kDigestNonceLifetime, or more than 5 s ahead of the
    // device clock, count as stale.
    if (*age > kDigestNonceLifetime || *age < -std::chrono::seconds(5)) {
        result.stale = true;
        return;
    }
    result.account = account;
}

void checkUsernameToken(const DeviceState& state, const xml::Node& envelopeNode,
                        const ServiceContext& context, AuthResult& result) {
    if (!state.device.acceptsUsernameToken) return;
    const xml::Node token = envelopeNode.child("Header").child("Security").child("UsernameToken");
    if (!token) return;
    result.presented = true;
    const Account* account = findAccount(state, token.childText("Username"));
    const xml::Node password = token.child("Password");
    // A Password without a Type counts as PasswordText; only PasswordDigest is accepted.
    const std::string type = password.attribute("Type").value_or(std::string(uri::kPasswordText));
    if (!account || type != uri::kPasswordDigest) return;
    const std::string created = token.childText("Created");
    const auto createdTime = ::onvif::parseDateTime(created);
    const auto nonce = ::onvif::base64Decode(token.childText("Nonce"));
    // A Created time that does not parse, or a nonce that does not decode or decodes to no bytes,
    // ends the check without an account.
    if (!createdTime || !nonce || nonce->empty()) return;
    const auto skew = context.deviceNow - *createdTime;
    // Created must lie within kCreatedTolerance of the device clock, in either direction.
    if (skew > kCreatedTolerance || skew < -kCreatedTolerance) return;
    // The digest is computed over Created exactly as the client sent it, not re-formatted from the
    // parsed time.
    const std::string expected = ::onvif::passwordDigest(*nonce, created, account->password);
    if (!::onvif::constantTimeEqual(expected, password.text())) return;
    // No nonce cache: widely used clients send one token for a whole session,
    // and cameras take that.
    result.account = account;
}

// HTTP Basic, for the cameras that take nothing else: "Basic base64(user:password)".
void checkBasic(const DeviceState& state, const ServiceRequest& request, AuthResult& result) {
    if (!state.device.acceptsBasic) return;
    const std::string_view header = request.authorization;
    const auto space = header.find(' ');
    // The scheme must be five characters long, and it is lowercased before the comparison, so
    // "BASIC" and "Basic" both pass.
    if (space == std::string_view::npos || header.substr(0, space).size() != 5) return;
    std::string scheme(header.substr(0, space));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "basic") return;
    result.presented = true;
    const auto decoded = ::onvif::base64Decode(header.substr(space + 1));
    if (!decoded) return;
    const std::string pair(decoded->begin(), decoded->end());
    // The pair is split at the first colon, so a password may contain colons; with no colon there
    // is no account.
    const auto colon = pair.find(':');
    if (colon == std::string::npos) return;
    const Account* account = findAccount(state, pair.substr(0, colon));
    if (account && ::onvif::constantTimeEqual(pair.substr(colon + 1), account->password))
        result.account = account;
}

}  // namespace

// Digest is tried first, then UsernameToken, then Basic, each only while no account has been
// found; presented and stale from earlier checks carry through.
AuthResult authenticate(const DeviceState& state, const ServiceRequest& request,
                        const xml::Node& envelopeNode, const ServiceContext& context) {
    AuthResult auth;
    checkDigest(state, request, context, auth);
    if (!auth.account) checkUsernameToken(state, envelopeNode, context, auth);
    if (!auth.account) checkBasic(state, request, auth);
    return auth;
}

bool allowed(Access access, const AuthResult& auth, const DeviceState& state) {
    if (access == Access::PreAuth) return true;
    // Without an account, only ReadSystem passes, and only on devices with anonymousReads.
    if (!auth.account) return access == Access::ReadSystem && state.device.anonymousReads;
    switch (auth.account->level) {
        case UserLevel::Administrator:
            return true;
        case UserLevel::Operator:
        case UserLevel::User:
            return access == Access::ReadSystem;
    }
    // Reached only for a level outside the ones listed.
    return false;
}

ServiceResponse refusal(const DeviceState& state, const AuthResult& auth,
                        const ServiceContext& context) {
    ServiceResponse response =
        faultResponse(senderFault("ter:NotAuthorized", {}, "Sender not authorized"));
    // An authenticated user without the rights gets the fault; anyone else is
    // challenged when the device speaks Digest.
    if (state.device.acceptsDigest && !auth.account) {
        // Digest takes precedence when both schemes are accepted. The challenge carries a fresh
        // device-time nonce, the MD5 of the endpoint and the stale flag that authenticate set.
        response.status = 401;
        response.headers.emplace_back(
            "WWW-Authenticate",
            ::onvif::digest::formatChallenge(
                kDigestRealm, makeDigestNonce(context.deviceNow, context.digestSecret),
                ::onvif::md5Hex(state.device.endpoint), auth.stale));
    } else if (state.device.acceptsBasic && !auth.account) {
        response.status = 401;
        response.headers.emplace_back("WWW-Authenticate",
                                      "Basic realm=\"" + std::string(kDigestRealm) + "\"");
    }
    // An authenticated caller without the rights keeps faultResponse's own status and gets no
    // challenge.
    return response;
}

}  // namespace service
}  // namespace devsim::onvif
