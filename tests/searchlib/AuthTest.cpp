// The UsernameToken header and the reading of HTTP challenges.

#include <gtest/gtest.h>

#include "onvif/DateTime.h"
#include "onvif/HttpDigest.h"
#include "onvif/Security.h"
#include "onvif/Xml.h"
#include "searchlib/Auth.h"

namespace searchlib {
namespace {

// A fixed nonce, password and creation time make the digest repeatable, so the Password text can
// be checked against a stored answer. The nonce goes in as decoded bytes and must come back
// base64-encoded in the Nonce element.
TEST(UsernameToken, KnownAnswer) {
    const auto nonce = onvif::base64Decode("NDczOTcxNjIzNw==");
    // ASSERT ends the test here if decoding gives nothing, since *nonce below would then be
    // invalid.
    ASSERT_TRUE(nonce);
    const std::string header =
        usernameTokenHeader("admin", "9999", *nonce, "2014-12-24T16:29:56.117Z");
    onvif::xml::Document document;
    ASSERT_TRUE(document.parse(header));
    const auto token = document.root().child("UsernameToken");
    EXPECT_EQ(token.childText("Username"), "admin");
    EXPECT_EQ(token.childText("Password"), "GBilFJKfcOduQ2tsE+TczxgD4cq=");
    EXPECT_NE(token.child("Password").attribute("Type")->find("#PasswordDigest"),
              std::string::npos);
    EXPECT_EQ(token.childText("Nonce"), "NDczOTcxNjIzNw==");
    EXPECT_EQ(token.childText("Created"), "2014-12-24T16:29:56.117Z");
    // The password itself never travels.
    EXPECT_EQ(header.find("9999"), std::string::npos);
}

// createdFor adds the offset in seconds to the given time and keeps the milliseconds. Minus 5
// hours gives 11:29:56.117. Plus 8 hours and 1 second carries past midnight to 00:29:57.117 on the
// next day.
TEST(UsernameToken, CreatedFollowsTheDeviceClock) {
    const auto now = onvif::parseDateTime("2014-12-24T16:29:56.117Z");
    ASSERT_TRUE(now);
    EXPECT_EQ(createdFor(*now, 0), "2014-12-24T16:29:56.117Z");
    EXPECT_EQ(createdFor(*now, -5 * 3600), "2014-12-24T11:29:56.117Z");
    EXPECT_EQ(createdFor(*now, 8 * 3600 + 1), "2014-12-25T00:29:57.117Z");
}

// A challenge as a camera sends it (the RFC 2617 example), answered the way
// every request to that device is answered.
TEST(Challenges, DigestChallengeIsAnsweredWithTheKnownResponse) {
    // A Basic header, which readDigestChallenge must pass over, and a Digest header offering two
    // qop values.
    const std::vector<std::string> headers = {
        "Basic realm=\"testrealm@host.com\"",
        R"(Digest realm="testrealm@host.com", qop="auth,auth-int", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", opaque="5ccc069c403ebaf9f0171e9517f40e41")"};
    const auto challenge = readDigestChallenge(headers);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->realm, "testrealm@host.com");
    // Of "auth,auth-int" only "auth" is taken, as that is the one answered.
    EXPECT_EQ(challenge->qop, "auth");
    EXPECT_FALSE(challenge->stale);
    // The 1 is the nonce count, written as eight hex digits in nc, and "0a4f113b" is the client
    // nonce. Fixing both keeps the response hash stable.
    const std::string answer = digestAuthorization(*challenge, "GET", "/dir/index.html", "Mufasa",
                                                   "Circle Of Life", 1, "0a4f113b");
    const auto fields = onvif::digest::parseParameters(answer);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->at("response"), "6629fae49393a05397450978507c4ef1");
    EXPECT_EQ(fields->at("nc"), "00000001");
    EXPECT_EQ(fields->at("uri"), "/dir/index.html");
    EXPECT_EQ(fields->at("opaque"), "5ccc069c403ebaf9f0171e9517f40e41");
    EXPECT_EQ(answer.find("Circle Of Life"), std::string::npos);

    // readChallenges only records which schemes were offered, so the Basic and Digest headers both
    // count.
    const Challenges offered = readChallenges(headers);
    EXPECT_TRUE(offered.digest);
    EXPECT_TRUE(offered.basic);
}

// One header and whether readDigestChallenge should accept it. The name becomes the test's name
// through the lambda at the end of the instantiation.
struct ChallengeCase {
    const char* name;
    const char* header;
    bool usable;
};

class DigestChallenges : public testing::TestWithParam<ChallengeCase> {};

TEST_P(DigestChallenges, OnlyWhatWeCanAnswerIsTaken) {
    EXPECT_EQ(readDigestChallenge({GetParam().header}).has_value(), GetParam().usable);
}

// Accepted: a challenge without qop, and MD5-sess even when stale. Rejected: auth-int as the only
// qop, SHA-256, a missing nonce, a Basic header, and text that does not parse.
INSTANTIATE_TEST_SUITE_P(
    Headers, DigestChallenges,
    testing::Values(
        ChallengeCase{"NoQop", R"(Digest realm="r", nonce="n")", true},
        ChallengeCase{"StaleMd5Sess",
                      R"(Digest realm="r", nonce="n", algorithm=MD5-sess, stale=true, qop="auth")",
                      true},
        ChallengeCase{"OnlyAuthInt", R"(Digest realm="r", nonce="n", qop="auth-int")", false},
        ChallengeCase{"Sha256", R"(Digest realm="r", nonce="n", algorithm=SHA-256)", false},
        ChallengeCase{"NoNonce", R"(Digest realm="r")", false},
        ChallengeCase{"BasicOnly", R"(Basic realm="r")", false},
        ChallengeCase{"Garbage", "Digest ===,,\"", false}),
    [](const testing::TestParamInfo<ChallengeCase>& info) { return std::string(info.param.name); });

TEST(Challenges, SchemeWordsAreMatchedWhole) {
    // Scheme words match regardless of case and leading spaces.
    const Challenges both = readChallenges({"Basic realm=\"cam\"", "  DIGEST realm=\"cam\""});
    EXPECT_TRUE(both.digest);
    EXPECT_TRUE(both.basic);
    // "Digestive" must not match as Digest, and Bearer is neither scheme.
    const Challenges neither = readChallenges({"Digestive x", "Bearer"});
    EXPECT_FALSE(neither.digest);
    EXPECT_FALSE(neither.basic);
    // requestTarget keeps the path after host and port, and gives "/" when the URL has no path.
    EXPECT_EQ(requestTarget("http://10.0.0.1:8080/onvif/device_service"), "/onvif/device_service");
    EXPECT_EQ(requestTarget("http://10.0.0.1"), "/");
}

}  // namespace
}  // namespace searchlib
