#pragma once
// HTTP/1.1 as a camera's small web server speaks it: one request at a time on
// a kept-alive connection, bodies by Content-Length (or chunked, which some
// clients send), and answers with a Content-Length. No sockets here: bytes in,
// bytes out, so that every case is a unit test.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/devsim/onvif/DeviceService.h"

namespace devsim::onvif {

struct ParsedHttpRequest {
    std::string method;
    std::string target;
    std::string version;  ///< "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    /// The first header of that name (names compare without case), or empty.
    std::string header(std::string_view name) const;
    /// Whether the connection stays open after the answer.
    bool keepAlive() const;
    ServiceRequest toServiceRequest() const;
};

struct HttpParse {
    enum class Status { Incomplete, Complete, Bad };
    Status status = Status::Incomplete;
    /// Complete: bytes the request took from the front of the buffer.
    std::size_t consumed = 0;
    ParsedHttpRequest request;
    /// Incomplete: the head is in and the client waits for "100 Continue"
    /// before it sends the body.
    bool awaitsContinue = false;
    /// Bad: the status to answer with (400, 413, 431, 501, 505) and why.
    int errorStatus = 400;
    std::string error;
};

inline constexpr std::size_t kMaxHeadBytes = 64 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

/// Reads the request at the front of buffer, if it is all there.
HttpParse parseHttpRequest(std::string_view buffer, std::size_t maxBody = kMaxBodyBytes);

/// The status line, the headers (Content-Type, Content-Length, the
/// response's own, Connection: close when closing) and the body.
std::string formatHttpResponse(const ServiceResponse& response, bool close);

/// A plain-text answer for a request that could not be read.
ServiceResponse plainResponse(int status, std::string text);

std::string_view reasonPhrase(int status);

}  // namespace devsim::onvif
