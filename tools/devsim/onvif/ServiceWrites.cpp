// The writes a camera takes: scopes, protocols, its interface, gateway and DNS,
// and the reboot that brings the network settings up.

#include <algorithm>

#include "common/Decimal.h"
#include "tools/devsim/onvif/ServiceParts.h"

namespace devsim::onvif::service {

namespace {

bool hasWhiteSpace(std::string_view text) {
    // Only space, tab, CR and LF count as whitespace.
    return text.find_first_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace

// Replaces the configurable scopes as a whole. Nothing changes and nothing is recorded unless
// every scope passes, and duplicate scopes are kept.
std::optional<std::string> setScopes(Call& call) {
    DeviceState& state = call.state;
    const xml::Node& request = call.node;
    nlohmann::ordered_json& record = call.record;
    Fault& fault = call.fault;
    std::vector<std::string> scopes;
    for (const xml::Node& s : request.children("Scopes")) scopes.push_back(s.text());
    if (scopes.empty()) {
        fault = invalidArg("ter:EmptyScope", "No scope given");
        return std::nullopt;
    }
    if (scopes.size() > 16) {
        // More than 16 scopes is refused as a Receiver fault with status 500, unlike the other
        // refusals here.
        fault = {500, "SOAP-ENV:Receiver", "ter:Action", "ter:TooManyScopes", "Too many scopes"};
        return std::nullopt;
    }
    for (const std::string& scope : scopes) {
        // A scope must be non-empty, contain no whitespace and contain "://". Each of these
        // failures reuses the EmptyScope detail.
        if (scope.empty() || hasWhiteSpace(scope) || scope.find("://") == std::string::npos) {
            fault = invalidArg("ter:EmptyScope", "'" + scope + "' is not a scope URI");
            return std::nullopt;
        }
        // Naming a fixed scope is refused even when it would just repeat it.
        if (std::find(state.fixedScopes.begin(), state.fixedScopes.end(), scope) !=
            state.fixedScopes.end()) {
            fault = senderFault("ter:OperationProhibited", "ter:ScopeOverwrite",
                                "'" + scope + "' is a fixed scope");
            return std::nullopt;
        }
    }
    state.configurableScopes = scopes;
    record["scopes"] = scopes;
    return "<tds:SetScopesResponse/>";
}

std::optional<std::string> setNetworkProtocols(Call& call) {
    DeviceState& state = call.state;
    const xml::Node& request = call.node;
    nlohmann::ordered_json& record = call.record;
    Fault& fault = call.fault;
    // Works on a copy of pending and stores it only after every check passes. device.network is
    // not touched, so GetNetworkProtocols keeps showing the live values.
    NetworkSettings next = state.pending;
    const auto protocols = request.children("NetworkProtocols");
    if (protocols.empty()) {
        fault = invalidArg("ter:InvalidArgs", "No protocol given");
        return std::nullopt;
    }
    // Only a camera built with HTTPS can turn it on (and HTTP off).
    const bool httpsCapable = state.device.fault == OnvifFault::HttpsOnly;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const xml::Node& p : protocols) {
        const std::string name = p.childText("Name");
        const auto enabled = ::onvif::xml::parseBoolean(p.childText("Enabled"));
        // Every protocol needs a parsable Enabled, even RTSP, whose Enabled is otherwise ignored.
        if (!enabled) {
            fault = invalidArg("ter:InvalidArgs", "Protocol " + name + " without Enabled");
            return std::nullopt;
        }
        std::vector<int> ports;
        for (const xml::Node& portNode : p.children("Port")) {
            // Ports must be exact decimals from 1 to 65535.
            const auto port = common::exactDecimal(portNode.text());
            if (!port || *port < 1 || *port > 65535) {
                fault = invalidArg("ter:InvalidArgs", "Port '" + portNode.text() + "' of " + name);
                return std::nullopt;
            }
            ports.push_back(*port);
        }
        // In the record, "port" is null when no Port was given, and "ports" is added only when
        // there are several.
        nlohmann::ordered_json entry{
            {"name", name},
            {"enabled", *enabled},
            {"port", ports.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(ports[0])}};
        if (ports.size() > 1) entry["ports"] = ports;
        list.push_back(entry);
        if (name == "HTTP") {
            // HTTP may be turned off only on an HTTPS-capable device.
            if (!*enabled && !httpsCapable) {
                fault = invalidArg("ter:InvalidArgs",
                                   "Turning HTTP off would leave the device unreachable");
                return std::nullopt;
            }
            if (ports.size() > 2) {
                fault = invalidArg("ter:InvalidArgs", "At most two HTTP ports");
                return std::nullopt;
            }
            next.httpEnabled = *enabled;
            // Given ports replace both HTTP ports, and a single port resets the extra one to 0.
            // With no Port, the earlier ports stay.
            if (!ports.empty()) {
                next.httpPort = ports[0];
                next.extraHttpPort = ports.size() > 1 ? ports[1] : 0;
            }
        } else if (name == "RTSP") {
            // Only RTSP's port is taken. Its Enabled value changes nothing.
            if (!ports.empty()) next.rtspPort = ports[0];
        } else if (name == "HTTPS") {
            // Enabling HTTPS without the capability is refused, while disabling it is accepted and
            // changes nothing.
            if (*enabled && !httpsCapable) {
                fault = invalidArg("ter:ServiceNotSupported", "HTTPS is not supported");
                return std::nullopt;
            }
            if (httpsCapable) {
                next.httpsEnabled = *enabled;
                if (!ports.empty()) next.httpsPort = ports[0];
            }
        } else {
            // Names are compared case-sensitively, so "http" lands here.
            fault = invalidArg("ter:ServiceNotSupported", "Unknown protocol '" + name + "'");
            return std::nullopt;
        }
    }
    // These checks run on the whole merged result, so ports from earlier pending changes count
    // too. For example, pending RTSP 554 and a request setting HTTP to 554 gives PortAlreadyInUse.
    if (!next.httpEnabled && !next.httpsEnabled) {
        fault = invalidArg("ter:InvalidArgs",
                           "Turning HTTP and HTTPS off would leave the device unreachable");
        return std::nullopt;
    }
    if (next.httpPort == next.rtspPort) {
        fault = invalidArg("ter:PortAlreadyInUse", "HTTP and RTSP cannot share a port");
        return std::nullopt;
    }
    // The HTTPS port is compared only while HTTPS is enabled.
    if (next.extraHttpPort == next.rtspPort || next.extraHttpPort == next.httpPort ||
        (next.httpsEnabled && (next.httpsPort == next.rtspPort || next.httpsPort == next.httpPort ||
                               next.httpsPort == next.extraHttpPort))) {
        fault = invalidArg("ter:PortAlreadyInUse", "Two protocols cannot share a port");
        return std::nullopt;
    }
    state.pending = next;
    record["protocols"] = list;
    return "<tds:SetNetworkProtocolsResponse/>";
}

std::optional<std::string> setNetworkInterfaces(Call& call) {
    DeviceState& state = call.state;
    const xml::Node& request = call.node;
    const ServiceContext& context = call.context;
    nlohmann::ordered_json& record = call.record;
    Fault& fault = call.fault;
    const std::string token = request.childText("InterfaceToken");
    // eth0 is the only interface token, the same one getNetworkInterfaces reports.
    if (token != "eth0") {
        fault = invalidArg("ter:InvalidNetworkInterface", "No interface '" + token + "'");
        return std::nullopt;
    }
    const xml::Node nic = request.child("NetworkInterface");
    // The record is filled before the later checks, so a refused call can still log the token,
    // address and prefix.
    record["token"] = token;
    // Comparing the optional with false refuses only an explicit false. A missing or unparsable
    // Enabled passes.
    if (::onvif::xml::parseBoolean(nic.childText("Enabled")) == false ||
        ::onvif::xml::parseBoolean(nic.child("IPv4").childText("Enabled")) == false) {
        fault = invalidArg("ter:InvalidNetworkInterface",
                           "Turning the only interface off would leave the device unreachable");
        return std::nullopt;
    }
    NetworkSettings next = state.pending;
    const xml::Node ipv4 = nic.child("IPv4");
    // A missing DHCP element keeps the pending dhcp flag, and non-empty text must parse as a
    // boolean.
    if (const std::string dhcpText = ipv4.childText("DHCP"); !dhcpText.empty()) {
        const auto dhcp = ::onvif::xml::parseBoolean(dhcpText);
        if (!dhcp) {
            fault = invalidArg("ter:InvalidArgs", "DHCP '" + dhcpText + "'");
            return std::nullopt;
        }
        next.dhcp = *dhcp;
        record["dhcp"] = *dhcp;
    }
    if (const xml::Node manual = ipv4.child("Manual"); manual) {
        const std::string addressText = manual.childText("Address");
        const auto address = common::parseDotted(addressText);
        const auto prefix = common::exactDecimal(manual.childText("PrefixLength"));
        record["address"] = addressText;
        record["prefix_length"] =
            prefix ? nlohmann::ordered_json(*prefix) : nlohmann::ordered_json();
        if (!address || !prefix || *prefix < 8 || *prefix > 30 || !unicastHost(*address) ||
            !hostPartValid(*address, *prefix)) {
            fault = invalidArg("ter:InvalidIPv4Address", "'" + addressText + "/" +
                                                             manual.childText("PrefixLength") +
                                                             "' is not a host address");
            return std::nullopt;
        }
        // The in-use check is skipped when the address equals the live address, or when the
        // context gives no addressTaken callback.
        if (*address != state.device.network.ip && context.addressTaken &&
            context.addressTaken(*address)) {
            fault = invalidArg("ter:InvalidIPv4Address",
                               "'" + addressText + "' is in use by another device");
            return std::nullopt;
        }
        if (next.gateway != common::Ipv4{0, 0, 0, 0} &&
            !sameSubnet(*address, next.gateway, *prefix)) {
            // The gateway would be off-link: the device could no longer answer
            // anyone outside its own subnet.
            fault = invalidArg("ter:InvalidIPv4Address", "'" + addressText +
                                                             "' is not in the subnet of gateway " +
                                                             common::formatDotted(next.gateway));
            return std::nullopt;
        }
        next.ip = *address;
        next.prefixLength = *prefix;
    }
    const bool atOnce = state.device.appliesInterfaceAtOnce;
    // Only ip, prefixLength and dhcp are copied. Other pending changes, such as protocols, stay
    // pending even on a device that applies the interface at once, and RebootNeeded is the inverse
    // of that flag.
    std::vector<NetworkSettings*> changed{&state.pending};
    if (atOnce) changed.push_back(&state.device.network);
    for (NetworkSettings* n : changed) {
        n->ip = next.ip;
        n->prefixLength = next.prefixLength;
        n->dhcp = next.dhcp;
    }
    return std::string("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>") + boolText(!atOnce) +
           "</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>";
}

std::optional<std::string> setNetworkDefaultGateway(Call& call) {
    DeviceState& state = call.state;
    const xml::Node& request = call.node;
    nlohmann::ordered_json& record = call.record;
    Fault& fault = call.fault;
    // With no IPv4Address the gateway is cleared to 0.0.0.0. Every address given is recorded, but
    // only the first is used.
    common::Ipv4 gateway{0, 0, 0, 0};
    const auto addresses = request.children("IPv4Address");
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const xml::Node& a : addresses) list.push_back(a.text());
    record["ipv4"] = list;
    if (!addresses.empty()) {
        const std::string text = addresses.front().text();
        const auto address = common::parseDotted(text);
        if (!address || !unicastHost(*address)) {
            fault =
                invalidArg("ter:InvalidGatewayAddress", "'" + text + "' is not a gateway address");
            return std::nullopt;
        }
        if (!sameSubnet(*address, state.pending.ip, state.pending.prefixLength) ||
            (*address == state.pending.ip && !state.device.gatewayMayBeOwnAddress)) {
            fault =
                invalidArg("ter:InvalidGatewayAddress", "'" + text + "' is not reachable from " +
                                                            common::formatDotted(state.pending.ip));
            return std::nullopt;
        }
        gateway = *address;
    }
    // Unlike the interface settings, the gateway goes to both the pending and the live settings at
    // once.
    state.pending.gateway = gateway;
    state.device.network.gateway = gateway;
    return "<tds:SetNetworkDefaultGatewayResponse/>";
}

std::optional<std::string> setDns(Call& call) {
    DeviceState& state = call.state;
    const xml::Node& request = call.node;
    nlohmann::ordered_json& record = call.record;
    Fault& fault = call.fault;
    // FromDHCP must be present and a boolean. Its value goes to the record.
    const auto fromDhcp = ::onvif::xml::parseBoolean(request.childText("FromDHCP"));
    if (!fromDhcp) {
        fault = invalidArg("ter:InvalidArgs", "FromDHCP missing or not a boolean");
        return std::nullopt;
    }
    std::vector<common::Ipv4> servers;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const xml::Node& manual : request.children("DNSManual")) {
        const std::string type = manual.childText("Type");
        const std::string text = manual.childText("IPv4Address");
        list.push_back(text);
        // Type must be exactly "IPv4". Anything else, including lowercase, gets the
        // InvalidIPv6Address detail.
        if (type != "IPv4") {
            fault = invalidArg("ter:InvalidIPv6Address", "Only IPv4 DNS servers are supported");
            return std::nullopt;
        }
        const auto address = common::parseDotted(text);
        if (!address || !unicastHost(*address)) {
            fault =
                invalidArg("ter:InvalidIPv4Address", "'" + text + "' is not a DNS server address");
            return std::nullopt;
        }
        servers.push_back(*address);
    }
    // The record is written only once every address has parsed.
    record["from_dhcp"] = *fromDhcp;
    record["dns"] = list;
    // The count is checked after parsing, so a bad third address is reported as a bad address
    // first.
    if (servers.size() > 2) {
        fault = invalidArg("ter:TooManyDNS", "At most two DNS servers");
        return std::nullopt;
    }
    servers.resize(2, common::Ipv4{0, 0, 0, 0});
    // DNS servers take effect in the pending and the live settings at once.
    for (NetworkSettings* n : {&state.pending, &state.device.network}) {
        n->dns1 = servers[0];
        n->dns2 = servers[1];
    }
    return "<tds:SetDNSResponse/>";
}

std::optional<std::string> systemReboot(Call& call) {
    // The RebootRefused device fault refuses with a Receiver fault and leaves the reboot flag
    // unset.
    if (call.state.device.fault == OnvifFault::RebootRefused) {
        call.fault = {500, "SOAP-ENV:Receiver", "ter:Action", "", "The device is busy"};
        return std::nullopt;
    }
    // Only sets the flag for the caller. The message states context.rebootSeconds.
    call.reboot = true;
    return "<tds:SystemRebootResponse><tds:Message>Rebooting in " +
           std::to_string(call.context.rebootSeconds) +
           " seconds</tds:Message></tds:SystemRebootResponse>";
}

}  // namespace devsim::onvif::service
