#pragma once
// What the ONVIF fuzz targets check for one input, shared with the unit test
// that replays their corpus. Each returns an empty text when the input was
// handled soundly, or what went wrong.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/DateTime.h"
#include "onvif/Xml.h"
#include "tools/devsim/onvif/DeviceService.h"
#include "tools/devsim/onvif/Discovery.h"

namespace fuzz_checks {

/// One datagram on the discovery port: read, matched, answered.
inline std::string checkOnvifProbe(std::span<const std::uint8_t> data) {
    const std::string_view datagram(reinterpret_cast<const char*>(data.data()), data.size());
    const auto probe = devsim::onvif::parseProbe(datagram);
    if (!probe) return {};
    if (probe->messageId.empty()) return "a probe without MessageID was taken";
    static const std::vector<std::string> scopes{
        "onvif://www.onvif.org/type/Network_Video_Transmitter",
        "onvif://www.onvif.org/name/Caf%C3%A9", "onvif://www.onvif.org/location/"};
    devsim::onvif::probeMatches(*probe, scopes);
    const std::string answer = devsim::onvif::buildProbeMatches(
        {"urn:uuid:1", scopes, {"http://10.0.0.1/"}, 1}, probe->messageId, "urn:uuid:2", {1, 1});
    onvif::xml::Document doc;
    if (!doc.parse(answer)) return "the answer to a probe is not well-formed XML";
    if (doc.root().find("RelatesTo").text() != probe->messageId)
        return "RelatesTo does not carry the probe's MessageID";
    return {};
}

/// One HTTP request to a camera. The first byte picks where the rest goes:
/// the body as it is, the body inside a valid envelope, the Authorization
/// header, or the request target. A well-behaved camera answers with
/// well-formed XML whatever comes in.
inline std::string checkOnvifService(std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    const std::string rest(reinterpret_cast<const char*>(data.data() + 1), data.size() - 1);
    devsim::onvif::OnvifDevice device;
    device.endpoint = "urn:uuid:1";
    device.model = "NV-1";
    device.name = "Café";
    device.location = "Gate";
    device.network = {{10, 0, 0, 5}, 24,           false, {10, 0, 0, 1},
                      {10, 0, 0, 1}, {0, 0, 0, 0}, 80,    554};
    device.accounts = {{"admin", "admin", devsim::onvif::UserLevel::Administrator}};
    device.anonymousReads = true;  // lets fuzzed bodies reach the read operations
    devsim::onvif::DeviceState state(device);
    devsim::onvif::ServiceContext context;
    context.localAddress = {10, 0, 0, 5};
    context.deviceNow = *onvif::parseDateTime("2020-01-01T00:00:00Z");
    devsim::onvif::ServiceRequest request;
    constexpr std::string_view kOpen =
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
        "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Body>";
    constexpr std::string_view kClose = "</s:Body></s:Envelope>";
    switch (data[0] % 4) {
        case 0:
            request.body = rest;
            break;
        case 1:
            request.body = std::string(kOpen) + rest + std::string(kClose);
            break;
        case 2:
            request.authorization = rest;
            request.body = std::string(kOpen) + "<tds:SetDNS/>" + std::string(kClose);
            break;
        default:
            request.target = rest;
            request.body = std::string(kOpen) + "<tds:GetDNS/>" + std::string(kClose);
            break;
    }
    const auto outcome = devsim::onvif::handleRequest(state, request, context);
    if (outcome.silent) return "a well-behaved camera stayed silent";
    if (outcome.response.status == 405) return {};
    onvif::xml::Document answer;
    if (!answer.parse(outcome.response.body))
        return "the answer is not well-formed XML: " + answer.error();
    if (outcome.response.status != 200 && !answer.root().child("Body").child("Fault"))
        return "status " + std::to_string(outcome.response.status) + " without a SOAP fault";
    return {};
}

}  // namespace fuzz_checks
