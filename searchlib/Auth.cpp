/*
 * Builds the client side of ONVIF authentication as plain text. The WS-Security header carries a
 * digest over the same nonce and Created text it sends, and createdFor shifts Created by the
 * device's clock offset. On the Digest path, readChallenges says what a 401 offers,
 * readDigestChallenge picks the first answerable challenge and digestAuthorization formats the
 * reply through onvif::digest. requestTarget gives the path that the Digest exchange hashes.
 */
#include "searchlib/Auth.h"

#include <openssl/crypto.h>

#include <cctype>
#include <cstdio>

#include "onvif/DateTime.h"
#include "onvif/HttpDigest.h"
#include "onvif/Namespaces.h"
#include "onvif/Security.h"
#include "onvif/Xml.h"

namespace searchlib {

namespace {
// OPENSSL_cleanse overwrites the bytes in a way the compiler may not drop; an empty string is left
// alone.
void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
}

// word must be lowercase, since only text is folded. Leading spaces and tabs are skipped, and the
// word must end the text or be followed by a space: "Digest realm=..." matches "digest" but
// "DigestX" does not.
bool startsWithWord(std::string_view text, std::string_view word) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (text.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) != word[i]) return false;
    }
    return text.size() == pos + word.size() || text[pos + word.size()] == ' ';
}
}  // namespace

std::string usernameTokenHeader(std::string_view user, std::string_view password,
                                std::span<const std::uint8_t> nonce, std::string_view created) {
    using onvif::xml::escape;
    std::string out = "<wsse:Security s:mustUnderstand=\"1\" xmlns:wsse=\"";
    out += onvif::ns::kWsse;
    out += "\" xmlns:wsu=\"";
    out += onvif::ns::kWsu;
    out += "\"><wsse:UsernameToken><wsse:Username>";
    // The user name and Created are escaped as caller text, but the password digest takes the raw
    // created, so both must come from the same string.
    out += escape(user);
    out += "</wsse:Username><wsse:Password Type=\"";
    out += onvif::uri::kPasswordDigest;
    out += "\">";
    out += onvif::passwordDigest(nonce, created, password);
    out += "</wsse:Password><wsse:Nonce EncodingType=\"";
    out += onvif::uri::kBase64Binary;
    out += "\">";
    out += onvif::base64Encode(nonce);
    out += "</wsse:Nonce><wsu:Created>";
    out += escape(created);
    out += "</wsu:Created></wsse:UsernameToken></wsse:Security>";
    return out;
}

std::string createdFor(std::chrono::system_clock::time_point now, std::int64_t clockOffsetSeconds) {
    // A device 3600 seconds ahead of us gives a Created one hour later than our own clock.
    return onvif::formatDateTime(now + std::chrono::seconds(clockOffsetSeconds), true);
}

Challenges readChallenges(const std::vector<std::string>& wwwAuthenticate) {
    Challenges out;
    for (const std::string& value : wwwAuthenticate) {
        // Both flags may end up set; a value offering neither scheme is ignored.
        if (startsWithWord(value, "digest")) out.digest = true;
        if (startsWithWord(value, "basic")) out.basic = true;
    }
    return out;
}

std::optional<DigestChallenge> readDigestChallenge(
    const std::vector<std::string>& wwwAuthenticate) {
    for (const std::string& value : wwwAuthenticate) {
        const auto parameters = onvif::digest::parseParameters(value);
        if (!parameters) continue;
        const auto get = [&](const char* key) {
            const auto found = parameters->find(key);
            return found == parameters->end() ? std::string{} : found->second;
        };
        DigestChallenge challenge;
        challenge.realm = get("realm");
        challenge.nonce = get("nonce");
        challenge.opaque = get("opaque");
        challenge.algorithm = get("algorithm");
        challenge.stale = get("stale") == "true" || get("stale") == "TRUE";
        std::string algorithm = challenge.algorithm;
        for (char& c : algorithm)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The comparison uses an upper-cased copy, so "md5-sess" is accepted while the stored
        // algorithm keeps the device's spelling; an absent algorithm is accepted too.
        if (!algorithm.empty() && algorithm != "MD5" && algorithm != "MD5-SESS") continue;
        if (challenge.nonce.empty()) continue;
        const std::string qop = get("qop");
        if (!qop.empty()) {
            // A list such as "auth,auth-int": we answer with auth.
            bool auth = false;
            std::size_t start = 0;
            // Splits on commas and trims spaces and tabs: "auth-int, auth" yields "auth-int" then
            // "auth". Once start passes the size after the last item, the loop ends.
            while (start <= qop.size()) {
                std::size_t end = qop.find(',', start);
                if (end == std::string::npos) end = qop.size();
                std::string item = qop.substr(start, end - start);
                item.erase(0, item.find_first_not_of(" \t"));
                item.erase(item.find_last_not_of(" \t") + 1);
                if (item == "auth") auth = true;
                start = end + 1;
            }
            if (!auth) continue;
            challenge.qop = "auth";
        }
        return challenge;
    }
    return std::nullopt;
}

std::string digestAuthorization(const DigestChallenge& challenge, std::string_view method,
                                std::string_view uri, std::string_view user,
                                std::string_view password, unsigned nc, std::string_view cnonce) {
    char count[16];
    // nc is written as eight lowercase hex digits: 1 gives "00000001" and 255 gives "000000ff".
    std::snprintf(count, sizeof count, "%08x", nc);
    // Without qop, nc and cnonce are passed empty, so the older answer form without them is
    // formatted.
    onvif::digest::Exchange exchange{std::string(method),
                                     std::string(uri),
                                     std::string(user),
                                     challenge.realm,
                                     std::string(password),
                                     challenge.nonce,
                                     challenge.qop,
                                     challenge.qop.empty() ? "" : count,
                                     challenge.qop.empty() ? "" : std::string(cnonce),
                                     challenge.algorithm};
    std::string out = onvif::digest::formatAuthorization(exchange, challenge.opaque);
    // The password copy held by the exchange is wiped once the header text exists.
    wipe(exchange.password);
    return out;
}

std::string requestTarget(std::string_view url) {
    const auto scheme = url.find("://");
    const std::size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto slash = url.find('/', from);
    return slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
}

}  // namespace searchlib
