// Discovery over the fake socket layer: which sockets a search opens and how,
// the probe rounds it sends, and an answer read at the address it came from.

#include <gtest/gtest.h>

#include "common/net/FakeSocketLayer.h"
#include "searchlib/DiscoverySockets.h"
#include "searchlib/SearchLoop.h"
#include "tests/searchlib/FakeTransport.h"
#include "tests/searchlib/SimulatedCamera.h"

namespace searchlib {
namespace {

using namespace std::chrono_literals;
using common::net::NetworkInterface;
using testing_support::FakeSocketLayer;

// Five interfaces whose four flags differ. eth0 and wlan0 read true, false, true, true. lo differs
// in the second and third flags, eth1 in the first, and tun0 in the last two.
std::vector<NetworkInterface> machineInterfaces() {
    NetworkInterface loopback{"lo", 1, {127, 0, 0, 1}, true, true, false, true, {255, 0, 0, 0}};
    NetworkInterface eth0{"eth0", 2, {10, 0, 0, 1}, true, false, true, true, {255, 255, 255, 0}};
    NetworkInterface down{"eth1", 3, {10, 9, 0, 1}, false, false, true, true, {255, 255, 0, 0}};
    NetworkInterface tunnel{"tun0", 4, {10, 8, 0, 1}, true, false, false, false, {255, 255, 0, 0}};
    NetworkInterface wifi{"wlan0", 5,    {192, 168, 1, 20}, true, false,
                          true,    true, {255, 255, 255, 0}};
    return {loopback, eth0, down, tunnel, wifi};
}

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(DiscoverySockets, OneNonBlockingProbeSocketPerMulticastInterfaceAndOneHelloSocket) {
    auto layer = std::make_shared<FakeSocketLayer>();
    layer->setInterfaces(machineInterfaces());
    // Only eth0 and wlan0 survive, in the order given and with their netmasks carried over.
    const auto interfaces = multicastInterfaces(*layer);
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].name, "eth0");
    EXPECT_EQ(interfaces[0].netmask, (common::Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(interfaces[1].name, "wlan0");

    Trace trace;
    DiscoverySockets sockets(layer, trace);
    ASSERT_TRUE(sockets.open(interfaces, true, true));
    const auto handles = sockets.handles();
    // Two probe sockets, one for each interface, plus the Hello socket last.
    ASSERT_EQ(handles.size(), 3u);
    const auto bound = layer->bound();
    ASSERT_EQ(bound.size(), 3u);
    // Probe sockets bind to their interface's address with port 0, so the system picks the port.
    // The Hello socket binds to the discovery group on 3702.
    EXPECT_EQ(bound[0], (common::net::Endpoint{{10, 0, 0, 1}, 0}));
    EXPECT_EQ(bound[1], (common::net::Endpoint{{192, 168, 1, 20}, 0}));
    EXPECT_EQ(bound[2], (common::net::Endpoint{{239, 255, 255, 250}, 3702}));
    const auto options = layer->options();
    const auto has = [&](const std::string& option) {
        return std::find(options.begin(), options.end(), option) != options.end();
    };
    // The fake layer records each option as handle:name=value, so lookups are built from the
    // handle numbers.
    const std::string first = std::to_string(handles[0]);
    const std::string hello = std::to_string(handles[2]);
    EXPECT_TRUE(has(first + ":nonblock=1"));
    // multicast-if sends this socket's probes out through eth0, and a TTL of 1 keeps them from
    // being routed past the local network.
    EXPECT_TRUE(has(first + ":multicast-if=10.0.0.1"));
    EXPECT_TRUE(has(first + ":ttl=1"));
    EXPECT_TRUE(has(hello + ":nonblock=1"));
    // The Hello socket joins the group once on each interface address.
    EXPECT_TRUE(has(hello + ":join=239.255.255.250@10.0.0.1"));
    EXPECT_TRUE(has(hello + ":join=239.255.255.250@192.168.1.20"));
    sockets.close();
    // close releases every socket that open created.
    EXPECT_EQ(layer->openSockets(), 0);
}

TEST(DiscoverySockets, AnInterfaceThatFailsIsSkippedAndNoneAtAllIsAFailure) {
    auto layer = std::make_shared<FakeSocketLayer>();
    // The first bind fails. open still succeeds because the other interface works.
    layer->failNth(testing_support::Op::Bind, 1);
    Trace trace;
    DiscoverySockets sockets(layer, trace);
    const std::vector<LocalInterface> two{{"eth0", {10, 0, 0, 1}, {}},
                                          {"wlan0", {192, 168, 1, 20}, {}}};
    ASSERT_TRUE(sockets.open(two, false, false));
    EXPECT_EQ(sockets.handles().size(), 1u);
    // The socket whose bind failed is closed again, so only the working one stays open.
    EXPECT_EQ(layer->openSockets(), 1);  // the failed one closed again

    auto broken = std::make_shared<FakeSocketLayer>();
    // Every socket creation fails, so no socket opens and open reports failure.
    broken->failFrom(testing_support::Op::Create, 1);
    DiscoverySockets none(broken, trace);
    EXPECT_FALSE(none.open(two, true, true));
}

// XAddrs names a host name rather than an address. The loop test expects the address the answer
// came from in its place.
constexpr const char* kAnswer =
    R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
<s:Body><d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:cam-1</a:Address></a:EndpointReference>
<d:Scopes>onvif://www.onvif.org/name/Gate</d:Scopes><d:XAddrs>http://gate-cam.local:8081/onvif/device_service</d:XAddrs></d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>)";

// The loop over one interface, eth0 at 10.0.0.1, with a fake transport, a
// stepped clock and at most four devices read at once.
class SearchLoopTest : public ::testing::Test {
protected:
    // Caps the loop at four devices being read at once.
    static LibraryOptions fourAtOnce() {
        LibraryOptions options;
        options.maxConnections = 4;
        return options;
    }
    // A single interface, eth0 at 10.0.0.1. Only the mask changes between tests.
    bool openOn(common::Ipv4 mask) {
        return sockets.open({{"eth0", {10, 0, 0, 1}, mask}}, false, false);
    }
    // Message ids come from a counter local to each call: uuid:1, uuid:2 and so on.
    std::vector<FoundDevice> runLoop() {
        int ids = 0;
        return runSearchLoop(run, sockets, transport, options, clock,
                             [&] { return "uuid:" + std::to_string(++ids); });
    }

    // Members are built in declaration order, and later ones hold references to earlier ones:
    // trace before sockets, clock before transport, context after everything it names, and options
    // before run. Reordering them would pass references to objects not yet built.
    std::shared_ptr<FakeSocketLayer> layer = std::make_shared<FakeSocketLayer>();
    std::vector<std::string> traced;
    Trace trace{[this](std::string_view line) { traced.emplace_back(line); }};
    DiscoverySockets sockets{layer, trace};
    testing::SteppedClock clock;
    testing::FakeTransport transport{clock};
    std::atomic<bool> stopping{false};
    const CallContext context{transport, clock, trace, stopping};
    const LibraryOptions options = fourAtOnce();
    SearchRun run{options, context, {}, nullptr, 8000ms};
};

TEST_F(SearchLoopTest, ProbesGoOutInRoundsAndAnAnswerIsReadWhereItCameFrom) {
    ASSERT_TRUE(openOn({255, 255, 255, 0}));
    testing::SimulatedCamera device(testing::testCamera());
    // HTTP calls made by the loop are answered by a simulated camera through the fake transport.
    transport.responder = [&](const HttpRequest& r) { return answerFor(device, r); };
    layer->deliverFrom(0, bytes(kAnswer), {{10, 0, 0, 5}, 3702});
    const auto devices = runLoop();

    // Three rounds of two probes (one per type) to the discovery group.
    const auto sent = layer->sent();
    ASSERT_EQ(sent.size(), 6u);
    for (const auto& datagram : sent) {
        EXPECT_EQ(datagram.to, (common::net::Endpoint{{239, 255, 255, 250}, 3702}));
    }
    // Over at the end of the quiet window: 400 ms of rounds and 2.5 s, with
    // the device's second of grace inside it.
    EXPECT_LE(clock.elapsed(), 2902ms);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].answeredFrom, (common::Ipv4{10, 0, 0, 5}));
    ASSERT_TRUE(devices[0].service);
    // The advertised host is replaced with the address the answer came from. The advertised port
    // 8081 and the path are kept.
    EXPECT_EQ(devices[0].service->text, "http://10.0.0.5:8081/onvif/device_service");
    // Device information is present, so the loop made a call to the device after it answered.
    EXPECT_TRUE(devices[0].information);
    const auto said = [&](const std::string& text) {
        return std::any_of(traced.begin(), traced.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(said("probe sent on eth0 (10.0.0.1) to 239.255.255.250:3702"));
    EXPECT_TRUE(said("answer from 10.0.0.5: ProbeMatch urn:uuid:cam-1"));
    EXPECT_TRUE(said("xaddr chosen for 10.0.0.5 urn:uuid:cam-1: http://10.0.0.5:8081/"));
    EXPECT_TRUE(said("call GetDeviceInformation http://10.0.0.5:8081/onvif/device_service"));
}

// Six probes reach every camera, so on a large network answers come in
// thousands at once. They are all read before the transport takes its turn,
// which may be long: left in the socket, they would overflow its buffer.
TEST_F(SearchLoopTest, ABurstOfAnswersIsReadBeforeTheTransportsNextTurn) {
    ASSERT_TRUE(openOn({255, 255, 0, 0}));
    constexpr int kCameras = 1000;
    for (int i = 0; i < kCameras; ++i) {
        std::string answer = kAnswer;
        // Each answer gets its own endpoint id, cam-0 to cam-999.
        answer.replace(answer.find("cam-1"), 5, "cam-" + std::to_string(i));
        layer->deliverFrom(0, bytes(answer),
                           {{10, 0, static_cast<std::uint8_t>(1 + i / 200),
                             static_cast<std::uint8_t>(1 + i % 200)},
                            3702});
    }
    const auto answersRead = [&] {
        return std::count_if(traced.begin(), traced.end(), [](const std::string& line) {
            return line.find("answer from") != std::string::npos;
        });
    };
    int polls = 0;
    // Stays -1 if a second poll never happens, which makes the final check fail.
    long readBeforeSecondPoll = -1;
    transport.beforePoll = [&] {
        // The count is taken as the transport is about to be polled a second time, which shows how
        // many answers were read before that turn.
        if (++polls == 2) readBeforeSecondPoll = answersRead();
    };
    runLoop();
    EXPECT_EQ(readBeforeSecondPoll, kCameras);
}

}  // namespace
}  // namespace searchlib
