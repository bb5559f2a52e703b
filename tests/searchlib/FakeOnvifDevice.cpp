#include "tests/searchlib/FakeOnvifDevice.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "onvif/Xml.h"

namespace searchlib::testing {

namespace {

constexpr const char* kEndpoint = "urn:uuid:0f0e0d0c-0000-4000-8000-000000000042";

}  // namespace

FakeOnvifDevice::FakeOnvifDevice(FakeDeviceConfig config)
    : m_config(config), m_model(std::move(config)) {
    m_server = std::make_unique<httplib::Server>();
    m_server->Post("/onvif/device_service",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       const int number = ++m_requests;
                       if (m_silent.load() ||
                           (m_config.answeredRequests >= 0 && number > m_config.answeredRequests)) {
                           while (!m_stop.load())
                               std::this_thread::sleep_for(std::chrono::milliseconds(10));
                           return;
                       }
                       if (m_config.answerDelay.count() > 0)
                           std::this_thread::sleep_for(m_config.answerDelay);
                       int status = 200;
                       std::string challenge;
                       const std::string body =
                           m_model.handle(request.body, request.get_header_value("Authorization"),
                                          request.get_header_value("Host"), status, challenge);
                       response.status = status;
                       if (!challenge.empty()) response.set_header("WWW-Authenticate", challenge);
                       response.set_content(body, "application/soap+xml; charset=utf-8");
                   });
    m_httpPort = static_cast<std::uint16_t>(m_server->bind_to_any_port("0.0.0.0"));
    m_model.setHttpPort(m_httpPort);
    m_httpThread = std::thread([this] { m_server->listen_after_bind(); });

    m_discoverySocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, m_config.address.c_str(), &local.sin_addr);
    ::bind(m_discoverySocket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    ::getsockname(m_discoverySocket, reinterpret_cast<sockaddr*>(&local), &length);
    m_discoveryPort = ntohs(local.sin_port);
    m_discoveryThread = std::thread([this] { discoveryLoop(); });
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeOnvifDevice::~FakeOnvifDevice() {
    m_stop.store(true);
    m_server->stop();
    m_httpThread.join();
    m_discoveryThread.join();
    ::close(m_discoverySocket);
}

std::vector<RecordedWrite> FakeOnvifDevice::writes() const {
    return m_model.writes();
}

void FakeOnvifDevice::discoveryLoop() {
    while (!m_stop.load()) {
        pollfd entry{m_discoverySocket, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) continue;
        char buffer[65536];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t received = ::recvfrom(m_discoverySocket, buffer, sizeof buffer, 0,
                                            reinterpret_cast<sockaddr*>(&from), &length);
        if (received <= 0) continue;
        onvif::xml::Document probe;
        if (!probe.parse(std::string_view(buffer, static_cast<std::size_t>(received)))) continue;
        const std::string messageId = probe.root().child("Header").childText("MessageID");
        ++m_probes;
        if (m_config.probeDelay.count() > 0) std::this_thread::sleep_for(m_config.probeDelay);
        const std::string xaddrs = "http://169.254.77.77:1/onvif/device_service http://" +
                                   m_config.address + ":" + std::to_string(m_httpPort) +
                                   "/onvif/device_service";
        const std::string match =
            "<?xml version=\"1.0\"?><s:Envelope "
            "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
            "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Header><a:RelatesTo>" +
            messageId +
            "</a:RelatesTo></s:Header><s:Body><d:ProbeMatches><d:ProbeMatch><a:EndpointReference>"
            "<a:Address>" +
            kEndpoint +
            "</a:Address></a:EndpointReference><d:Types>dn:NetworkVideoTransmitter</d:Types>"
            "<d:Scopes>onvif://www.onvif.org/type/video_encoder "
            "onvif://www.onvif.org/hardware/FK-100 "
            "onvif://www.onvif.org/name/Probe%20Name "
            "onvif://www.onvif.org/location/Hall/East</d:Scopes>"
            "<d:XAddrs>" +
            xaddrs + "</d:XAddrs></d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>";
        ::sendto(m_discoverySocket, match.data(), match.size(), 0,
                 reinterpret_cast<const sockaddr*>(&from), length);
    }
}

}  // namespace searchlib::testing
