// A search's devices over the fake transport and a stepped clock: admission,
// the quiet window and the deadline, Bye and Hello, identity, the bound on
// devices, the order addresses are tried in and where a login may go.

#include <gtest/gtest.h>

#include "searchlib/SearchRun.h"
#include "tests/searchlib/FakeTransport.h"
#include "tests/searchlib/SimulatedCamera.h"

namespace searchlib {
namespace {

using namespace std::chrono_literals;
using testing::FakeTransport;
using testing::SimulatedCamera;
using testing::SteppedClock;

// Each address text is tried first as a numeric service URL, then as one naming a host. A text
// that parses as neither is dropped without notice, so a Bye can carry an empty list.
DiscoveryMatch match(DiscoveryKind kind, std::string endpoint, std::vector<std::string> addresses) {
    DiscoveryMatch out;
    out.kind = kind;
    out.endpoint = std::move(endpoint);
    for (const std::string& text : addresses) {
        if (auto url = parseServiceUrl(text)) {
            out.xaddrs.push_back(*url);
        } else if (auto named = parseNamedServiceUrl(text)) {
            out.namedXAddrs.push_back(*named);
        }
    }
    return out;
}

DiscoveryMatch probeMatch(std::string endpoint, std::string address) {
    return match(DiscoveryKind::ProbeMatch, std::move(endpoint), {std::move(address)});
}

// Dereferences the parse result unchecked, so it takes only literal, well-formed dotted addresses.
common::Ipv4 ip(const char* text) {
    return *common::parseDotted(text);
}

std::string hostOf(const std::string& url) {
    std::string host = url.substr(url.find("://") + 3);
    return host.substr(0, host.find_first_of(":/"));
}

class SearchRunTest : public ::testing::Test {
protected:
    // Two devices read at once, 2500 ms of quiet after the last round, at least 1000 ms after a
    // new device is heard, and 1500 ms for each request. The timings asserted below are built from
    // these values.
    SearchRunTest() {
        options.maxConnections = 2;
        options.quietWindow = 2500ms;
        options.quietAfterNewDevice = 1000ms;
        options.searchRequestTimeout = 1500ms;
    }

    // Takes the rounds due at the start right away, as the search loop does before its first wait.
    // That way each test begins with the first round already out.
    std::unique_ptr<SearchRun> start(std::chrono::milliseconds duration = 8000ms,
                                     Credentials login = {}) {
        auto run = std::make_unique<SearchRun>(options, context, std::move(login), nullptr,
                                               duration, local);
        run->takeDueRounds();
        return run;
    }

    // What the search loop does, without sockets: rounds out, then the
    // transport's turn, waiting until the run's next event.
    void runToEnd(SearchRun& run) {
        std::vector<bool> unused;
        // The turn limit keeps a run that never reports over() from hanging the test.
        for (int turns = 0; turns < 1'000'000 && !run.over(); ++turns) {
            run.takeDueRounds();
            // duration_cast truncates, so 1 ms is added to land at or past the run's next wake
            // rather than just short of it. For example, 350.4 ms ahead gives a wait of 351 ms.
            // The clamp keeps the wait between 0 and 200 ms.
            const auto wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             run.nextWake() - clock.now()) +
                                             1ms,
                                         0ms, 200ms);
            // No sockets are passed, so only the fake transport's requests are served in this
            // turn.
            transport.poll({}, unused, wait);
        }
    }

    // Every request is answered by the one simulated camera, whatever host it names.
    void answerEveryRequest() {
        transport.responder = [this](const HttpRequest& r) { return answerFor(device, r); };
    }

    LibraryOptions options;
    std::vector<LocalInterface> local{{"eth0", ip("10.0.0.1"), ip("255.255.255.0")}};
    SteppedClock clock;
    FakeTransport transport{clock};
    std::vector<std::string> traced;
    Trace trace{[this](std::string_view line) { traced.emplace_back(line); }};
    std::atomic<bool> stopping{false};
    CallContext context{transport, clock, trace, stopping};
    SimulatedCamera device{testing::testCamera()};
};

// Five devices heard at once against a limit of two: two start reading and three wait. Because
// each device has one request out at a time, no more than two requests are ever pending. Seven
// requests for each of the five devices makes 35.
TEST_F(SearchRunTest, AdmitsUpToTheLimitAndReadsEachDeviceOneRequestAtATime) {
    answerEveryRequest();
    auto run = start();
    for (int i = 1; i <= 5; ++i) {
        const std::string address = "10.0.0." + std::to_string(10 + i);
        run->heard(probeMatch("urn:dev:" + std::to_string(i),
                              "http://" + address + "/onvif/device_service"),
                   ip(address.c_str()));
    }
    EXPECT_EQ(run->reading(), 2u);
    EXPECT_EQ(run->waiting(), 3u);
    EXPECT_EQ(transport.waiting().size(), 2u);
    runToEnd(*run);
    EXPECT_EQ(transport.mostWaitingAtOnce(), 2u);
    const auto devices = run->finish();
    ASSERT_EQ(devices.size(), 5u);
    for (const FoundDevice& found : devices) {
        EXPECT_TRUE(found.information && found.scopes && found.dns) << found.endpoint;
    }
    // Seven requests each: the clock, then the six reads.
    EXPECT_EQ(transport.started().size(), 35u);
}

// With no device heard, the end falls at 2900 ms: 400 ms of rounds plus the 2500 ms window. The
// search is still open at 2899 ms and over one millisecond later.
TEST_F(SearchRunTest, AQuietNetworkEndsWhenTheWindowAfterTheLastRoundCloses) {
    auto run = start();
    clock.advance(2899ms);
    run->takeDueRounds();
    EXPECT_FALSE(run->over());
    clock.advance(1ms);  // 400 ms of rounds + 2500 ms of quiet
    EXPECT_TRUE(run->over());
}

// Heard at 2800 ms, just before the window would close at 2900 ms. The 1000 ms kept open after a
// new device moves the end to 3800 ms.
TEST_F(SearchRunTest, ANewDeviceLateInTheWindowKeepsItOpen) {
    answerEveryRequest();
    auto run = start();
    clock.advance(2800ms);
    run->takeDueRounds();
    run->heard(probeMatch("urn:late", "http://10.0.0.7/onvif/device_service"), ip("10.0.0.7"));
    runToEnd(*run);
    // A second after it was heard (the wake may land a millisecond late).
    EXPECT_GE(clock.elapsed(), 3800ms);
    EXPECT_LE(clock.elapsed(), 3801ms);
    ASSERT_EQ(run->finish().size(), 1u);
}

// Reads that never finish do not hold the search past its duration, and
// what discovery said is still returned.
TEST_F(SearchRunTest, TheDurationEndsTheSearchWhateverIsInFlight) {
    // The long request timeout means only the 2000 ms duration can end this read.
    options.searchRequestTimeout = 60s;
    auto run = start(2000ms);
    run->heard(probeMatch("urn:slow", "http://10.0.0.7/onvif"), ip("10.0.0.7"));
    runToEnd(*run);
    EXPECT_LE(clock.elapsed(), 2000ms);
    const auto devices = run->finish();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_FALSE(devices[0].service);
    EXPECT_EQ(transport.cancelled().size(), 1u);  // its request dropped, not left running
}

// With one connection, urn:b waits behind urn:a. The Bye for urn:a must cancel its pending request
// and admit urn:b in its place. urn:a is then left out of the result.
TEST_F(SearchRunTest, AByeCancelsTheDevicesReadAndFreesItsPlace) {
    options.maxConnections = 1;
    auto run = start();
    run->heard(probeMatch("urn:a", "http://10.0.0.5/onvif/device_service"), ip("10.0.0.5"));
    run->heard(probeMatch("urn:b", "http://10.0.0.6/onvif/device_service"), ip("10.0.0.6"));
    ASSERT_EQ(transport.waiting().size(), 1u);
    const auto first = transport.waiting().front();
    EXPECT_EQ(hostOf(transport.request(first).url), "10.0.0.5");
    run->heard(match(DiscoveryKind::Bye, "urn:a", {}), ip("10.0.0.5"));
    EXPECT_EQ(transport.cancelled(), std::vector<Transport::RequestId>{first});
    ASSERT_EQ(transport.waiting().size(), 1u);
    EXPECT_EQ(hostOf(transport.request(transport.waiting().front()).url), "10.0.0.6");
    answerEveryRequest();
    runToEnd(*run);
    const auto devices = run->finish();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].endpoint, "urn:b");
}

// A Hello with a different address for a device being read cancels the pending request. It then
// starts again at the announced URL, port included.
TEST_F(SearchRunTest, AHelloWithNewAddressesReadsTheDeviceAfresh) {
    auto run = start();
    run->heard(probeMatch("urn:a", "http://10.0.0.5/onvif"), ip("10.0.0.5"));
    const auto first = transport.waiting().front();
    run->heard(match(DiscoveryKind::Hello, "urn:a", {"http://10.0.0.5:8080/onvif"}),
               ip("10.0.0.5"));
    EXPECT_EQ(transport.cancelled(), std::vector<Transport::RequestId>{first});
    ASSERT_EQ(transport.waiting().size(), 1u);
    EXPECT_EQ(transport.request(transport.waiting().front()).url, "http://10.0.0.5:8080/onvif");
}

// A Bye followed by a Hello from elsewhere yields a single device. Both its answering address and
// its service host are the new one.
TEST_F(SearchRunTest, ADeviceThatLeftAndAnnouncesItselfElsewhereIsOneDeviceReadThere) {
    answerEveryRequest();
    auto run = start();
    run->heard(probeMatch("urn:a", "http://10.0.0.5/onvif/device_service"), ip("10.0.0.5"));
    run->heard(match(DiscoveryKind::Bye, "urn:a", {}), ip("10.0.0.5"));
    run->heard(match(DiscoveryKind::Hello, "urn:a", {"http://10.0.0.9/onvif/device_service"}),
               ip("10.0.0.9"));
    runToEnd(*run);
    const auto devices = run->finish();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].answeredFrom, ip("10.0.0.9"));
    EXPECT_EQ(devices[0].service->host, ip("10.0.0.9"));
}

// Devices are keyed on endpoint and answering address together, and an empty endpoint is keyed on
// the address alone. Five matches therefore give three devices, returned in the order they were
// first heard.
TEST_F(SearchRunTest, DevicesAreOneByEndpointAndAnsweringAddressTogether) {
    answerEveryRequest();
    auto run = start();
    // Cloned firmware: one endpoint, two devices.
    run->heard(probeMatch("urn:clone", "http://10.0.0.5/onvif/device_service"), ip("10.0.0.5"));
    run->heard(probeMatch("urn:clone", "http://10.0.0.6/onvif/device_service"), ip("10.0.0.6"));
    // Heard again on a later round: the same device.
    run->heard(probeMatch("urn:clone", "http://10.0.0.5/onvif/device_service"), ip("10.0.0.5"));
    // No endpoint at all: the answering address alone.
    run->heard(probeMatch("", "http://10.0.0.7/onvif/device_service"), ip("10.0.0.7"));
    run->heard(probeMatch("", "http://10.0.0.7/onvif/device_service"), ip("10.0.0.7"));
    runToEnd(*run);
    const auto devices = run->finish();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].service->host, ip("10.0.0.5"));
    EXPECT_EQ(devices[1].service->host, ip("10.0.0.6"));
    EXPECT_EQ(devices[2].service->host, ip("10.0.0.7"));
}

// Five distinct endpoints against a bound of three drop two. Hearing the already known urn:flood:1
// again adds nothing to the dropped count.
TEST_F(SearchRunTest, DevicesPastTheBoundAreDroppedCountedAndTraced) {
    options.maxDevices = 3;
    auto run = start();
    for (int i = 1; i <= 5; ++i) {
        run->heard(probeMatch("urn:flood:" + std::to_string(i), "http://10.0.0.5/onvif"),
                   ip("10.0.0.5"));
    }
    run->heard(probeMatch("urn:flood:1", "http://10.0.0.5/onvif"), ip("10.0.0.5"));  // known
    EXPECT_EQ(run->devicesHeld(), 3u);
    EXPECT_EQ(run->dropped(), 2u);
    EXPECT_TRUE(std::any_of(traced.begin(), traced.end(), [](const std::string& line) {
        return line.find("device bound of 3 reached") != std::string::npos;
    }));
}

// Ten thousand devices whose requests all fail at once: each failure starts
// the next device's request from a completion, and none of it recurses.
TEST_F(SearchRunTest, ManyDevicesFailingAtOnceNeitherRecurseNorOutliveTheDuration) {
    // One connection, and every request meets silence, so each device's read ends in failure. The
    // next device is admitted from that completion. The test expects exactly one request per
    // device, 10 000 in all.
    options.maxConnections = 1;
    options.maxDevices = 10'000;
    transport.responder = [](const HttpRequest&) { return std::optional(testing::silence()); };
    auto run = start(8000ms);
    for (int i = 0; i < 10'000; ++i) {
        const std::string address =
            "10.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
        run->heard(probeMatch("urn:n:" + std::to_string(i), "http://" + address + "/onvif"),
                   ip(address.c_str()));
    }
    runToEnd(*run);
    EXPECT_LE(clock.elapsed(), 8000ms);
    EXPECT_EQ(run->finish().size(), 10'000u);
    EXPECT_EQ(transport.started().size(), 10'000u);
}

// One case: a name for gtest's output and the test name, the XAddrs as announced, the address the
// answer came from, and the URLs expected in the order they are tried.
struct AddressCase {
    friend void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    std::vector<std::string> xaddrs;
    const char* from;
    std::vector<std::string> tried;
};

class CandidateAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CandidateAddresses, TheSendersAddressComesFirst) {
    const DiscoveryMatch heard = match(DiscoveryKind::ProbeMatch, "urn:x", GetParam().xaddrs);
    const std::vector<LocalInterface> local{{"eth0", ip("10.0.0.1"), ip("255.255.255.0")}};
    std::vector<std::string> tried;
    for (const ServiceUrl& url :
         candidateAddresses(heard.xaddrs, heard.namedXAddrs, ip(GetParam().from), local)) {
        tried.push_back(url.text);
    }
    EXPECT_EQ(tried, GetParam().tried);
}

// The cases, taken together: the sender's own XAddr comes first, then others on its subnet, then
// the rest. An XAddr naming a host or an IPv6 address is rewritten to the sender, keeping its
// scheme, port and path. Loopback is tried only when the answer itself came from loopback.
INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateAddresses,
    ::testing::Values(
        AddressCase{"SenderListedSecond",
                    {"http://169.254.1.1/onvif", "http://10.0.0.5:8080/onvif"},
                    "10.0.0.5",
                    {"http://10.0.0.5:8080/onvif", "http://169.254.1.1/onvif"}},
        AddressCase{"HostNameOnlyIsReadAtTheSenderWithItsPortAndPath",
                    {"http://cam.local:8081/onvif/device_service"},
                    "10.0.0.5",
                    {"http://10.0.0.5:8081/onvif/device_service"}},
        AddressCase{
            "Ipv6OnlyLikewise", {"https://[fe80::1]/dev"}, "10.0.0.5", {"https://10.0.0.5/dev"}},
        AddressCase{"OtherSubnetAfterTheSenderAndAfterTheSendersSubnet",
                    {"http://192.168.7.7/onvif", "http://10.0.0.8/onvif"},
                    "10.0.0.5",
                    {"http://10.0.0.5/onvif", "http://10.0.0.8/onvif", "http://192.168.7.7/onvif"}},
        // A device cannot steer the search to services on the PC's own loopback.
        AddressCase{"LoopbackBesideTheSenderIsNeverTried",
                    {"http://127.0.0.1/onvif", "http://10.0.0.5/onvif"},
                    "10.0.0.5",
                    {"http://10.0.0.5/onvif"}},
        AddressCase{"LoopbackOnlyIsReadAtTheSenderWithItsPortAndPath",
                    {"http://127.0.0.1:8080/onvif/device_service"},
                    "10.0.0.5",
                    {"http://10.0.0.5:8080/onvif/device_service"}},
        AddressCase{"UnknownSenderStillNeverLoopback",
                    {"http://127.0.0.1/onvif", "http://10.0.0.9/onvif"},
                    "0.0.0.0",
                    {"http://10.0.0.9/onvif"}},
        AddressCase{"AnAnswerFromLoopbackKeepsItsLoopbackAddress",
                    {"http://127.0.0.1:8080/onvif"},
                    "127.0.0.1",
                    {"http://127.0.0.1:8080/onvif"}}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// The search's login goes only to the address the device's answer came from:
// an XAddr naming another host is asked anonymously.
TEST_F(SearchRunTest, ALoginGoesOnlyToTheAnsweringAddress) {
    testing::OnvifDevice camera = testing::testCamera();
    camera.anonymousReads = false;
    SimulatedCamera guarded(camera);
    transport.responder = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
        if (hostOf(r.url) == "10.0.0.5") return testing::silence();  // its own address is refused
        return answerFor(guarded, r);
    };
    auto run = start(8000ms, Credentials("admin", "9999"));
    run->heard(probeMatch("urn:a", "http://10.0.0.99/onvif/device_service"), ip("10.0.0.5"));
    runToEnd(*run);
    ASSERT_GE(transport.started().size(), 2u);
    EXPECT_EQ(hostOf(transport.started()[0].url), "10.0.0.5");
    for (const HttpRequest& request : transport.started()) {
        EXPECT_TRUE(request.headers.empty()) << request.url;
        EXPECT_EQ(request.body.find("UsernameToken"), std::string::npos);
        EXPECT_FALSE(request.basic);
    }
}

// Nor to a local service that answered a probe from loopback.
TEST_F(SearchRunTest, NoLoginGoesToLoopback) {
    testing::OnvifDevice camera = testing::testCamera();
    camera.anonymousReads = false;
    SimulatedCamera guarded(camera);
    transport.responder = [&](const HttpRequest& r) { return answerFor(guarded, r); };
    auto run = start(8000ms, Credentials("admin", "9999"));
    run->heard(probeMatch("urn:local", "http://127.0.0.1:8080/onvif/device_service"),
               ip("127.0.0.1"));
    runToEnd(*run);
    ASSERT_GE(transport.started().size(), 2u);
    for (const HttpRequest& request : transport.started()) {
        EXPECT_TRUE(request.headers.empty()) << request.url;
        EXPECT_EQ(request.body.find("UsernameToken"), std::string::npos);
    }
}

}  // namespace
}  // namespace searchlib
