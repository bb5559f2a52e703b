// SOAP envelopes and faults, and the reading of request values.

#include <charconv>
#include <sstream>

#include "onvif/Namespaces.h"
#include "tools/devsim/onvif/ServiceParts.h"

namespace devsim::onvif::service {

namespace {

// The opening binds the SOAP 1.2 envelope namespace and the tt, tds, trt and ter prefixes. Any
// other prefix a body uses has to be declared in the body itself.
constexpr std::string_view kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
    "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
    "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
    "xmlns:ter=\"http://www.onvif.org/ver10/error\">"
    "<SOAP-ENV:Body>";
constexpr std::string_view kEnvelopeClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";

}  // namespace

std::string envelope(std::string_view body) {
    return std::string(kEnvelopeOpen) + std::string(body) + std::string(kEnvelopeClose);
}

// Builds a SOAP 1.2 fault in which fault.detail is nested as a second-level Subcode inside
// fault.subcode. The HTTP status is taken from fault.status.
ServiceResponse faultResponse(const Fault& fault) {
    std::ostringstream body;
    body << "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>" << fault.code << "</SOAP-ENV:Value>";
    if (!fault.subcode.empty()) {
        body << "<SOAP-ENV:Subcode><SOAP-ENV:Value>" << fault.subcode << "</SOAP-ENV:Value>";
        // The detail is written only inside a subcode, so a detail given with an empty subcode is
        // dropped.
        if (!fault.detail.empty())
            body << "<SOAP-ENV:Subcode><SOAP-ENV:Value>" << fault.detail
                 << "</SOAP-ENV:Value></SOAP-ENV:Subcode>";
        body << "</SOAP-ENV:Subcode>";
    }
    // Only the reason is escaped, because it can carry request text such as an unknown category
    // name or scope.
    body << "</SOAP-ENV:Code><SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">"
         << xml::escape(fault.reason) << "</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault>";
    ServiceResponse response;
    response.status = fault.status;
    response.body = envelope(body.str());
    return response;
}

Fault senderFault(std::string subcode, std::string detail, std::string reason) {
    // Sender faults use status 400. Receiver faults built inline elsewhere keep the struct's
    // default of 500.
    return {400, "SOAP-ENV:Sender", std::move(subcode), std::move(detail), std::move(reason)};
}

Fault invalidArg(std::string detail, std::string reason) {
    return senderFault("ter:InvalidArgVal", std::move(detail), std::move(reason));
}

std::string tag(std::string_view name, std::string_view value) {
    // Only the value is escaped. The element name is written as given.
    return "<" + std::string(name) + ">" + xml::escape(value) + "</" + std::string(name) + ">";
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// --- Parsing request values ------------------------------------------------

std::uint32_t toNumber(const common::Ipv4& a) {
    return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) |
           a[3];
}

bool unicastHost(const common::Ipv4& a) {
    // Rejects 0.x, 127.x, everything from 224 up (multicast and class E alike) and 169.254.x.
    return a[0] != 0 && a[0] != 127 && a[0] < 224 && !(a[0] == 169 && a[1] == 254);
}

bool sameSubnet(const common::Ipv4& a, const common::Ipv4& b, int prefix) {
    const std::uint32_t mask = toNumber(prefixToMask(prefix));
    return (toNumber(a) & mask) == (toNumber(b) & mask);
}

bool hostPartValid(const common::Ipv4& a, int prefix) {
    // /31 and /32 have no separate network or broadcast address, so any host part is accepted.
    if (prefix >= 31) return true;
    const std::uint32_t hostMask = ~toNumber(prefixToMask(prefix));
    const std::uint32_t host = toNumber(a) & hostMask;
    // With /24 the host mask is 0xFF, so x.x.x.0 (host 0) and x.x.x.255 (host 0xFF) are refused.
    return host != 0 && host != hostMask;
}

std::string serviceUrl(const ServiceContext& context, std::string_view path) {
    std::string url = deviceServiceUrl(context.localAddress, context.localPort, context.https);
    // Cuts kDeviceServicePath's length off the end of the device URL and appends path. This needs
    // deviceServiceUrl to end with exactly that path.
    return url.substr(0, url.size() - ::onvif::uri::kDeviceServicePath.size()) + std::string(path);
}

}  // namespace devsim::onvif::service
