#pragma once
// Properties the search library's parsers keep on any input, shared by the
// fuzz target and by the unit test that replays its corpus and regressions:
//
// - nothing crashes, whatever the bytes (each parser runs on every input);
// - a discovery match always has at least one usable or named XAddr (a named
//   one has no address of its own), each usable one of which
//   prints back (withHost) to a URL that parses to the same address, port
//   and path, and its decoded scope texts hold no control characters;
// - parsed prefix lengths and ports are in range, and fault subcodes are bounded.
//
// Returns a description of the first broken property, or an empty string.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "searchlib/DeviceSoap.h"
#include "searchlib/Discovery.h"

namespace fuzz_checks {

inline bool hasControl(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

inline std::string checkSearchlibInput(std::span<const std::uint8_t> data) {
    using namespace searchlib;
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());

    for (const DiscoveryMatch& match : parseDiscoveryMessage(bytes)) {
        // A Bye names only the endpoint that leaves; every other match must be reachable.
        if (match.kind == DiscoveryKind::Bye) {
            if (match.endpoint.empty()) return "a Bye without an endpoint";
        } else if (match.xaddrs.empty() && match.namedXAddrs.empty()) {
            return "a match without a usable XAddr";
        }
        for (const ServiceUrl& url : match.namedXAddrs) {
            if (url.host != common::Ipv4{} || url.port == 0) return "a named XAddr with an address";
        }
        for (const ServiceUrl& url : match.xaddrs) {
            if (url.port == 0) return "an XAddr with port 0";
            const auto again = parseServiceUrl(url.withHost(url.host));
            if (!again || again->host != url.host || again->port != url.port ||
                again->path != url.path) {
                return "an XAddr that does not print back to itself: " + url.text;
            }
        }
        if (hasControl(match.fields.name) || hasControl(match.fields.location) ||
            hasControl(match.fields.hardware)) {
            return "a control character in a decoded scope";
        }
    }

    (void)parseSystemDateAndTime(bytes);
    (void)parseDeviceInformation(bytes);
    if (const auto interfaces = parseNetworkInterfaces(bytes)) {
        for (const DeviceNetworkInterface& item : *interfaces) {
            for (const auto& [address, prefix] : item.addresses) {
                if (prefix < 0 || prefix > 32) return "a prefix length out of range";
            }
        }
    }
    (void)parseDefaultGateway(bytes);
    (void)parseDns(bytes);
    if (const auto protocols = parseNetworkProtocols(bytes)) {
        for (const ProtocolSetting& protocol : *protocols) {
            for (const int port : protocol.ports) {
                if (port < 1 || port > 65535) return "a protocol port out of range";
            }
        }
    }
    (void)parseScopes(bytes);
    (void)parseSetNetworkInterfaces(bytes);
    if (const auto fault = parseFault(bytes)) {
        if (fault->subcodes.size() > 8) return "fault subcodes without a bound";
    }
    for (const long status : {200L, 400L, 401L, 500L}) {
        (void)classify(HttpExchange{true, status, std::string(bytes)}, "GetScopes");
    }
    return {};
}

}  // namespace fuzz_checks
