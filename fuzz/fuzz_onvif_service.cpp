// libFuzzer target: one HTTP request to a simulated ONVIF camera. The first
// byte picks where the rest goes: the SOAP body (with a valid envelope
// around it or as it is) or the Authorization header. Whatever comes in, a
// well-behaved camera answers with well-formed XML and never crashes.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "onvif/DateTime.h"
#include "onvif/Xml.h"
#include "tools/devsim/onvif/DeviceService.h"

namespace {

devsim::onvif::OnvifDevice device() {
    devsim::onvif::OnvifDevice d;
    d.endpoint = "urn:uuid:1";
    d.model = "NV-1";
    d.name = "Café";
    d.location = "Gate";
    d.network = {{10, 0, 0, 5}, 24, false, {10, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 0, 0}, 80, 554};
    d.accounts = {{"admin", "admin", devsim::onvif::UserLevel::Administrator}};
    d.anonymousReads = true;  // lets fuzzed bodies reach the operations
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    devsim::onvif::DeviceState state(device());
    devsim::onvif::ServiceContext context;
    context.localAddress = {10, 0, 0, 5};
    context.deviceNow = *onvif::parseDateTime("2020-01-01T00:00:00Z");
    devsim::onvif::HttpRequest request;
    switch (data[0] % 4) {
        case 0:
            request.body = rest;
            break;
        case 1:
            request.body =
                "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
                "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Body>" +
                rest + "</s:Body></s:Envelope>";
            break;
        case 2:
            request.authorization = rest;
            request.body =
                "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
                "<SetDNS xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body></s:Envelope>";
            break;
        default:
            request.target = rest;
            request.body =
                "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
                "<GetDNS xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body></s:Envelope>";
            break;
    }
    const auto outcome = devsim::onvif::handleRequest(state, request, context);
    if (outcome.response.status != 405) {
        onvif::xml::Document answer;
        if (!answer.parse(outcome.response.body)) {
            std::fprintf(stderr, "answer is not well-formed XML: %s\n", answer.error().c_str());
            std::abort();
        }
    }
    return 0;
}
