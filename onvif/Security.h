#pragma once
// The cryptographic pieces both ends of ONVIF need, over OpenSSL: base64,
// SHA-1 and MD5, random bytes, and the WS-Security UsernameToken digest.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace onvif {

std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
/// Standard alphabet with padding; white space is skipped. Nullopt for any
/// other character, a bad length or misplaced padding.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> bytes);
/// Lower-case hex MD5 of text, as HTTP Digest uses it.
std::string md5Hex(std::string_view text);
/// Cryptographically random bytes (nonces); an empty vector if the
/// generator fails.
std::vector<std::uint8_t> randomBytes(std::size_t count);

/// The UsernameToken PasswordDigest: base64(SHA-1(nonce + created + password)),
/// where nonce is the raw (decoded) nonce and created the exact text sent.
std::string passwordDigest(std::span<const std::uint8_t> nonce, std::string_view created,
                           std::string_view password);

/// Compares two texts in time independent of where they differ (digests).
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace onvif
