#include "searchlib/SetupPlan.h"

#include <algorithm>
#include <cstdint>

namespace searchlib {

namespace {

std::uint32_t toHost(const common::Ipv4& address) {
    return (std::uint32_t{address[0]} << 24) | (std::uint32_t{address[1]} << 16) |
           (std::uint32_t{address[2]} << 8) | std::uint32_t{address[3]};
}

bool hasPort(const std::optional<std::vector<ProtocolSetting>>& protocols, std::string_view name,
             int port) {
    if (!protocols) return false;
    for (const ProtocolSetting& protocol : *protocols) {
        if (protocol.name == name) {
            return protocol.enabled && protocol.ports.size() == 1 && protocol.ports[0] == port;
        }
    }
    return false;
}

// The interface that carries the address the device answers on, else the first enabled one.
const NetworkInterface* activeInterface(const std::vector<NetworkInterface>& interfaces,
                                        const common::Ipv4& address) {
    for (const NetworkInterface& item : interfaces) {
        for (const auto& [ip, prefix] : item.addresses) {
            if (ip == address) return &item;
        }
    }
    for (const NetworkInterface& item : interfaces) {
        if (item.enabled) return &item;
    }
    return interfaces.empty() ? nullptr : &interfaces.front();
}

}  // namespace

std::optional<int> prefixLength(const common::Ipv4& mask) {
    const std::uint32_t value = toHost(mask);
    const std::uint32_t inverted = ~value;
    // Contiguous ones from the top: the inverted mask is 2^k - 1.
    if ((inverted & (inverted + 1)) != 0) return std::nullopt;
    int ones = 0;
    for (std::uint32_t bit = 0x80000000u; bit != 0 && (value & bit); bit >>= 1) ++ones;
    return ones;
}

std::string refusalReason(const DesiredSettings& settings) {
    const std::uint32_t address = toHost(settings.address);
    if (address == 0) return "the address 0.0.0.0";
    if (address == 0xffffffffu) return "the broadcast address";
    if ((address >> 28) == 0xe) return "a multicast address";
    const auto prefix = prefixLength(settings.mask);
    if (!prefix) return "a subnet mask that is not contiguous";
    // A mask of 0.0.0.0 puts the whole Internet on the device's link: nothing
    // beyond it would be reached through the gateway any more.
    if (*prefix == 0) return "a subnet mask of 0.0.0.0";
    if (*prefix < 31) {
        const std::uint32_t host = address & ~toHost(settings.mask);
        if (host == ~toHost(settings.mask)) return "the subnet's broadcast address";
    }
    if (settings.address == settings.gateway) return "an address equal to the gateway";
    const auto validPort = [](int port) { return port >= 0 && port <= 65535; };
    if (!validPort(settings.httpPort) || !validPort(settings.rtspPort))
        return "a port out of range";
    return {};
}

SetupPlan planSetup(const DesiredSettings& desired, const CurrentSettings& current) {
    SetupPlan plan;

    // Scopes: only Configurable ones can be written; the list replaces them all.
    std::vector<Scope> configurable;
    for (const Scope& scope : current.scopes) {
        if (scope.configurable) configurable.push_back(scope);
    }
    const ScopeFields now = readScopes(configurable);
    if (now.name != desired.name || now.location != desired.location) {
        std::vector<std::string> scopes;
        for (const Scope& scope : configurable) {
            if (!isNameOrLocationScope(scope.uri)) scopes.push_back(scope.uri);
        }
        if (!desired.name.empty()) scopes.push_back(nameScope(desired.name));
        if (!desired.location.empty()) scopes.push_back(locationScope(desired.location));
        plan.scopes = std::move(scopes);
    }

    // A port of 0 is one the search could not read: that protocol stays as it is.
    // Both others go together, so a device that replaces its whole list keeps both.
    std::vector<ProtocolSetting> protocols;
    bool protocolsChanged = false;
    for (const auto& [name, port] :
         {std::pair{"HTTP", desired.httpPort}, std::pair{"RTSP", desired.rtspPort}}) {
        if (port == 0) continue;
        protocols.push_back(ProtocolSetting{name, true, {port}});
        protocolsChanged = protocolsChanged || !hasPort(current.protocols, name, port);
    }
    if (protocolsChanged) plan.protocols = std::move(protocols);

    // 0.0.0.0 is the dialog's blank field: no server there.
    std::vector<common::Ipv4> servers;
    for (const common::Ipv4& server : {desired.dns1, desired.dns2}) {
        if (server != common::Ipv4{}) servers.push_back(server);
    }
    if (!current.dns || current.dns->fromDhcp || current.dns->servers != servers) {
        plan.dnsServers = std::move(servers);
    }

    // A blank gateway leaves the device's own alone rather than sending 0.0.0.0 as a route.
    if (desired.gateway != common::Ipv4{} &&
        (!current.gateways || *current.gateways != std::vector<common::Ipv4>{desired.gateway})) {
        plan.gateway = desired.gateway;
    }

    const int prefix = prefixLength(desired.mask).value_or(0);
    const NetworkInterface* active =
        current.interfaces ? activeInterface(*current.interfaces, current.address) : nullptr;
    const bool sameAddress =
        active && !active->dhcp &&
        std::find(active->addresses.begin(), active->addresses.end(),
                  std::pair{desired.address, prefix}) != active->addresses.end();
    if (!sameAddress) {
        plan.networkInterface =
            InterfaceChange{active ? active->token : std::string{}, desired.address, prefix};
    }
    return plan;
}

}  // namespace searchlib
