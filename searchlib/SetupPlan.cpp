/*
 * Turns a user's edit of a search record into a plan of device writes, or into a refusal.
 * changedFields compares the record the search returned with the one asked for and keeps only the
 * fields that differ. refusalBeforeSending checks those fields against the asked record alone,
 * before any network call. planSetup checks them again against the live settings read from the
 * device, then builds scope, protocol, DNS, gateway and interface writes that keep everything the
 * user left alone. Any refusal yields a plan that holds only its reason.
 */
#include "searchlib/SetupPlan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "DeviceRecordCodec.h"
#include "common/Ipv4Math.h"
#include "onvif/ScopeText.h"

namespace searchlib {

namespace {

template <std::size_t N>
bool differs(const std::array<std::uint8_t, N>& a, const std::array<std::uint8_t, N>& b) {
    return a != b;
}

// Copies the text kovra::fieldText finds in a fixed-width record field into an owned string, so
// the result does not depend on the record's storage.
std::string textOf(std::span<const std::uint8_t> field) {
    return std::string(kovra::fieldText(field));
}

// The interface that carries the address the device answers on, else the first enabled one.
const DeviceNetworkInterface* activeInterface(const std::vector<DeviceNetworkInterface>& interfaces,
                                              const common::Ipv4& address) {
    // First pass: an interface that carries the answering address is chosen, even when it is
    // disabled.
    for (const DeviceNetworkInterface& item : interfaces) {
        for (const auto& [ip, prefix] : item.addresses) {
            if (ip == address) return &item;
        }
    }
    // Second pass, used only when no interface carries the address: the first enabled one is
    // chosen.
    for (const DeviceNetworkInterface& item : interfaces) {
        if (item.enabled) return &item;
    }
    // If none is enabled, the first interface is used. An empty list gives null, which planSetup
    // refuses for an address or mask change.
    return interfaces.empty() ? nullptr : &interfaces.front();
}

// Returns the prefix of the answering address on this interface. If the interface does not carry
// that address, it returns the prefix of the interface's first address. It returns 0 when the
// interface has no addresses.
int prefixOn(const DeviceNetworkInterface& item, const common::Ipv4& address) {
    for (const auto& [ip, prefix] : item.addresses) {
        if (ip == address) return prefix;
    }
    return item.addresses.empty() ? 0 : item.addresses.front().second;
}

// Returns a phrase that completes a refusal reason, or an empty string when the address and mask
// pass; callers treat an empty string as acceptance. The address class is tested first, and the
// mask must be contiguous before its prefix is compared.
std::string addressRefusal(const common::Ipv4& address, const common::Ipv4& mask) {
    if (common::isLoopback(address)) return "a loopback address";
    if (common::isThisNetwork(address)) return "an address in 0.0.0.0/8";
    if (common::isMulticast(address)) return "a multicast address";
    if (common::isReservedClassE(address)) return "an address in 240.0.0.0/4";
    // An empty optional here means the mask's one bits are not contiguous, e.g. 255.0.255.0.
    const auto prefix = common::prefixLength(mask);
    if (!prefix) return "a subnet mask that is not contiguous";
    if (*prefix == 0) return "a subnet mask of 0.0.0.0";
    // /31 and /32 are refused before the network and broadcast comparisons below are reached.
    if (*prefix >= 31) return "a /31 or /32 subnet mask";
    if (address == common::subnetNetwork(address, mask)) return "the subnet's network address";
    if (address == common::subnetBroadcast(address, mask)) return "the subnet's broadcast address";
    return {};
}

// A linear search by exact, case-sensitive name. The first match wins, and null means the device
// lists no protocol of that name.
const ProtocolSetting* findProtocol(const std::vector<ProtocolSetting>& protocols,
                                    std::string_view name) {
    for (const ProtocolSetting& protocol : protocols) {
        if (protocol.name == name) return &protocol;
    }
    return nullptr;
}

// Where the record's kind of scope sits among the Configurable ones: the first.
std::optional<std::size_t> shownScope(const std::vector<std::string>& uris, std::string_view kind) {
    const std::string prefix = std::string(::onvif::scope::kPrefix) + std::string(kind) + "/";
    // Matches the prefix case-insensitively, comparing tolower of each char as unsigned char. The
    // size test comes first so std::equal stays inside the URI. Only the first match is returned,
    // so later scopes of the same kind are left as they are.
    for (std::size_t i = 0; i < uris.size(); ++i) {
        if (uris[i].size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), uris[i].begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

// The values come from the asked record, not from the changes, so unchanged fields still take
// part; the mask, gateway and RTSP port are the record's own.
std::string refusalBeforeSending(const RecordChanges& changes, const DeviceRecord& asked) {
    const kovra::RecordFields fields = kovra::fromC(asked);
    const bool addressing = changes.address || changes.mask;
    const common::Ipv4 address = fields.ip;
    const common::Ipv4 mask = fields.subnetMask;
    const bool maskKnown = mask != common::Ipv4{} || changes.mask;
    // The address class is checked even when the mask is unknown, so a changed loopback address is
    // refused whatever the mask. With a known mask, addressRefusal repeats these tests before its
    // mask tests.
    if (changes.address) {
        if (common::isLoopback(address)) return "a loopback address";
        if (common::isThisNetwork(address)) return "an address in 0.0.0.0/8";
        if (common::isMulticast(address)) return "a multicast address";
        if (common::isReservedClassE(address)) return "an address in 240.0.0.0/4";
    }
    if (addressing && maskKnown) {
        if (std::string why = addressRefusal(address, mask); !why.empty()) return why;
    }
    const common::Ipv4 gateway = fields.gateway;
    if ((changes.gateway || addressing) && gateway != common::Ipv4{} && maskKnown &&
        common::prefixLength(mask)) {
        if (!common::sameSubnet(gateway, address, mask)) return "a gateway outside the subnet";
        if (gateway == common::subnetBroadcast(address, mask))
            return "a gateway on the subnet's broadcast address";
        if (gateway == address) return "a gateway equal to the device's address";
    }
    // Only a port the user changed is range-checked; an absent optional passes.
    const auto outOfRange = [](const std::optional<int>& port) {
        return port && (*port < 1 || *port > 65535);
    };
    if (outOfRange(changes.httpPort) || outOfRange(changes.rtspPort))
        return "a port outside 1..65535";
    // The changed HTTP port is compared with the record's RTSP port, whether or not that port
    // changed. For example, HTTP set to 554 while the record shows RTSP 554 is refused.
    if (changes.httpPort && *changes.httpPort == fields.rtspPort)
        return "an HTTP port another protocol uses";
    return {};
}

// Decodes both records with kovra::fromC. For each field whose value differs, it stores the asked
// record's value; fields left as they were stay absent, whatever they hold.
RecordChanges changedFields(const DeviceRecord& returned, const DeviceRecord& asked) {
    const kovra::RecordFields before = kovra::fromC(returned);
    const kovra::RecordFields after = kovra::fromC(asked);
    RecordChanges out;
    // Whole fields, terminator and padding included: any byte the user's
    // edit touched counts, and nothing else does.
    if (differs(before.deviceName, after.deviceName)) out.name = textOf(after.deviceName);
    if (differs(before.deviceLocation, after.deviceLocation))
        out.location = textOf(after.deviceLocation);
    // Addresses compare as decoded values.
    if (before.ip != after.ip) out.address = after.ip;
    if (before.subnetMask != after.subnetMask) out.mask = after.subnetMask;
    if (before.gateway != after.gateway) out.gateway = after.gateway;
    if (before.dns1 != after.dns1) out.dns1 = after.dns1;
    if (before.dns2 != after.dns2) out.dns2 = after.dns2;
    // Ports compare on the raw bytes of the C record, while the value stored is the decoded one
    // from the asked record.
    if (std::memcmp(&returned.httpPort, &asked.httpPort, sizeof asked.httpPort) != 0)
        out.httpPort = after.httpPort;
    if (std::memcmp(&returned.rtspPort, &asked.rtspPort, sizeof asked.rtspPort) != 0)
        out.rtspPort = after.rtspPort;
    return out;
}

std::vector<std::string> replaceScopes(const std::vector<Scope>& scopes,
                                       const std::optional<std::string>& name,
                                       const std::optional<std::string>& location) {
    std::vector<std::string> uris;
    // Only Configurable scopes are kept, because the result is the list of URIs to write back.
    for (const Scope& scope : scopes) {
        if (scope.configurable) uris.push_back(scope.uri);
    }
    // Handles one kind of scope. An absent value leaves the list alone. An empty value erases the
    // first scope of that kind, if there is one. Any other value overwrites that scope in place,
    // or is appended when none exists. Example: [a, …/name/Old, b] with name "Hall" becomes [a,
    // nameScope("Hall"), b].
    const auto replace = [&](std::string_view kind, const std::optional<std::string>& value,
                             std::string uri) {
        if (!value) return;
        const auto at = shownScope(uris, kind);
        if (value->empty()) {
            if (at) uris.erase(uris.begin() + static_cast<std::ptrdiff_t>(*at));
        } else if (at) {
            uris[*at] = std::move(uri);
        } else {
            uris.push_back(std::move(uri));
        }
    };
    // The name is handled before the location, and each lookup runs on the list as the previous
    // call left it. A URI is built only when its value is present.
    replace("name", name, name ? nameScope(*name) : std::string());
    replace("location", location, location ? locationScope(*location) : std::string());
    return uris;
}

SetupPlan planSetup(const RecordChanges& changes, const CurrentSettings& current) {
    // The sections run in a fixed order: scopes, interface, gateway, DNS, ports. The first refusal
    // discards everything planned so far, because refuse returns a fresh plan.
    SetupPlan plan;
    const auto refuse = [&](std::string why) {
        SetupPlan refused;
        refused.refusal = std::move(why);
        return refused;
    };

    if (changes.name || changes.location) {
        // Scopes are written as a whole list, so a name or location change cannot keep the other
        // scopes unless the device's current ones were read.
        if (!current.scopes) return refuse("the device's scopes could not be read");
        plan.scopes = replaceScopes(*current.scopes, changes.name, changes.location);
    }

    // The address and mask the device will have, and the gateway it will use.
    const DeviceNetworkInterface* active =
        current.interfaces ? activeInterface(*current.interfaces, current.address) : nullptr;
    const bool addressing = changes.address || changes.mask;
    // The write needs the interface token, so an address or mask change is refused when no
    // interface could be chosen.
    if (addressing && !active) return refuse("the device's interfaces could not be read");
    const common::Ipv4 address = changes.address.value_or(current.address);
    const common::Ipv4 mask = changes.mask.value_or(
        active ? common::maskFromPrefix(prefixOn(*active, current.address)) : common::Ipv4{});
    if (addressing) {
        if (std::string why = addressRefusal(address, mask); !why.empty()) return refuse(why);
        // addressRefusal has already refused a non-contiguous mask, so prefixLength has a value
        // here. The check above makes active non-null whenever addressing is true.
        plan.networkInterface =
            InterfaceChange{active->token, address, *common::prefixLength(mask)};
    }
    // The gateway checked is the changed one, or else the first one the device reports. With
    // neither, no subnet check runs.
    std::optional<common::Ipv4> gateway = changes.gateway;
    if (!gateway && current.gateways && !current.gateways->empty()) {
        gateway = current.gateways->front();
    }
    if ((changes.gateway || addressing) && gateway && *gateway != common::Ipv4{} &&
        mask != common::Ipv4{}) {
        if (!common::sameSubnet(*gateway, address, mask))
            return refuse("a gateway outside the subnet");
        if (*gateway == common::subnetBroadcast(address, mask))
            return refuse("a gateway on the subnet's broadcast address");
        if (*gateway == common::subnetNetwork(address, mask))
            return refuse("a gateway on the subnet's network address");
        if (*gateway == address) return refuse("a gateway equal to the device's address");
    }
    if (changes.gateway) {
        // Blanked: no route is written rather than a route through 0.0.0.0.
        if (*changes.gateway == common::Ipv4{}) return refuse("a blank gateway");
        // The host-address checks apply only to a gateway the user changed. plan.gateway is set
        // only here, so a gateway kept from the device is never rewritten.
        if (common::isLoopback(*changes.gateway) || common::isMulticast(*changes.gateway) ||
            common::isReservedClassE(*changes.gateway) || common::isThisNetwork(*changes.gateway))
            return refuse("a gateway that is not a host address");
        plan.gateway = *changes.gateway;
    }

    if (changes.dns1 || changes.dns2) {
        // Each position keeps what the device holds unless the user changed it.
        std::vector<common::Ipv4> live;
        if (current.dns) {
            live = current.dns->servers;
        } else {
            // Without a DNS read, the two servers the search showed are taken as the device's
            // current ones.
            live = {current.shownDns1, current.shownDns2};
        }
        live.resize(std::max<std::size_t>(live.size(), 2));
        if (changes.dns1) live[0] = *changes.dns1;
        if (changes.dns2) live[1] = *changes.dns2;
        std::vector<common::Ipv4> servers;
        for (const common::Ipv4& server : live) {
            if (server == common::Ipv4{}) continue;
            if (common::isMulticast(server) || common::isReservedClassE(server))
                return refuse("a DNS server that is not a host address");
            servers.push_back(server);
        }
        plan.dnsServers = std::move(servers);
    }

    if (changes.httpPort || changes.rtspPort) {
        if (!current.protocols) return refuse("the device's protocols could not be read");
        const std::vector<ProtocolSetting>& protocols = *current.protocols;
        std::vector<ProtocolSetting> changed;
        // True when any enabled protocol other than except lists the port; a disabled protocol
        // never blocks it.
        const auto inUseElsewhere = [&](int port, std::string_view except) {
            for (const ProtocolSetting& protocol : protocols) {
                if (protocol.name == except || !protocol.enabled) continue;
                if (std::find(protocol.ports.begin(), protocol.ports.end(), port) !=
                    protocol.ports.end())
                    return true;
            }
            return false;
        };
        if (changes.httpPort) {
            const int port = *changes.httpPort;
            if (port < 1 || port > 65535) return refuse("a port outside 1..65535");
            // Also refused when the same change sets RTSP to this port, because the RTSP check
            // below looks only at the device's current port lists.
            if (inUseElsewhere(port, "HTTP") || (changes.rtspPort && *changes.rtspPort == port))
                return refuse("an HTTP port another protocol uses");
            const ProtocolSetting* http = findProtocol(protocols, "HTTP");
            // Only the port the record showed is replaced; a device found on
            // HTTPS shows no HTTP port of its own, and HTTPS is never written.
            if (!http || std::find(http->ports.begin(), http->ports.end(), current.shownHttpPort) ==
                             http->ports.end())
                return refuse("the HTTP port shown is not one of the device's HTTP ports");
            ProtocolSetting replaced = *http;
            // std::replace changes every entry equal to the shown port and keeps the list's other
            // ports and their order.
            std::replace(replaced.ports.begin(), replaced.ports.end(), current.shownHttpPort, port);
            changed.push_back(std::move(replaced));
        }
        if (changes.rtspPort) {
            const int port = *changes.rtspPort;
            if (port < 1 || port > 65535) return refuse("a port outside 1..65535");
            if (inUseElsewhere(port, "RTSP")) return refuse("an RTSP port another protocol uses");
            const ProtocolSetting* rtsp = findProtocol(protocols, "RTSP");
            // A device that lists no RTSP protocol gets a new, enabled one that holds only this
            // port.
            ProtocolSetting replaced = rtsp ? *rtsp : ProtocolSetting{"RTSP", true, {}};
            if (replaced.ports.empty()) {
                replaced.ports.push_back(port);
            } else {
                replaced.ports.front() = port;  // the one the record showed
            }
            changed.push_back(std::move(replaced));
        }
        // The list holds only the protocols that changed, HTTP before RTSP.
        plan.protocols = std::move(changed);
    }
    return plan;
}

}  // namespace searchlib
