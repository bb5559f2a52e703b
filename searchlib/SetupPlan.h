#pragma once
// What a setup sends, worked out before anything is sent: the refusal of
// settings that would cut a device off, and the list of writes that differ
// from what the device holds now.

#include <optional>
#include <string>
#include <vector>

#include "common/Octets.h"
#include "searchlib/DeviceSoap.h"

namespace searchlib {

/// The values a setup record asks for.
struct DesiredSettings {
    std::string name;
    std::string location;
    common::Ipv4 address{};
    common::Ipv4 mask{};
    common::Ipv4 gateway{};
    common::Ipv4 dns1{};
    common::Ipv4 dns2{};
    int httpPort = 0;
    int rtspPort = 0;
};

/// The prefix length of a contiguous mask; nothing when ones follow a zero.
std::optional<int> prefixLength(const common::Ipv4& mask);

/// Why these settings would leave the device unreachable, or empty when they
/// are safe to send: an address of 0.0.0.0, a broadcast (limited or the
/// subnet's own) or multicast address, a mask that is not contiguous or is
/// 0.0.0.0, an
/// address equal to the gateway, or a port outside 0..65535 (0 leaves the
/// device's port as it is).
std::string refusalReason(const DesiredSettings& settings);

/// What the device reported before the setup; absent parts are treated as
/// different from anything asked, so they are written.
struct CurrentSettings {
    common::Ipv4 address{};  ///< where the device answers now
    std::vector<Scope> scopes;
    std::optional<std::vector<ProtocolSetting>> protocols;
    std::optional<DnsInformation> dns;
    std::optional<std::vector<common::Ipv4>> gateways;
    std::optional<std::vector<NetworkInterface>> interfaces;
};

struct InterfaceChange {
    std::string token;
    common::Ipv4 address{};
    int prefixLength = 0;
};

struct SetupPlan {
    std::optional<std::vector<std::string>> scopes;  ///< the full Configurable list to set
    std::optional<std::vector<ProtocolSetting>> protocols;
    std::optional<std::vector<common::Ipv4>> dnsServers;
    std::optional<common::Ipv4> gateway;
    std::optional<InterfaceChange> networkInterface;

    /// A reboot follows any network write; scopes take effect at once.
    bool needsReboot() const { return protocols || dnsServers || gateway || networkInterface; }
};

/// The writes that bring the device from `current` to `desired`, leaving out
/// those that would change nothing. Call only with settings that refusalReason()
/// accepted. Fixed scopes are never part of the scope list.
SetupPlan planSetup(const DesiredSettings& desired, const CurrentSettings& current);

}  // namespace searchlib
