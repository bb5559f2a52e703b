#pragma once
// The client's side of ONVIF authentication: the WS-Security UsernameToken
// header with a PasswordDigest, and the reading of HTTP challenges to decide
// how a device wants to be asked.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace searchlib {

/// A wsse:Security header with a PasswordDigest token for this nonce and
/// creation time (the exact text sent).
std::string usernameTokenHeader(std::string_view user, std::string_view password,
                                std::span<const std::uint8_t> nonce, std::string_view created);

/// The Created text for a token: our clock moved by the device's offset
/// (device minus ours, in seconds), so that a device whose clock is hours
/// off still finds the token fresh.
std::string createdFor(std::chrono::system_clock::time_point now, std::int64_t clockOffsetSeconds);

/// What the WWW-Authenticate headers of a 401 offer.
struct Challenges {
    bool digest = false;
    bool basic = false;
};
Challenges readChallenges(const std::vector<std::string>& wwwAuthenticate);

/// A Digest challenge as a device sent it, reduced to what an answer needs.
struct DigestChallenge {
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string qop;        ///< "auth" when offered, else empty (the older form)
    std::string algorithm;  ///< as offered: empty, "MD5" or "MD5-sess"
    bool stale = false;
};
/// The first usable Digest challenge among the WWW-Authenticate values (MD5
/// family only; a qop list without "auth" is not usable).
std::optional<DigestChallenge> readDigestChallenge(const std::vector<std::string>& wwwAuthenticate);

/// The Authorization value answering a challenge for one request. nc counts
/// the requests made under the same nonce, from 1.
std::string digestAuthorization(const DigestChallenge& challenge, std::string_view method,
                                std::string_view uri, std::string_view user,
                                std::string_view password, unsigned nc, std::string_view cnonce);

/// The request target of a URL ("/onvif/device_service"), as Digest hashes it.
std::string requestTarget(std::string_view url);

/// How requests to one device are authenticated, strongest first. A device
/// moves down the list only when it refuses the one above.
enum class AuthMode {
    None,           ///< anonymous
    HttpDigest,     ///< answers the device's Digest challenge (anonymous until challenged)
    UsernameToken,  ///< WS-Security PasswordDigest in the SOAP header
    HttpBasic,      ///< only for a device that offers nothing else, and only to its own address
};

}  // namespace searchlib
