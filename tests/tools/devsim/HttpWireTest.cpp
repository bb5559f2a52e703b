// The cameras' HTTP/1.1: requests read from a byte stream as clients send them
// (split anywhere, pipelined, chunked, waiting for 100 Continue), the refusals,
// the answers, and when each answer may go out.

#include <gtest/gtest.h>

#include "tools/devsim/onvif/AnswerPacing.h"
#include "tools/devsim/onvif/HttpWire.h"

namespace devsim::onvif {
namespace {

using Status = HttpParse::Status;

// The header name "authorization" is lowercase on purpose, to check that lookup ignores case.
// Content-Length 5 matches the five-byte body "hello".
const std::string kPost =
    "POST /onvif/device_service HTTP/1.1\r\nHost: 10.77.3.4\r\n"
    "Content-Type: application/soap+xml\r\nauthorization: Digest username=\"a\"\r\n"
    "Content-Length: 5\r\n\r\nhello";

// Every strict prefix, from empty up to one byte short of the body, must stay Incomplete. Only the
// full request completes.
TEST(HttpWire, RequestIsCompleteOnlyWithItsWholeBodyWhereverTheBytesAreSplit) {
    for (std::size_t cut = 0; cut < kPost.size(); ++cut)
        EXPECT_EQ(parseHttpRequest(kPost.substr(0, cut)).status, Status::Incomplete) << cut;
    // A second, pipelined request is appended. consumed must stop at the end of the first one so
    // the caller can keep the rest for the next parse.
    const HttpParse parse = parseHttpRequest(kPost + "POST /next");
    ASSERT_EQ(parse.status, Status::Complete);
    EXPECT_EQ(parse.consumed, kPost.size());  // the pipelined next request stays
    const ServiceRequest request = parse.request.toServiceRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/onvif/device_service");
    EXPECT_EQ(request.authorization, "Digest username=\"a\"");  // names without case
    EXPECT_EQ(request.body, "hello");
}

// Chunk sizes are hex and the ";ext=1" extension is skipped; 3 + 2 bytes join into "hello".
// Dropping the final CRLF after the 0 chunk must leave the request Incomplete.
TEST(HttpWire, ChunkedBodyIsJoined) {
    const std::string head = "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string chunks = "3;ext=1\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n";
    EXPECT_EQ(parseHttpRequest(head + chunks.substr(0, chunks.size() - 2)).status,
              Status::Incomplete);
    const HttpParse parse = parseHttpRequest(head + chunks);
    ASSERT_EQ(parse.status, Status::Complete);
    EXPECT_EQ(parse.request.body, "hello");
    // consumed covers the chunk framing too, not just the five body bytes.
    EXPECT_EQ(parse.consumed, head.size() + chunks.size());
}

// The head is complete but no body has arrived yet. The parse is still Incomplete, yet it flags
// awaitsContinue so the server can send 100 Continue before the client sends the body.
TEST(HttpWire, ExpectContinueIsSeenBeforeTheBody) {
    const HttpParse parse =
        parseHttpRequest("POST /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
    EXPECT_EQ(parse.status, Status::Incomplete);
    EXPECT_TRUE(parse.awaitsContinue);
}

struct KeepAliveCase {
    const char* name;
    const char* version;
    const char* connection;
    bool keepAlive;
};

class HttpKeepAlive : public testing::TestWithParam<KeepAliveCase> {};

// An empty connection string means no Connection header is sent at all.
TEST_P(HttpKeepAlive, FollowsVersionAndConnectionHeader) {
    const KeepAliveCase& c = GetParam();
    std::string text = std::string("GET / ") + c.version + "\r\n";
    if (*c.connection) text += std::string("Connection: ") + c.connection + "\r\n";
    const HttpParse parse = parseHttpRequest(text + "\r\n");
    ASSERT_EQ(parse.status, Status::Complete);
    EXPECT_EQ(parse.request.keepAlive(), c.keepAlive);
}

// HTTP/1.1 keeps the connection unless a close token appears, in any case and within a list.
// HTTP/1.0 keeps it only with keep-alive.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpKeepAlive,
    testing::Values(KeepAliveCase{"http11", "HTTP/1.1", "", true},
                    KeepAliveCase{"http11_close", "HTTP/1.1", "Close", false},
                    KeepAliveCase{"http11_list", "HTTP/1.1", "TE, close", false},
                    KeepAliveCase{"http10", "HTTP/1.0", "", false},
                    KeepAliveCase{"http10_keep", "HTTP/1.0", "keep-alive", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string text;
    int status;
};

class HttpBadRequest : public testing::TestWithParam<BadCase> {};

TEST_P(HttpBadRequest, IsRefusedWithItsStatus) {
    const HttpParse parse = parseHttpRequest(GetParam().text);
    EXPECT_EQ(parse.status, Status::Bad);
    EXPECT_EQ(parse.errorStatus, GetParam().status);
}

// 1048577 is one byte over 1 MiB. The 70000-byte head never ends in a blank line, so it must be
// refused with 431 as soon as it is too long rather than left Incomplete.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpBadRequest,
    testing::Values(
        BadCase{"no_version", "GET /\r\n\r\n", 400},
        BadCase{"version_2", "GET / HTTP/2.0\r\n\r\n", 505},
        BadCase{"header_without_colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
        BadCase{"length_not_a_number", "POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", 400},
        BadCase{"length_negative", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        BadCase{"body_too_large", "POST / HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", 413},
        BadCase{"gzip_transfer", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        BadCase{"bad_chunk_size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                400},
        BadCase{"head_too_long", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a'), 431}),
    [](const auto& info) { return std::string(info.param.name); });

// For status 401 the reason phrase is filled in. Content-Type and Content-Length, taken from the
// 4-byte body, come before the caller's headers. Passing true adds Connection: close just before
// the blank line.
TEST(HttpWire, AnswerCarriesLengthHeadersAndCloseWhenClosing) {
    ServiceResponse response;
    response.status = 401;
    response.headers.emplace_back("WWW-Authenticate", "Digest realm=\"r\"");
    response.body = "<x/>";
    EXPECT_EQ(formatHttpResponse(response, false),
              "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/soap+xml; "
              "charset=utf-8\r\nContent-Length: 4\r\nWWW-Authenticate: Digest "
              "realm=\"r\"\r\n\r\n<x/>");
    EXPECT_NE(formatHttpResponse(response, true).find("\r\nConnection: close\r\n\r\n"),
              std::string::npos);
}

// Each answer time falls 50 to 300 ms after the point it starts from. A second request to the same
// camera starts from the first one's answer time, while camera 2 keeps its own queue and starts
// from t0.
TEST(AnswerPacing, OneCameraAnswersOneRequestAtATimeOthersInParallel) {
    const SteadyTime t0{};
    AnswerPacing pacing(50, 300, 7);
    const SteadyTime first = pacing.answerAt(1, t0);
    const SteadyTime second = pacing.answerAt(1, t0);  // same camera, another connection
    const SteadyTime other = pacing.answerAt(2, t0);
    using std::chrono::milliseconds;
    EXPECT_GE(first - t0, milliseconds(50));
    EXPECT_LE(first - t0, milliseconds(300));
    EXPECT_GE(second - first, milliseconds(50));  // waited for the first
    EXPECT_LE(second - first, milliseconds(300));
    EXPECT_LE(other - t0, milliseconds(300));  // not behind camera 1
    // A request that comes after the camera went idle waits only for itself.
    const SteadyTime later = second + milliseconds(1000);
    EXPECT_LE(pacing.answerAt(1, later) - later, milliseconds(300));
    // With a zero range there is no delay, so the answer time equals the request time.
    EXPECT_EQ(AnswerPacing(0, 0, 1).answerAt(1, t0), t0);
}

}  // namespace
}  // namespace devsim::onvif
