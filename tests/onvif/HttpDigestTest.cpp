/*
 * Tests the Digest helpers: response() against fixed known answers, a full challenge, answer and
 * check round trip through formatChallenge, parseParameters and formatAuthorization, and a table
 * of header texts that parseParameters must accept or refuse. The round trip passes only if each
 * formatter's quoting is undone by parseParameters, so the same field values reach response() on
 * both sides.
 */
#include <gtest/gtest.h>

#include "onvif/HttpDigest.h"

namespace onvif::digest {
namespace {

// The worked example of the Digest specification, qop=auth.
Exchange mufasa() {
    // Each test copies this exchange and changes only the fields it studies, so the known answers
    // stay tied to exactly these inputs.
    Exchange e;
    e.method = "GET";
    e.uri = "/dir/index.html";
    e.username = "Mufasa";
    e.realm = "testrealm@host.com";
    e.password = "Circle Of Life";
    e.nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    e.qop = "auth";
    e.nc = "00000001";
    e.cnonce = "0a4f113b";
    return e;
}

TEST(DigestResponse, KnownAnswerWithQop) {
    EXPECT_EQ(response(mufasa()), "6629fae49393a05397450978507c4ef1");
}

TEST(DigestResponse, KnownAnswerWithoutQop) {
    Exchange e = mufasa();
    // Only qop is cleared while nc and cnonce stay set, so the expected value shows those two are
    // left out of the hash when qop is empty.
    e.qop.clear();
    // MD5(HA1:nonce:HA2), HA1 = 939e7578ed9e3c518a452acee763bce9, HA2 =
    // 39aff3a2bab6126f332b942af96d3366
    EXPECT_EQ(response(e), "670fd8c2df070c60b045671b8b24ff02");
}

TEST(DigestExchange, ServerChallengesClientAnswersServerChecks) {
    // Server side: a challenge.
    const std::string challenge = formatChallenge("dev \"7\"", "abc123", "op", false);
    const auto offered = parseParameters(challenge);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->at("realm"), "dev \"7\"");
    EXPECT_EQ(offered->at("qop"), "auth");
    EXPECT_EQ(offered->at("algorithm"), "MD5");

    // Client side: the answer.
    Exchange client;
    client.method = "POST";
    client.uri = "/onvif/device_service";
    client.username = "admin";
    client.realm = offered->at("realm");
    client.password = "secret";
    client.nonce = offered->at("nonce");
    client.qop = "auth";
    client.nc = "00000001";
    client.cnonce = "f00d";
    client.algorithm = "MD5";
    // The opaque value from the challenge is sent back untouched; the server side checks it below.
    const std::string authorization = formatAuthorization(client, offered->at("opaque"));

    // Server side: recompute from what arrived plus the stored password.
    const auto got = parseParameters(authorization);
    ASSERT_TRUE(got);
    Exchange server;
    server.method = "POST";
    server.uri = got->at("uri");
    server.username = got->at("username");
    server.realm = got->at("realm");
    // The password never travels in the header; the server supplies its own stored copy, and only
    // a matching copy reproduces the response.
    server.password = "secret";
    server.nonce = got->at("nonce");
    server.qop = got->at("qop");
    server.nc = got->at("nc");
    server.cnonce = got->at("cnonce");
    EXPECT_EQ(got->at("opaque"), "op");
    EXPECT_EQ(response(server), got->at("response"));
    // A wrong stored password must give a different response, which shows the password enters the
    // hash.
    server.password = "wrong";
    EXPECT_NE(response(server), got->at("response"));
}

struct HeaderCase {
    const char* name;
    std::string_view header;
    bool parses;
};

class DigestHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(DigestHeader, ParsesOrRefuses) {
    EXPECT_EQ(parseParameters(GetParam().header).has_value(), GetParam().parses);
}

// Tokens may be unquoted and the scheme matches in lower case; a bare scheme gives an empty but
// valid map, while another scheme, an open quote, a name without a value or empty text give
// nullopt.
INSTANTIATE_TEST_SUITE_P(
    Table, DigestHeader,
    testing::Values(HeaderCase{"plain", R"(Digest realm="a", nonce="b")", true},
                    HeaderCase{"lower_scheme_tokens", "digest realm=a,nonce=b", true},
                    HeaderCase{"empty_list", "Digest", true},
                    HeaderCase{"basic_scheme", R"(Basic realm="a")", false},
                    HeaderCase{"unclosed_quote", R"(Digest realm="a)", false},
                    HeaderCase{"missing_value", "Digest realm", false},
                    HeaderCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace onvif::digest
