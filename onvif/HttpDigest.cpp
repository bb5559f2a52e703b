/*
 * Digest authentication on plain strings. parseParameters splits a header into a map with
 * lower-cased keys. response hashes an Exchange with md5Hex, and both header formatters draw on
 * the same fields, so a client's Authorization and a server's check meet in response. quoted and
 * the unquoting in parseParameters undo each other for backslash and double quote.
 */
#include "onvif/HttpDigest.h"

#include <cctype>

#include "onvif/Security.h"

namespace onvif::digest {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string quoted(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

}  // namespace

std::optional<std::map<std::string, std::string>> parseParameters(std::string_view header) {
    std::size_t i = 0;
    while (i < header.size() && isSpace(header[i])) ++i;
    const std::size_t schemeStart = i;
    while (i < header.size() && !isSpace(header[i])) ++i;
    // The scheme is the first run of non-blank characters, so "Basic realm=x" or an empty header
    // gives nullopt.
    if (lower(header.substr(schemeStart, i - schemeStart)) != "digest") return std::nullopt;

    std::map<std::string, std::string> out;
    // Separators may be any mix of blanks and commas, so "a=1,,b=2" parses; a repeated key
    // overwrites its earlier value.
    while (true) {
        while (i < header.size() && (isSpace(header[i]) || header[i] == ',')) ++i;
        if (i >= header.size()) break;
        const std::size_t keyStart = i;
        while (i < header.size() && header[i] != '=' && header[i] != ',' && !isSpace(header[i]))
            ++i;
        const std::string key = lower(header.substr(keyStart, i - keyStart));
        while (i < header.size() && isSpace(header[i])) ++i;
        // Every key must be followed by '='; a bare token such as "stale", or a key cut off at the
        // end, fails the whole header.
        if (key.empty() || i >= header.size() || header[i] != '=') return std::nullopt;
        ++i;
        while (i < header.size() && isSpace(header[i])) ++i;
        std::string value;
        if (i < header.size() && header[i] == '"') {
            ++i;
            bool closed = false;
            while (i < header.size()) {
                const char c = header[i++];
                // A backslash takes the next character literally. A backslash in the last position
                // falls through to the else branch and is kept, after which the unclosed quote
                // fails.
                if (c == '\\' && i < header.size()) {
                    value += header[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed) return std::nullopt;
        } else {
            const std::size_t valueStart = i;
            while (i < header.size() && header[i] != ',' && !isSpace(header[i])) ++i;
            value = std::string(header.substr(valueStart, i - valueStart));
        }
        out[key] = std::move(value);
    }
    return out;
}

std::string response(const Exchange& e) {
    std::string ha1 = md5Hex(e.username + ':' + e.realm + ':' + e.password);
    // With MD5-sess the first hash is rehashed with nonce and cnonce. Any other algorithm text, in
    // any case, is treated as plain MD5.
    if (lower(e.algorithm) == "md5-sess") ha1 = md5Hex(ha1 + ':' + e.nonce + ':' + e.cnonce);
    const std::string ha2 = md5Hex(e.method + ':' + e.uri);
    // Without qop, nc and cnonce are left out of the hash entirely.
    if (e.qop.empty()) return md5Hex(ha1 + ':' + e.nonce + ':' + ha2);
    return md5Hex(ha1 + ':' + e.nonce + ':' + e.nc + ':' + e.cnonce + ':' + e.qop + ':' + ha2);
}

std::string formatChallenge(std::string_view realm, std::string_view nonce, std::string_view opaque,
                            bool stale) {
    std::string out = "Digest realm=" + quoted(realm) + ", qop=\"auth\", nonce=" + quoted(nonce) +
                      ", opaque=" + quoted(opaque) + ", algorithm=MD5";
    if (stale) out += ", stale=true";
    return out;
}

std::string formatAuthorization(const Exchange& e, std::string_view opaque) {
    std::string out = "Digest username=" + quoted(e.username) + ", realm=" + quoted(e.realm) +
                      ", nonce=" + quoted(e.nonce) + ", uri=" + quoted(e.uri) +
                      ", response=" + quoted(response(e));
    if (!e.algorithm.empty()) out += ", algorithm=" + e.algorithm;
    if (!opaque.empty()) out += ", opaque=" + quoted(opaque);
    // qop and nc are written unquoted; cnonce is quoted.
    if (!e.qop.empty()) out += ", qop=" + e.qop + ", nc=" + e.nc + ", cnonce=" + quoted(e.cnonce);
    return out;
}

}  // namespace onvif::digest
