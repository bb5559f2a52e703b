#pragma once
// Namespace URIs and fixed URIs of the ONVIF protocols, written once so that
// the device side and the client side cannot drift apart on a spelling.

#include <string_view>

namespace onvif::ns {

// SOAP 1.2 envelope and the schema-instance namespaces.
inline constexpr std::string_view kSoapEnvelope = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr std::string_view kXsi = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kXsd = "http://www.w3.org/2001/XMLSchema";

// WS-Addressing: the 2004/08 draft that WS-Discovery (2005/04) is written
// against, and the final 2005/08 recommendation used by device-service headers.
inline constexpr std::string_view kWsa = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
inline constexpr std::string_view kWsa5 = "http://www.w3.org/2005/08/addressing";

// WS-Discovery (2005/04).
inline constexpr std::string_view kWsd = "http://schemas.xmlsoap.org/ws/2005/04/discovery";

// ONVIF services and schema.
inline constexpr std::string_view kTds = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr std::string_view kTt = "http://www.onvif.org/ver10/schema";
inline constexpr std::string_view kTer = "http://www.onvif.org/ver10/error";
inline constexpr std::string_view kDn = "http://www.onvif.org/ver10/network/wsdl";
inline constexpr std::string_view kTrt = "http://www.onvif.org/ver10/media/wsdl";
inline constexpr std::string_view kTev = "http://www.onvif.org/ver10/events/wsdl";
inline constexpr std::string_view kTmd = "http://www.onvif.org/ver10/deviceIO/wsdl";

// WS-Security.
inline constexpr std::string_view kWsse =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr std::string_view kWsu =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";

}  // namespace onvif::ns

namespace onvif::uri {

// WS-Discovery actions and addresses.
inline constexpr std::string_view kProbeAction =
    "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";
inline constexpr std::string_view kProbeMatchesAction =
    "http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches";
inline constexpr std::string_view kHelloAction =
    "http://schemas.xmlsoap.org/ws/2005/04/discovery/Hello";
inline constexpr std::string_view kByeAction =
    "http://schemas.xmlsoap.org/ws/2005/04/discovery/Bye";
/// The To of multicast discovery messages.
inline constexpr std::string_view kDiscoveryTo = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
/// The To of a reply sent straight back to the sender.
inline constexpr std::string_view kAnonymous =
    "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
/// The default scope matching rule.
inline constexpr std::string_view kScopeMatchRfc3986 =
    "http://schemas.xmlsoap.org/ws/2005/04/discovery/rfc3986";
inline constexpr std::string_view kDiscoveryAddress = "239.255.255.250";
inline constexpr unsigned short kDiscoveryPort = 3702;

// WS-Security UsernameToken.
inline constexpr std::string_view kPasswordDigest =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
inline constexpr std::string_view kPasswordText =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-username-token-profile-1.0#PasswordText";
inline constexpr std::string_view kBase64Binary =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-soap-message-security-1.0#Base64Binary";

/// The device service's path on a device's HTTP port.
inline constexpr std::string_view kDeviceServicePath = "/onvif/device_service";

/// The content type of SOAP 1.2 over HTTP.
inline constexpr std::string_view kSoapContentType = "application/soap+xml; charset=utf-8";

}  // namespace onvif::uri
