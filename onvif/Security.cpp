/*
 * Wraps OpenSSL one-shot calls for ONVIF: EVP_EncodeBlock and EVP_DecodeBlock for base64, with
 * stricter checks placed before decoding; EVP_Digest for SHA-1 and MD5; RAND_bytes for nonces; and
 * CRYPTO_memcmp for comparison. passwordDigest chains sha1 into base64Encode, and md5Hex feeds the
 * HTTP Digest hashes.
 */
#include "onvif/Security.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "common/Hex.h"

namespace onvif {

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Every 3 input bytes become 4 characters, rounded up, so 4 bytes need 8.
    out.resize(4 * ((bytes.size() + 2) / 3));
    if (bytes.empty()) return out;
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    // Checked here rather than left to EVP_DecodeBlock, which accepts
    // malformed padding and cannot tell how much of the last group was padding.
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        if (c == '=') {
            // '=' may appear only in the last two positions, and no data character may follow one,
            // so "QQ==" passes while "Q=Q=" fails.
            if (i + 2 < clean.size()) return std::nullopt;
            ++padding;
            continue;
        }
        if (padding > 0) return std::nullopt;
        const bool inAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!inAlphabet) return std::nullopt;
    }
    std::vector<std::uint8_t> out(clean.size() / 4 * 3);
    if (clean.empty()) return out;
    const int written =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                        static_cast<int>(clean.size()));
    // EVP_DecodeBlock counts padding as zero bytes, so the result is trimmed by the padding count:
    // "QQ==" decodes to 3 bytes, minus 2, which gives 1.
    if (written < 0 || static_cast<std::size_t>(written) < padding) return std::nullopt;
    out.resize(static_cast<std::size_t>(written) - padding);
    return out;
}

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 20> out{};
    unsigned int length = 0;
    // SHA-1 always yields 20 bytes, which fill the array, so the length output is not consulted.
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha1(), nullptr);
    return out;
}

std::string md5Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    return common::hexText(std::span<const std::uint8_t>(digest, length));
}

std::vector<std::uint8_t> randomBytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    // A failing generator gives an empty vector rather than bytes that are only partly random.
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) out.clear();
    return out;
}

std::string passwordDigest(std::span<const std::uint8_t> nonce, std::string_view created,
                           std::string_view password) {
    std::vector<std::uint8_t> input(nonce.begin(), nonce.end());
    input.insert(input.end(), created.begin(), created.end());
    input.insert(input.end(), password.begin(), password.end());
    const auto digest = sha1(input);
    return base64Encode(std::span<const std::uint8_t>(digest));
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    // Only the contents are compared in constant time; texts of different lengths return at once.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace onvif
