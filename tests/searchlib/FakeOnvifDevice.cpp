/*
 * Runs one simulated camera for thread tests. The constructor starts devsim's HTTP server on
 * kHttpPort, answering each request through SimulatedCamera, then opens a UDP discovery socket and
 * a wake event and starts discoveryLoop on its own thread. That loop parses each datagram as a
 * Probe, counts it, waits probeDelay and, if the probe's scopes match, sends a ProbeMatches built
 * from the camera's current address back to the sender from that address. The destructor stops and
 * joins the thread before it stops HTTP and closes the sockets the thread uses.
 */
#include "tests/searchlib/FakeOnvifDevice.h"

#include <stdexcept>

#include "common/net/PacketInfoSend.h"
#include "onvif/ScopeText.h"
#include "tools/devsim/onvif/Discovery.h"

namespace searchlib::testing {

namespace {

namespace sim = devsim::onvif;

// Returns the camera, taken by value, with its network HTTP port set; the constructor passes
// kHttpPort, the port the server listens on.
OnvifDevice servedAt(OnvifDevice camera, std::uint16_t httpPort) {
    camera.network.httpPort = httpPort;
    return camera;
}

// What the camera announces: a name of its own ("Probe Name", so that a test
// tells a record read from the ProbeMatch alone from one read in full), and a
// link-local XAddr nobody answers at before its own.
sim::DiscoveryIdentity announced(const std::string& endpoint, const common::Ipv4& address,
                                 int httpPort) {
    sim::DiscoveryIdentity identity;
    identity.endpoint = endpoint;
    // The scope paths are appended to the ONVIF scope prefix as written, so the name is already
    // percent-encoded.
    for (const char* path :
         {"type/video_encoder", "hardware/FK-100", "name/Probe%20Name", "location/Hall/East"})
        identity.scopes.push_back(std::string(onvif::scope::kPrefix) + path);
    // The link-local XAddr comes first with port 1; the reachable device service URL comes second.
    identity.xaddrs = {"http://169.254.77.77:1/onvif/device_service",
                       sim::deviceServiceUrl(address, httpPort)};
    return identity;
}

}  // namespace

// Members are initialised in declaration order, so m_endpoint copies camera.endpoint before camera
// is moved into m_camera.
FakeOnvifDevice::FakeOnvifDevice(OnvifDevice camera, Serving serving)
    : m_endpoint(camera.endpoint),
      m_serving(serving),
      m_camera(servedAt(std::move(camera), kHttpPort)),
      m_http(
          [this](const sim::ParsedHttpRequest& request, const devsim::runtime::HttpPeer&) {
              sim::ServiceOutcome outcome =
                  m_camera.answer(request.toServiceRequest(), request.header("Host"));
              // The silent flag from the camera goes to the server with the response, as setSilent
              // requires.
              return devsim::runtime::HttpReply{outcome.silent, std::move(outcome.response)};
          },
          devsim::runtime::HttpServerOptions{
              .answerMinMs = static_cast<int>(serving.answerDelay.count()),
              .answerMaxMs = static_cast<int>(serving.answerDelay.count())}) {
    std::string error;
    // A failure to listen on any address or to start throws with the server's error text, before
    // any discovery socket exists.
    if (!m_http.listen(common::Ipv4{0, 0, 0, 0}, kHttpPort, error) || !m_http.start(error))
        throw std::runtime_error("the fake camera cannot serve HTTP: " + error);

    m_discovery = m_sockets.createUdp();
    m_wake = m_sockets.createWakeEvent();
    // Every address of the link: the camera answers where it is now, also
    // after a setup moved it.
    if (m_discovery < 0 || m_wake < 0 ||
        m_sockets.bind(m_discovery, {common::net::kAnyAddress, kDiscoveryPort}) != 0)
        throw std::runtime_error("the fake camera cannot open its discovery socket");
    // The thread starts last, once both handles it reads are open.
    m_discoveryThread = std::thread([this] { discoveryLoop(); });
}

// The stop flag is set before the wake so that the loop exits, and the join comes before the
// sockets close so that the thread never uses a closed handle.
FakeOnvifDevice::~FakeOnvifDevice() {
    m_stop.store(true);
    m_sockets.wake(m_wake);
    m_discoveryThread.join();
    m_http.stop();
    m_sockets.close(m_discovery);
    m_sockets.close(m_wake);
}

void FakeOnvifDevice::discoveryLoop() {
    // The order matters: ready[1] is the wake event.
    const common::net::SocketHandle set[] = {m_discovery, m_wake};
    std::vector<bool> ready;
    // 64 KiB holds any UDP payload.
    std::vector<std::uint8_t> buffer(65536);
    // Counts ProbeMatches sent; it feeds the reply's message UUID and its last argument.
    unsigned messages = 0;
    while (!m_stop.load()) {
        // A failed wait or a wake ends the loop.
        if (m_sockets.waitReadable(set, ready) < 0 || ready[1]) return;
        common::net::Arrival arrival;
        const int received = m_sockets.receive(m_discovery, buffer, &arrival);
        // Receive errors and empty datagrams are skipped.
        if (received <= 0) continue;
        const auto probe = sim::parseProbe(std::string_view(
            reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(received)));
        if (!probe) continue;
        // Counts every parsed probe, including ones whose scopes do not match.
        ++m_probes;
        if (m_serving.probeDelay.count() > 0) std::this_thread::sleep_for(m_serving.probeDelay);
        // The address is read after the delay, so a camera moved meanwhile answers from its new
        // address.
        const common::Ipv4 address = m_camera.address();
        const sim::DiscoveryIdentity identity = announced(m_endpoint, address, kHttpPort);
        // A probe whose scopes do not match gets no reply and does not advance messages.
        if (!sim::probeMatches(*probe, identity.scopes)) continue;
        ++messages;
        const std::string match = sim::buildProbeMatches(
            identity, probe->messageId, "urn:uuid:" + sim::formatUuid(0x0f0e0d0c, messages),
            {1, messages});
        // From its own address, as a camera's answer comes.
        common::net::sendWithPacketInfo(
            m_discovery,
            std::span(reinterpret_cast<const std::uint8_t*>(match.data()), match.size()),
            common::net::toSockaddr(arrival.from), 0, address);
    }
}

}  // namespace searchlib::testing
