/*
 * Reads HTTP/1.1 requests from the front of a byte buffer and writes responses, with no I/O of its
 * own. parseHttpRequest finds the end of the head, splits the request line, collects the header
 * lines, then reads the body either chunked (readChunked) or by Content-Length. It answers
 * Incomplete until every byte is in, so the caller appends what arrives and calls again; on
 * Complete it drops `consumed` bytes from the front. ParsedHttpRequest::header is the one
 * case-insensitive lookup that keepAlive, toServiceRequest and the parser itself use.
 * formatHttpResponse and reasonPhrase go the other way, from a ServiceResponse to bytes.
 */
#include "tools/devsim/onvif/HttpWire.h"

#include <algorithm>
#include <charconv>

namespace devsim::onvif {

namespace {

// ASCII-only folding, independent of any locale, which is all HTTP names need.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal lengths first, then byte by byte with case folded: "content-LENGTH" matches
// "Content-Length".
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Strips only spaces and tabs, the whitespace HTTP allows around header values and list items.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Whether a comma-separated header value lists token (without case).
bool listsToken(std::string_view value, std::string_view token) {
    // "Keep-Alive, Upgrade" lists "keep-alive" on the first item; an empty value lists nothing,
    // and after a trailing comma the empty rest ends the loop.
    while (!value.empty()) {
        const auto comma = value.find(',');
        if (sameName(trimmed(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// The one way a Bad result is built, so errorStatus and error always come with Status::Bad.
HttpParse bad(int status, std::string error) {
    HttpParse out;
    out.status = HttpParse::Status::Bad;
    out.errorStatus = status;
    out.error = std::move(error);
    return out;
}

// Visible ASCII without ':', parentheses or '"'; "Host " with a space before the colon fails, and
// so does an empty name.
bool tokenCharacters(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > ' ' && c < 127 && c != ':' && c != '(' && c != ')' && c != '"';
    });
}

struct ChunkedBody {
    enum class Status { Incomplete, Complete, Bad } status = Status::Incomplete;
    std::string body;
    // Bytes the whole chunked body took from the front of data, including the last chunk's line
    // and any trailers; set only when Complete.
    std::size_t consumed = 0;
};

// A chunked body starting at the front of data.
ChunkedBody readChunked(std::string_view data, std::size_t maxBody) {
    ChunkedBody out;
    std::size_t at = 0;
    while (true) {
        const auto lineEnd = data.find("\r\n", at);
        if (lineEnd == std::string_view::npos) {
            // A size line with no CRLF yet is waited for up to 1024 bytes, then judged malformed
            // instead of waited for.
            if (data.size() - at > 1024) out.status = ChunkedBody::Status::Bad;
            return out;
        }
        std::string_view sizeText = data.substr(at, lineEnd - at);
        // "1a;name=x" leaves "1a", read as hex 26; chunk extensions are dropped unread.
        sizeText = sizeText.substr(0, sizeText.find(';'));  // chunk extensions
        sizeText = trimmed(sizeText);
        std::size_t size = 0;
        const auto [end, ec] =
            std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
        // The single-chunk check comes first, so the running total never adds a size beyond
        // maxBody and cannot wrap around.
        if (sizeText.empty() || ec != std::errc{} || end != sizeText.data() + sizeText.size() ||
            size > maxBody || out.body.size() + size > maxBody) {
            out.status = ChunkedBody::Status::Bad;
            return out;
        }
        at = lineEnd + 2;
        // A zero-size chunk ends the body; what follows is either a bare CRLF or trailer lines
        // ending in a blank line.
        if (size == 0) {
            // Trailers, if any, end with an empty line.
            const auto trailersEnd = data.find("\r\n", at);
            // Neither CRLF nor the blank line is in yet: Incomplete, with nothing consumed.
            if (trailersEnd == std::string_view::npos) return out;
            if (trailersEnd != at) {
                const auto blank = data.find("\r\n\r\n", at);
                if (blank == std::string_view::npos) return out;
                // Trailer fields are skipped and not kept; they count only toward consumed.
                at = blank + 4;
            } else {
                at += 2;
            }
            out.status = ChunkedBody::Status::Complete;
            out.consumed = at;
            return out;
        }
        // The chunk's data and its closing CRLF must both be in before it is taken.
        if (data.size() < at + size + 2) return out;
        // Data longer than its declared size shows here as a missing CRLF and makes the body Bad.
        if (data.substr(at + size, 2) != "\r\n") {
            out.status = ChunkedBody::Status::Bad;
            return out;
        }
        out.body.append(data.substr(at, size));
        at += size + 2;
    }
}

}  // namespace

// An absent header and one with an empty value both give an empty string; with duplicates, the
// first wins.
std::string ParsedHttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (sameName(key, name)) return value;
    return {};
}

bool ParsedHttpRequest::keepAlive() const {
    const std::string connection = header("Connection");
    // HTTP/1.0 closes unless it asks to keep alive; HTTP/1.1 stays open unless it asks to close.
    if (version == "HTTP/1.0") return listsToken(connection, "keep-alive");
    return !listsToken(connection, "close");
}

// Only the method, target, Authorization header and body pass on to the service; the other headers
// stay here.
ServiceRequest ParsedHttpRequest::toServiceRequest() const {
    ServiceRequest out;
    out.method = method;
    out.target = target;
    out.authorization = header("Authorization");
    out.body = body;
    return out;
}

// Leading blank lines count toward consumed, since headEnd and so bodyStart are offsets into the
// whole buffer.
HttpParse parseHttpRequest(std::string_view buffer, std::size_t maxBody) {
    // Blank lines before a request are allowed (some clients send one after a body).
    std::size_t start = 0;
    while (buffer.substr(start, 2) == "\r\n") start += 2;
    const auto headEnd = buffer.find("\r\n\r\n", start);
    if (headEnd == std::string_view::npos) {
        // A head still growing past kMaxHeadBytes fails now rather than waiting for its end.
        if (buffer.size() - start > kMaxHeadBytes) return bad(431, "request head too long");
        return {};
    }
    if (headEnd - start > kMaxHeadBytes) return bad(431, "request head too long");
    std::string_view head = buffer.substr(start, headEnd - start);

    HttpParse out;
    ParsedHttpRequest& request = out.request;
    const auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    // First and last space split the line, so "GET /a b HTTP/1.1" gives the target "/a b", which
    // the space check below rejects.
    const auto lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
        return bad(400, "malformed request line");
    request.method = std::string(requestLine.substr(0, firstSpace));
    request.target = std::string(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1));
    request.version = std::string(requestLine.substr(lastSpace + 1));
    if (!tokenCharacters(request.method) || request.target.empty() ||
        request.target.find(' ') != std::string::npos)
        return bad(400, "malformed request line");
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0")
        return bad(505, "HTTP version not supported");

    // A head that is only a request line has no header lines to read.
    std::string_view rest =
        lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        const auto colon = line.find(':');
        // Each header line must hold a colon after a valid name; folded continuation lines fail
        // here.
        if (colon == std::string_view::npos || !tokenCharacters(line.substr(0, colon)))
            return bad(400, "malformed header line");
        // Headers keep their order and duplicates; values lose surrounding blanks.
        request.headers.emplace_back(std::string(line.substr(0, colon)),
                                     std::string(trimmed(line.substr(colon + 1))));
    }

    const std::size_t bodyStart = headEnd + 4;
    const std::string transferEncoding = request.header("Transfer-Encoding");
    // The whole Expect value must be "100-continue", case aside.
    const bool awaitsContinue = sameName(request.header("Expect"), "100-continue");
    // Transfer-Encoding wins over any Content-Length; only "chunked" alone is taken, so "gzip,
    // chunked" answers 501.
    if (!transferEncoding.empty()) {
        if (!sameName(trimmed(transferEncoding), "chunked"))
            return bad(501, "transfer encoding not supported");
        const ChunkedBody chunked = readChunked(buffer.substr(bodyStart), maxBody);
        if (chunked.status == ChunkedBody::Status::Bad) return bad(400, "malformed chunked body");
        if (chunked.status == ChunkedBody::Status::Incomplete) {
            // An incomplete result carries no parsed request, only whether the client waits for
            // "100 Continue".
            HttpParse waiting;
            waiting.awaitsContinue = awaitsContinue;
            return waiting;
        }
        request.body = chunked.body;
        out.consumed = bodyStart + chunked.consumed;
        out.status = HttpParse::Status::Complete;
        return out;
    }

    std::size_t length = 0;
    // Digits only: "12abc" or "-1" answer 400; without the header the body is empty.
    if (const std::string lengthText = request.header("Content-Length"); !lengthText.empty()) {
        const auto [end, ec] =
            std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        if (ec != std::errc{} || end != lengthText.data() + lengthText.size())
            return bad(400, "malformed Content-Length");
        if (length > maxBody) return bad(413, "body too large");
    }
    // Waits for the rest of the body; bytes beyond length stay for the next request.
    if (buffer.size() - bodyStart < length) {
        HttpParse waiting;
        waiting.awaitsContinue = awaitsContinue;
        return waiting;
    }
    request.body = std::string(buffer.substr(bodyStart, length));
    out.consumed = bodyStart + length;
    out.status = HttpParse::Status::Complete;
    return out;
}

// Statuses not listed here still format, with the phrase "Unknown".
std::string_view reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

// Content-Length always comes from the body's size, and the response's own headers follow it;
// without close, HTTP/1.1 keeps the connection open by default.
std::string formatHttpResponse(const ServiceResponse& response, bool close) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      std::string(reasonPhrase(response.status)) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    if (close) out += "Connection: close\r\n";
    out += "\r\n";
    return out + response.body;
}

// Text goes out as text/plain with no extra headers, e.g. plainResponse(413, "body too large").
ServiceResponse plainResponse(int status, std::string text) {
    ServiceResponse response;
    response.status = status;
    response.contentType = "text/plain";
    response.body = std::move(text);
    return response;
}

}  // namespace devsim::onvif
