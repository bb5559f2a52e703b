// One call's login over the fake transport: the fallback from Digest to a
// UsernameToken dated by the device's clock, Digest answered ahead, Basic
// only where allowed and only when nothing else is offered, and completions
// that never run inside start().

#include <gtest/gtest.h>

#include "searchlib/SoapCall.h"
#include "tests/searchlib/FakeTransport.h"
#include "tests/searchlib/SimulatedCamera.h"

namespace searchlib {
namespace {

using namespace std::chrono_literals;
using testing::FakeTransport;
using testing::OnvifDevice;
using testing::SimulatedCamera;
using testing::SteppedClock;

// Members are built in declaration order: the transport needs the clock, and the context needs
// both. auth lives across run() calls, so whatever one call learns (mode, clock offset, digest
// state) is there for the next.
struct CallHarness {
    SteppedClock clock;
    FakeTransport transport{clock};
    Trace trace;
    std::atomic<bool> stopping{false};
    CallContext context{transport, clock, trace, stopping};
    DeviceAuth auth;
    HttpResponse last;

    // Runs one call to its end and returns its outcome.
    CallOutcome run(const std::string& operation, Credentials login, bool allowBasic = false) {
        std::optional<CallOutcome> outcome;
        // Clearing last keeps a call that never completes from leaving the previous response
        // behind.
        last = {};
        SoapRequest request;
        request.url = "http://10.0.0.5/onvif/device_service";
        request.operation = operation;
        request.body = emptyRequest(operation);
        request.credentials = std::move(login);
        request.deadline = clock.now() + 5s;
        request.allowBasic = allowBasic;
        // The returned call is held for the whole polling loop, because the completion writes into
        // this frame's locals.
        const auto call = SoapCall::start(context, auth, std::move(request),
                                          [&](CallOutcome o, const HttpResponse& response) {
                                              outcome = o;
                                              last = response;
                                          });
        std::vector<bool> unused;
        // This is up to 50 polls with a 100 ms wait each, 5 s in all, the same as the deadline.
        // With no completion in that time, the result is Failed.
        for (int i = 0; i < 50 && !outcome; ++i) transport.poll({}, unused, 100ms);
        return outcome.value_or(CallOutcome::Failed);
    }
};

// learnt is the mode that DeviceAuth should hold after the GetScopes call. It is None when the
// login failed. PrintTo names the case in failure output.
struct LoginCase {
    friend void PrintTo(const LoginCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    bool digest;
    bool token;
    std::chrono::seconds clockOffset;
    const char* password;
    CallOutcome outcome;
    AuthMode learnt;
};

class Logins : public ::testing::TestWithParam<LoginCase> {};

TEST_P(Logins, FallBackFromDigestToATokenOnTheDevicesClock) {
    OnvifDevice camera = testing::testCamera();
    camera.acceptsDigest = GetParam().digest;
    camera.acceptsUsernameToken = GetParam().token;
    camera.clockOffset = GetParam().clockOffset;
    // With anonymous reads off, GetScopes needs a login. GetSystemDateAndTime must still answer
    // without one, as the first ASSERT requires.
    camera.anonymousReads = false;
    SimulatedCamera device(camera);
    CallHarness harness;
    harness.transport.responder = [&](const HttpRequest& r) { return answerFor(device, r); };
    // The clock is read first, as search and setup do.
    ASSERT_EQ(harness.run("GetSystemDateAndTime", {}), CallOutcome::Ok);
    const auto deviceClock = parseSystemDateAndTime(harness.last.body);
    ASSERT_TRUE(deviceClock);
    // The offset is device seconds minus host wall seconds. With TokenClockHoursAhead, for
    // example, it comes to about 25200, so the token's timestamps match the device's 7 h-ahead
    // clock.
    harness.auth.clockOffset = *deviceClock - std::chrono::duration_cast<std::chrono::seconds>(
                                                  harness.clock.wallNow().time_since_epoch())
                                                  .count();
    EXPECT_EQ(harness.run("GetScopes", Credentials("admin", GetParam().password)),
              GetParam().outcome);
    EXPECT_EQ(harness.auth.mode, GetParam().learnt);
}

// In each wrong-password case the mode stays None. In WrongPasswordBoth the device takes both
// schemes and still refuses.
INSTANTIATE_TEST_SUITE_P(
    Cases, Logins,
    ::testing::Values(
        LoginCase{"Digest", true, false, 0s, "9999", CallOutcome::Ok, AuthMode::HttpDigest},
        LoginCase{"Token", false, true, 0s, "9999", CallOutcome::Ok, AuthMode::UsernameToken},
        LoginCase{"TokenClockHoursBehind", false, true, -5h, "9999", CallOutcome::Ok,
                  AuthMode::UsernameToken},
        LoginCase{"TokenClockHoursAhead", false, true, 7h, "9999", CallOutcome::Ok,
                  AuthMode::UsernameToken},
        LoginCase{"WrongPasswordDigest", true, false, 0s, "0000", CallOutcome::NotAuthorized,
                  AuthMode::None},
        LoginCase{"WrongPasswordToken", false, true, 0s, "0000", CallOutcome::NotAuthorized,
                  AuthMode::None},
        LoginCase{"WrongPasswordTokenClockAhead", false, true, 7h, "0000",
                  CallOutcome::NotAuthorized, AuthMode::None},
        LoginCase{"WrongPasswordBoth", true, true, 0s, "0000", CallOutcome::NotAuthorized,
                  AuthMode::None}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

TEST(SoapCall, DigestIsAnsweredAheadOnTheNextCall) {
    OnvifDevice camera = testing::testCamera();
    camera.anonymousReads = false;
    SimulatedCamera device(camera);
    CallHarness harness;
    harness.transport.responder = [&](const HttpRequest& r) { return answerFor(device, r); };
    // The first call goes out without a login, receives the Digest challenge and retries, so two
    // requests are sent.
    ASSERT_EQ(harness.run("GetScopes", Credentials("admin", "9999")), CallOutcome::Ok);
    EXPECT_EQ(harness.transport.started().size(), 2u);  // challenged once
    ASSERT_EQ(harness.run("GetDNS", Credentials("admin", "9999")), CallOutcome::Ok);
    ASSERT_EQ(harness.transport.started().size(), 3u);  // answered ahead: one request
    const auto& headers = harness.transport.started().back().headers;
    // The answered-ahead request carries the Authorization header and nothing else, with a Digest
    // nonce count of 00000001.
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].rfind("Authorization: Digest ", 0), 0u);
    EXPECT_NE(headers[0].find("nc=00000001"), std::string::npos);
}

// A device that offers only Basic: the login goes in clear text only where
// the caller allows it (a setup), never during a search.
TEST(SoapCall, BasicOnlyWhereAllowedAndOnlyWhenNothingElseIsOffered) {
    // A fresh harness for each setting keeps anything learnt in the first pass out of the second.
    for (const bool allowBasic : {false, true}) {
        CallHarness harness;
        // The device offers only a Basic challenge and accepts admin/9999 only when it is sent as
        // Basic.
        harness.transport.responder = [](const HttpRequest& r) {
            HttpResponse response;
            response.answered = true;
            if (r.basic && r.user == "admin" && r.password == "9999") {
                response.status = 200;
                response.body = "<Envelope><Body><GetScopesResponse/></Body></Envelope>";
                return std::optional(response);
            }
            response.status = 401;
            response.authenticate = {"Basic realm=\"cam\""};
            response.challenges = readChallenges(response.authenticate);
            return std::optional(response);
        };
        // The user learns on stderr that the password crossed the network
        // readable, and only then; the note itself never holds it.
        ::testing::internal::CaptureStderr();
        const CallOutcome outcome =
            harness.run("GetScopes", Credentials("admin", "9999"), allowBasic);
        const std::string note = ::testing::internal::GetCapturedStderr();
        bool sentBasic = false;
        // sentBasic records whether any request of the call went out as Basic.
        for (const HttpRequest& request : harness.transport.started()) {
            sentBasic = sentBasic || request.basic;
        }
        EXPECT_EQ(sentBasic, allowBasic);
        EXPECT_EQ(note.find("only HTTP Basic") != std::string::npos, allowBasic) << note;
        EXPECT_EQ(note.find("9999"), std::string::npos) << note;
        EXPECT_EQ(outcome, allowBasic ? CallOutcome::Ok : CallOutcome::NotAuthorized);
    }
}

TEST(SoapCall, BasicIsNotUsedWhenDigestIsOffered) {
    OnvifDevice camera = testing::testCamera();
    camera.anonymousReads = false;
    SimulatedCamera device(camera);
    CallHarness harness;
    // Every 401 from the simulated camera gets a Basic challenge added beside its own. Even with
    // Basic allowed and a wrong password, no request may go out as Basic.
    harness.transport.responder = [&](const HttpRequest& r) {
        // The camera is never set silent here, so an answer is always present.
        HttpResponse response = answerFor(device, r).value();
        if (response.status == 401) {
            response.authenticate.push_back("Basic realm=\"cam\"");
            response.challenges = readChallenges(response.authenticate);
        }
        return std::optional(response);
    };
    EXPECT_EQ(harness.run("GetScopes", Credentials("admin", "0000"), true),
              CallOutcome::NotAuthorized);
    for (const HttpRequest& request : harness.transport.started()) EXPECT_FALSE(request.basic);
}

// Past its deadline a call fails from the next poll, not inside start(): a
// caller that starts the next call from that completion never recurses.
TEST(SoapCall, ACallPastItsDeadlineCompletesFromThePollNotFromStart) {
    CallHarness harness;
    int completions = 0;
    SoapRequest request;
    request.url = "http://10.0.0.5/onvif/device_service";
    request.operation = "GetDNS";
    // A deadline equal to now is already due when start() runs.
    request.deadline = harness.clock.now();
    const auto call = SoapCall::start(harness.context, harness.auth, request,
                                      [&](CallOutcome outcome, const HttpResponse&) {
                                          EXPECT_EQ(outcome, CallOutcome::NoResponse);
                                          ++completions;
                                      });
    EXPECT_EQ(completions, 0);
    // A call that is already past its deadline sends nothing.
    EXPECT_TRUE(harness.transport.started().empty());
    std::vector<bool> unused;
    // A single poll with no wait is enough for the completion to run, and it reports NoResponse.
    harness.transport.poll({}, unused, 0ms);
    EXPECT_EQ(completions, 1);
}

TEST(SoapCall, ACancelledCallNeverCompletesAndDropsItsRequest) {
    CallHarness harness;
    int completions = 0;
    SoapRequest request;
    request.url = "http://10.0.0.5/onvif/device_service";
    request.operation = "GetDNS";
    request.deadline = harness.clock.now() + 5s;
    const auto call = SoapCall::start(harness.context, harness.auth, request,
                                      [&](CallOutcome, const HttpResponse&) { ++completions; });
    // start() hands its request to the transport at once.
    ASSERT_EQ(harness.transport.waiting().size(), 1u);
    const auto id = harness.transport.waiting().front();
    // Cancelling reports exactly that request id to the transport.
    call->cancel();
    EXPECT_EQ(harness.transport.cancelled(), std::vector<Transport::RequestId>{id});
    // An answer arriving for the dropped id, followed by a long poll, must still never reach the
    // completion.
    harness.transport.answer(id, testing::okResponse(""));
    std::vector<bool> unused;
    harness.transport.poll({}, unused, 10s);
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace searchlib
