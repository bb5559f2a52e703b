// All ONVIF devices of one process with time moved by hand: discovery
// answers, their delay and destination, routing of HTTP requests by address
// and port, the fault switches and the reboot cycle.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "onvif/DateTime.h"
#include "onvif/Security.h"
#include "onvif/Xml.h"
#include "tools/devsim/onvif/OnvifSimulator.h"

namespace devsim::onvif {
namespace {

using namespace std::chrono_literals;
using Kind = OnvifAction::Kind;

// Multicast group the test expects every Hello to be sent to, on port 3702, and the destination of
// the group-wide probes below.
const common::Ipv4 kGroup{239, 255, 255, 250};
// Source endpoint of every probe; the test expects each ProbeMatches to be addressed back to
// exactly this address and port.
const common::net::Endpoint kProber{{10, 77, 0, 1}, 40000};

// Builds a minimal WS-Discovery Probe whose MessageID is the given id, so the test can check that
// each answer echoes it in RelatesTo; FaultSwitches also posts it as a body that is no service
// request.
std::string probe(std::string_view id) {
    return R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing"><s:Header><a:MessageID>)" +
           std::string(id) +
           R"(</a:MessageID></s:Header><s:Body><Probe xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery"/></s:Body></s:Envelope>)";
}

// Fixture whose simulator is built only in make, so each test can choose fleet options and
// discovery delay before any device exists.
class OnvifSim : public testing::Test {
protected:
    void make(const OnvifFleetOptions& fleet, int discoveryDelayMs = 500) {
        std::vector<OnvifDevice> devices;
        std::string error;
        ASSERT_TRUE(makeOnvifFleet(fleet, 3, Subnet{{10, 77, 0, 0}, 16}, {}, devices, error))
            << error;
        OnvifSimulatorOptions options;
        options.discoveryDelayMs = discoveryDelayMs;
        options.rebootMs = 3000;
        sim.emplace(options, std::move(devices));
        sim->start(t0);
        collect(t0);  // the addresses come up, the Hellos are scheduled
        collect(t0 + 600ms);
    }

    // Returns every action due up to until; time only moves through these calls, so a test picks
    // the exact instant it inspects.
    std::vector<OnvifAction> collect(SteadyTime until) {
        std::vector<OnvifAction> out;
        sim->collectDue(until, out);
        return out;
    }

    // Keeps only the datagrams to send and drops AddAddress and RemoveAddress actions, which
    // discovery answers should not be counted with.
    static std::vector<OnvifAction> sends(const std::vector<OnvifAction>& actions) {
        std::vector<OnvifAction> out;
        for (const auto& a : actions)
            if (a.kind == Kind::Send) out.push_back(a);
        return out;
    }

    // Yields the name of the first element in the SOAP Body, such as Hello, Bye or ProbeMatches,
    // or "unparsable" when the bytes do not parse.
    static std::string messageOf(const OnvifAction& action) {
        ::onvif::xml::Document doc;
        if (!doc.parse(action.bytes)) return "unparsable";
        return std::string(doc.root().child("Body").children().at(0).name());
    }

    // Posts body to the device's own address and HTTP port unless another address is given, so
    // routing by address can be tested with a port that is right.
    HttpResult request(std::size_t device, std::string body, SteadyTime at,
                       std::optional<common::Ipv4> address = std::nullopt) {
        const auto& n = sim->devices()[device].device.network;
        ServiceRequest r;
        r.body = std::move(body);
        return sim->onHttpRequest(r, address.value_or(n.ip), n.httpPort, at,
                                  std::chrono::system_clock::now());
    }

    // Every time in the tests is an offset from this steady instant.
    SteadyTime t0{std::chrono::seconds(1000)};
    std::optional<OnvifSimulator> sim;
};

TEST_F(OnvifSim, StartBringsUpEveryAddressAndSaysHello) {
    std::vector<OnvifDevice> devices;
    std::string error;
    OnvifFleetOptions fleet;
    fleet.count = 4;
    ASSERT_TRUE(makeOnvifFleet(fleet, 3, Subnet{{10, 77, 0, 0}, 16}, {}, devices, error));
    OnvifSimulator s({}, devices);
    s.start(t0);
    std::vector<OnvifAction> first;
    // Collecting at exactly t0 yields one AddAddress per device, in fleet order, and no Hello yet.
    s.collectDue(t0, first);
    ASSERT_EQ(first.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i].kind, Kind::AddAddress);
        EXPECT_EQ(first[i].address, devices[i].network.ip);
    }
    std::vector<OnvifAction> hellos;
    // With default options the Hellos are held back; 501 ms after start all four have gone to the
    // group.
    s.collectDue(t0 + 501ms, hellos);
    ASSERT_EQ(hellos.size(), 4u);
    for (const auto& h : hellos) {
        EXPECT_EQ(messageOf(h), "Hello");
        EXPECT_EQ(h.to, (common::net::Endpoint{kGroup, 3702}));
    }
}

TEST_F(OnvifSim, ProbeIsAnsweredByEveryDeviceToTheProberWithinTheDelay) {
    OnvifFleetOptions fleet;
    fleet.count = 20;
    make(fleet);
    // The probe arrives at t0+1s through the group address, so all 20 devices receive it.
    sim->onDiscoveryDatagram(probe("uuid:p1"), kProber, kGroup, t0 + 1s);
    // Nothing may be due before the probe time itself, since make already drained start-up.
    EXPECT_TRUE(collect(t0 + 1s - 1ms).empty());
    // With the 500 ms delay set in make, every answer is due by t0+1.5s.
    const auto answers = sends(collect(t0 + 1500ms));
    ASSERT_EQ(answers.size(), 20u);
    std::set<common::Ipv4> from;
    for (const auto& a : answers) {
        EXPECT_EQ(a.to, kProber);
        EXPECT_EQ(messageOf(a), "ProbeMatches");
        EXPECT_NE(a.bytes.find("<wsa:RelatesTo>uuid:p1</wsa:RelatesTo>"), std::string::npos);
        from.insert(a.address);
    }
    // Twenty distinct source addresses for twenty answers means no device answered for another.
    EXPECT_EQ(from.size(), 20u) << "each device answers from its own address";
    // Nothing more comes later: one probe gives one answer per device.
    EXPECT_TRUE(sends(collect(t0 + 10s)).empty());
}

TEST_F(OnvifSim, AnswersAreSpreadOverTheDelay) {
    OnvifFleetOptions fleet;
    fleet.count = 50;
    make(fleet);
    sim->onDiscoveryDatagram(probe("uuid:p1"), kProber, kGroup, t0 + 1s);
    // Halfway through the 500 ms delay some but not all of the 50 answers are out; a count of 6 to
    // 44 rules out answering all at once at the start or end.
    const auto early = sends(collect(t0 + 1250ms)).size();
    EXPECT_GT(early, 5u);
    EXPECT_LT(early, 45u);
}

TEST_F(OnvifSim, DirectedProbeIsAnsweredByThatDeviceOnly) {
    OnvifFleetOptions fleet;
    fleet.count = 5;
    // A zero delay makes answers due at the probe's own time, so collecting at t0+1s catches them.
    make(fleet, 0);
    // The probe goes to device 3's own address rather than the group, and only that device
    // answers.
    sim->onDiscoveryDatagram(probe("uuid:p2"), kProber, sim->devices()[3].device.network.ip,
                             t0 + 1s);
    const auto answers = sends(collect(t0 + 1s));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].address, sim->devices()[3].device.network.ip);
}

TEST_F(OnvifSim, MalformedAndForeignDatagramsAreIgnored) {
    OnvifFleetOptions fleet;
    fleet.count = 3;
    make(fleet, 0);
    // Three bad inputs: non-XML, a probe cut after 80 bytes, and an envelope with no Body; each is
    // counted as malformed and none as a probe.
    for (const std::string& bad :
         {std::string("garbage"), probe("uuid:x").substr(0, 80), std::string("<Envelope/>")})
        sim->onDiscoveryDatagram(bad, kProber, kGroup, t0 + 1s);
    EXPECT_TRUE(sends(collect(t0 + 2s)).empty());
    EXPECT_EQ(sim->stats().malformed, 3u);
    EXPECT_EQ(sim->stats().probes, 0u);
}

TEST_F(OnvifSim, FaultSwitches) {
    OnvifFleetOptions fleet;
    fleet.doubleDiscovery = 1;
    fleet.unreachableXAddr = 1;
    fleet.silent = 1;
    fleet.malformed = 1;
    make(fleet, 0);
    // With count left unset, the fleet holds just the four fault devices, one per switch, as this
    // assert checks.
    ASSERT_EQ(sim->devices().size(), 4u);
    std::map<common::Ipv4, int> answersFrom;
    sim->onDiscoveryDatagram(probe("uuid:p3"), kProber, kGroup, t0 + 1s);
    for (const auto& a : sends(collect(t0 + 1s))) ++answersFrom[a.address];
    for (std::size_t i = 0; i < 4; ++i) {
        const OnvifDevice& d = sim->devices()[i].device;
        // Silent and malformed devices still answer discovery; their fault is in the service.
        EXPECT_EQ(answersFrom[d.network.ip], d.fault == OnvifFault::DoubleDiscovery ? 2 : 1)
            << onvifFaultName(d.fault);
        const auto xaddrs = sim->xaddrs(i);
        if (d.fault == OnvifFault::UnreachableXAddr) {
            ASSERT_EQ(xaddrs.size(), 2u);
            EXPECT_TRUE(xaddrs[0].starts_with("http://192.0.2.")) << xaddrs[0];
            EXPECT_EQ(xaddrs[1], deviceServiceUrl(d.network.ip, d.network.httpPort));
        } else {
            EXPECT_EQ(xaddrs.size(), 1u);
        }
        // A probe body is not a service request; only the Silent device gives no response at all,
        // the others still answer something.
        const auto outcome = request(i, probe("not a service request"), t0 + 2s).outcome;
        EXPECT_EQ(outcome.silent, d.fault == OnvifFault::Silent);
    }
}

TEST_F(OnvifSim, RequestsAreRoutedByLocalAddressAndPort) {
    OnvifFleetOptions fleet;
    fleet.count = 3;
    make(fleet, 0);
    const auto& n = sim->devices()[1].device.network;
    ServiceRequest r;
    r.body =
        R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><GetSystemDateAndTime xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>)";
    const auto hit =
        sim->onHttpRequest(r, n.ip, n.httpPort, t0 + 1s, std::chrono::system_clock::now());
    // A hit reports the index of the device that matched both address and port.
    EXPECT_EQ(hit.device, 1u);
    EXPECT_EQ(hit.outcome.response.status, 200);
    const auto wrongPort =
        sim->onHttpRequest(r, n.ip, n.httpPort + 1, t0 + 1s, std::chrono::system_clock::now());
    EXPECT_TRUE(wrongPort.outcome.silent);
    EXPECT_FALSE(wrongPort.device);
    const auto nobody = sim->onHttpRequest(r, {10, 77, 0, 2}, n.httpPort, t0 + 1s,
                                           std::chrono::system_clock::now());
    EXPECT_TRUE(nobody.outcome.silent);
}

TEST_F(OnvifSim, RebootSaysByeGoesSilentAndComesBackAtTheNewAddress) {
    OnvifFleetOptions fleet;
    fleet.count = 5;  // device 4 allows anonymous reads; writes still need the admin
    make(fleet, 0);
    const std::size_t i = 0;
    // What SetNetworkInterfaces and SetNetworkProtocols would have left pending.
    DeviceState& state = const_cast<DeviceState&>(sim->devices()[i]);
    const common::Ipv4 oldAddress = state.device.network.ip;
    const common::Ipv4 newAddress{10, 77, 200, 2};
    state.pending.ip = newAddress;
    state.pending.httpPort = 8081;

    // An administrator's reboot request with a UsernameToken.
    state.device.acceptsUsernameToken = true;
    const std::vector<std::uint8_t> nonce{1, 2, 3};
    const auto wall = std::chrono::system_clock::now();
    // Created is written in the device's own clock, wall time plus its offset, so the timestamp
    // fits the device's time.
    const std::string created = ::onvif::formatDateTime(wall + state.device.clockOffset, true);
    ServiceRequest reboot;
    reboot.body =
        R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Header><Security xmlns="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"><UsernameToken><Username>admin</Username><Password Type="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest">)" +
        ::onvif::passwordDigest(nonce, created, "admin") + "</Password><Nonce>" +
        ::onvif::base64Encode(nonce) + "</Nonce><Created>" + created +
        R"(</Created></UsernameToken></Security></s:Header><s:Body><SystemReboot xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>)";
    // Answered at t0+1s; the reboot itself is only scheduled, so the response goes out before the
    // device drops.
    const auto answer =
        sim->onHttpRequest(reboot, oldAddress, state.device.network.httpPort, t0 + 1s, wall);
    ASSERT_EQ(answer.outcome.response.status, 200) << answer.outcome.response.body;
    ASSERT_TRUE(answer.outcome.reboot);
    // The Bye and address removal wait 200 ms after the answer.
    EXPECT_TRUE(collect(t0 + 1s + 199ms).empty()) << "the answer gets out first";

    const auto down = collect(t0 + 1s + 200ms);
    // Going down yields Bye from the old address, then RemoveAddress of it, in that order.
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(messageOf(down[0]), "Bye");
    EXPECT_EQ(down[0].address, oldAddress);
    EXPECT_EQ(down[1].kind, Kind::RemoveAddress);
    EXPECT_EQ(down[1].address, oldAddress);
    EXPECT_FALSE(sim->awake(i));

    // Silent meanwhile: no discovery answer, no service.
    sim->onDiscoveryDatagram(probe("uuid:p4"), kProber, kGroup, t0 + 2s);
    // Other devices may still answer the probe, but none of the answers come from the rebooting
    // one.
    for (const auto& a : sends(collect(t0 + 2s))) EXPECT_NE(a.address, oldAddress);
    // While down, even the pending port on the old address gets no answer.
    EXPECT_TRUE(sim->onHttpRequest(reboot, oldAddress, 8081, t0 + 2s, wall).outcome.silent);

    // Coming back is due rebootMs, 3000 ms, after going down: AddAddress of the pending address,
    // then a Hello from it.
    const auto up = collect(t0 + 1s + 200ms + 3000ms);
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0].kind, Kind::AddAddress);
    EXPECT_EQ(up[0].address, newAddress);
    EXPECT_EQ(messageOf(up[1]), "Hello");
    EXPECT_EQ(up[1].address, newAddress);
    // The Hello advertises the pending address and port 8081 in its service URL.
    EXPECT_NE(up[1].bytes.find("http://10.77.200.2:8081/onvif/device_service"), std::string::npos);
    // InstanceId 2 marks a second boot of the device.
    EXPECT_NE(up[1].bytes.find("InstanceId=\"2\""), std::string::npos) << "a new boot";
    EXPECT_TRUE(sim->awake(i));

    ServiceRequest time;
    time.body =
        R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><GetSystemDateAndTime xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>)";
    // After the move the old address and port are silent while the new pair answers normally.
    EXPECT_TRUE(sim->onHttpRequest(time, oldAddress, state.device.network.httpPort, t0 + 5s, wall)
                    .outcome.silent);
    EXPECT_EQ(sim->onHttpRequest(time, newAddress, 8081, t0 + 5s, wall).outcome.response.status,
              200);
    // The list of HTTP ports in use now includes 8081, which the device only gained at reboot.
    const auto ports = sim->httpPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), 8081), ports.end());
}

// A camera that takes its new address at once answers only there from the
// next request on, moves its address once the answer is out, and says Hello.
TEST_F(OnvifSim, ANewAddressTakenAtOnceMovesTheDeviceWithoutAReboot) {
    OnvifFleetOptions fleet;
    fleet.count = 2;
    make(fleet, 0);
    DeviceState& state = const_cast<DeviceState&>(sim->devices()[0]);
    // Set so the interface change takes effect without a reboot.
    state.device.appliesInterfaceAtOnce = true;
    // Basic authentication is turned on so the admin:admin header below is accepted.
    state.device.acceptsBasic = true;
    const common::Ipv4 oldAddress = state.device.network.ip;
    const int port = state.device.network.httpPort;
    const auto wall = std::chrono::system_clock::now();
    ServiceRequest move;
    move.authorization = "Basic " + ::onvif::base64Encode(std::string_view("admin:admin"));
    move.body =
        R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:tt="http://www.onvif.org/ver10/schema"><s:Body><SetNetworkInterfaces xmlns="http://www.onvif.org/ver10/device/wsdl"><InterfaceToken>eth0</InterfaceToken><NetworkInterface><tt:Enabled>true</tt:Enabled><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Manual><tt:Address>10.77.200.9</tt:Address><tt:PrefixLength>16</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP></tt:IPv4></NetworkInterface></SetNetworkInterfaces></s:Body></s:Envelope>)";
    const auto answer = sim->onHttpRequest(move, oldAddress, port, t0 + 1s, wall);
    ASSERT_EQ(answer.outcome.response.status, 200) << answer.outcome.response.body;
    // Success with reboot false: the move is applied in place.
    EXPECT_FALSE(answer.outcome.reboot);

    const common::Ipv4 newAddress{10, 77, 200, 9};
    ServiceRequest time;
    time.body =
        R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><GetSystemDateAndTime xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>)";
    // At the same instant as the answer, routing already follows the new address, before any
    // address action is collected.
    EXPECT_TRUE(sim->onHttpRequest(time, oldAddress, port, t0 + 1s, wall).outcome.silent);
    EXPECT_EQ(sim->onHttpRequest(time, newAddress, port, t0 + 1s, wall).outcome.response.status,
              200);
    EXPECT_TRUE(collect(t0 + 1s + 199ms).empty()) << "the answer gets out first";

    const auto moved = collect(t0 + 1s + 200ms);
    // 200 ms later the move is RemoveAddress old, AddAddress new, then Hello from it; unlike a
    // reboot there is no Bye.
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].kind, Kind::RemoveAddress);
    EXPECT_EQ(moved[0].address, oldAddress);
    EXPECT_EQ(moved[1].kind, Kind::AddAddress);
    EXPECT_EQ(moved[1].address, newAddress);
    EXPECT_EQ(messageOf(moved[2]), "Hello");
    EXPECT_EQ(moved[2].address, newAddress);
    EXPECT_TRUE(sim->awake(0));
}

}  // namespace
}  // namespace devsim::onvif

namespace devsim::onvif {
namespace {

TEST(OnvifFleet, ReproducibleUniqueAndApartFromTheUdpDevices) {
    FleetOptions udpOptions;
    udpOptions.firstFamily = 200;
    udpOptions.secondFamily = 200;
    std::vector<SimDevice> udp;
    std::string error;
    ASSERT_TRUE(makeFleet(udpOptions, udp, error));
    OnvifFleetOptions options;
    options.count = 1000;
    options.silent = 2;
    std::vector<OnvifDevice> a, b;
    // The UDP devices are passed in, so the ONVIF fleet must avoid their addresses and MACs.
    ASSERT_TRUE(makeOnvifFleet(options, 7, udpOptions.subnet, udp, a, error)) << error;
    ASSERT_TRUE(makeOnvifFleet(options, 7, udpOptions.subnet, udp, b, error)) << error;
    // The 1000 counted devices plus the 2 silent ones: fault devices come on top of count.
    ASSERT_EQ(a.size(), 1002u);
    std::set<common::Ipv4> addresses;
    std::set<common::Mac> macs;
    std::set<std::string> endpoints;
    for (const auto& d : udp) {
        addresses.insert(d.settings.ip);
        macs.insert(d.settings.mac);
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Building twice with seed 7 and the same inputs must give equal records, device by
        // device.
        EXPECT_EQ(seenByFinder(a[i], true), seenByFinder(b[i], true)) << "same seed, same device";
        // The sets start out holding the UDP devices, so insert fails on a clash with them as well
        // as on a duplicate within the ONVIF fleet.
        EXPECT_TRUE(addresses.insert(a[i].network.ip).second);
        EXPECT_TRUE(macs.insert(a[i].mac).second);
        EXPECT_TRUE(endpoints.insert(a[i].endpoint).second);
        // No device gets an address in x.x.0.0 to x.x.0.15.
        EXPECT_FALSE(a[i].network.ip[2] == 0 && a[i].network.ip[3] < 16);
        // Each device accepts at least one of digest and UsernameToken authentication.
        EXPECT_TRUE(a[i].acceptsDigest || a[i].acceptsUsernameToken);
    }
    // Every kind is there among the first few devices.
    EXPECT_TRUE(a[0].acceptsDigest && a[0].acceptsUsernameToken);
    EXPECT_TRUE(a[1].acceptsDigest && !a[1].acceptsUsernameToken);
    EXPECT_TRUE(!a[2].acceptsDigest && a[2].acceptsUsernameToken);
    EXPECT_GE(std::chrono::abs(a[3].clockOffset), std::chrono::hours(2));
    EXPECT_TRUE(a[4].anonymousReads);
    // Fault devices sit at the end; a silent one is absent from the finder's list.
    EXPECT_EQ(a.back().fault, OnvifFault::Silent);
    EXPECT_FALSE(listedByFinder(a.back()));
}

TEST(OnvifFleet, ListedInTheFindersShapeAndOrder) {
    OnvifDevice d;
    d.name = "Café Nord";
    d.location = "Main Gate";
    d.mac = {0x02, 0xAB, 0x00, 0x01, 0x02, 0x03};
    // Fields in order: address, prefix 16, a flag, gateway, two DNS servers, HTTP port 8080 and
    // RTSP port 8554; prefix 16 shows as mask 255.255.0.0.
    d.network = {{10, 77, 3, 4}, 16,           false, {10, 77, 0, 1},
                 {10, 77, 0, 2}, {9, 9, 9, 9}, 8080,  8554};
    d.firmware = "V1";
    d.model = "NV-2210";
    EXPECT_EQ(
        seenByFinder(d, false).dump(),
        R"({"name":"Café Nord","location":"Main Gate","ip":"10.77.3.4","mac":"02:ab:00:01:02:03",)"
        R"("mask":"255.255.0.0","gateway":"10.77.0.1","dns":["10.77.0.2","9.9.9.9"],)"
        R"("http_port":8080,"rtsp_port":8554,"firmware":"V1","model":"NV-2210"})");
}

// The plain list is what a finder shows, so its texts are cut as the record
// cuts them; the details keep what the device itself reports.
TEST(OnvifFleet, PlainListCutsTextsToTheFindersRecord) {
    OnvifDevice d;
    // 46 bytes plus the two-byte é make 48; the name is cut back to 46 rather than split the
    // character.
    d.name = std::string(46, 'n') + "é";  // 48 bytes: é would not fit whole
    d.location = std::string(47, 'l');
    d.firmware = "V1.7.79 build 21590";
    d.model = "NV-2210";
    const auto plain = seenByFinder(d, false);
    EXPECT_EQ(plain["name"], std::string(46, 'n'));
    // A 47-byte location comes back whole, so the cut falls after byte 47.
    EXPECT_EQ(plain["location"], std::string(47, 'l'));
    // Firmware is cut to its first 15 bytes, while the 7-byte model is untouched.
    EXPECT_EQ(plain["firmware"], "V1.7.79 build 2");
    EXPECT_EQ(plain["model"], "NV-2210");
    // The details list keeps the full texts the device reports.
    const auto details = seenByFinder(d, true);
    EXPECT_EQ(details["name"], d.name);
    EXPECT_EQ(details["firmware"], "V1.7.79 build 21590");
}

TEST(OnvifFleet, ScopeTextsArePercentEncodedUtf8) {
    // é becomes its two UTF-8 bytes %C3%A9, a space %20 and a slash %2F.
    EXPECT_EQ(percentEncode("Entrée Est/2"), "Entr%C3%A9e%20Est%2F2");
    EXPECT_EQ(percentDecode("Entr%C3%A9e%20Est%2F2"), "Entrée Est/2");
    // An escape cut short or with non-hex digits is left as it stands rather than rejected.
    EXPECT_EQ(percentDecode("100%"), "100%");
    EXPECT_EQ(percentDecode("%zz%4"), "%zz%4");
    OnvifDevice d;
    d.model = "NV 1";
    d.name = "東門";
    d.location = "倉庫 2";
    d.macScope = true;
    d.mac = {0x02, 0xAB, 0x00, 0x01, 0x02, 0x03};
    const auto scopes = defaultScopes(d);
    // The model goes into the hardware scope with its space encoded.
    EXPECT_NE(std::find(scopes.begin(), scopes.end(), "onvif://www.onvif.org/hardware/NV%201"),
              scopes.end());
    EXPECT_NE(
        std::find(scopes.begin(), scopes.end(), "onvif://www.onvif.org/MacAddress/02ab00010203"),
        scopes.end());
    EXPECT_NE(std::find(scopes.begin(), scopes.end(),
                        "onvif://www.onvif.org/location/%E5%80%89%E5%BA%AB%202"),
              scopes.end());
    // Scopes are listed separated by spaces, so no scope may hold a raw space.
    for (const auto& s : scopes) EXPECT_EQ(s.find(' '), std::string::npos) << s;
}

}  // namespace
}  // namespace devsim::onvif
