#pragma once
// HTTP Digest access authentication with MD5 (the only algorithm ONVIF
// devices are required to offer), qop "auth" or the older form without qop.
// Both the computation and the header texts, for a server that challenges
// and checks and for a client that answers.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace onvif::digest {

/// The parameters of a Digest challenge (WWW-Authenticate) or credentials
/// (Authorization) header: keys lower-cased, quoted values unquoted. The
/// leading scheme word must be "Digest" (any case); nullopt otherwise or
/// for a broken parameter list.
std::optional<std::map<std::string, std::string>> parseParameters(std::string_view header);

/// What both ends put into the response hash.
struct Exchange {
    std::string method;  ///< "POST"
    std::string uri;     ///< the request target as sent, "/onvif/device_service"
    std::string username;
    std::string realm;
    std::string password;
    std::string nonce;
    std::string qop;        ///< "auth", or empty for the form without qop
    std::string nc;         ///< "00000001"; with qop only
    std::string cnonce;     ///< with qop only
    std::string algorithm;  ///< "MD5" (or empty) or "MD5-sess"
};

/// The request-digest ("response") as lower-case hex.
std::string response(const Exchange& exchange);

/// A challenge header value: Digest realm, qop="auth", nonce, opaque,
/// algorithm=MD5, and stale=true when asked.
std::string formatChallenge(std::string_view realm, std::string_view nonce, std::string_view opaque,
                            bool stale);

/// An Authorization header value answering a challenge, response included.
std::string formatAuthorization(const Exchange& exchange, std::string_view opaque);

}  // namespace onvif::digest
