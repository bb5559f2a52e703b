#pragma once
// What a setup sends, worked out before anything is sent: which fields the
// user changed (bytes that differ from the record the search returned), the
// writes that change exactly those on the device and keep everything else
// it holds, and the refusal of settings that would lose the device.

#include <optional>
#include <string>
#include <vector>

#include "Kovra.h"
#include "common/Octets.h"
#include "searchlib/DeviceSoap.h"

namespace searchlib {

/// The record fields a setup may change, each present only when its bytes
/// differ from what the search returned. An unread value (0.0.0.0, a port
/// of 0, a name cut to fit) that the user left alone is therefore never sent.
struct RecordChanges {
    std::optional<std::string> name;
    std::optional<std::string> location;
    std::optional<common::Ipv4> address;
    std::optional<common::Ipv4> mask;
    std::optional<common::Ipv4> gateway;
    std::optional<common::Ipv4> dns1;
    std::optional<common::Ipv4> dns2;
    std::optional<int> httpPort;
    std::optional<int> rtspPort;

    bool any() const {
        return name || location || address || mask || gateway || dns1 || dns2 || httpPort ||
               rtspPort;
    }
};

RecordChanges changedFields(const DeviceRecord& returned, const DeviceRecord& asked);

/// What the device holds now, read with the login just before writing;
/// absent parts could not be read.
struct CurrentSettings {
    common::Ipv4 address{};  ///< where the device answers now
    std::optional<std::vector<Scope>> scopes;
    std::optional<std::vector<ProtocolSetting>> protocols;
    std::optional<DnsInformation> dns;
    std::optional<std::vector<common::Ipv4>> gateways;
    std::optional<std::vector<DeviceNetworkInterface>> interfaces;
    /// The HTTP port the search showed (that of the address the device answered at).
    int shownHttpPort = 0;
    /// Its DNS servers as the search showed them, for a device whose DNS cannot be read now.
    common::Ipv4 shownDns1{};
    common::Ipv4 shownDns2{};
};

struct InterfaceChange {
    std::string token;
    common::Ipv4 address{};
    int prefixLength = 0;
};

struct SetupPlan {
    /// Why the setup must not go ahead; nothing is sent then.
    std::string refusal;
    /// The device's own Configurable scopes, byte for byte, with only the edited one replaced.
    std::optional<std::vector<std::string>> scopes;
    /// Only the protocols that change, each with its whole port list.
    std::optional<std::vector<ProtocolSetting>> protocols;
    std::optional<std::vector<common::Ipv4>> dnsServers;
    std::optional<common::Ipv4> gateway;
    std::optional<InterfaceChange> networkInterface;

    bool writes() const { return scopes || protocols || dnsServers || gateway || networkInterface; }
};

/// The writes that bring exactly the changed fields to the device, or the
/// reason it cannot be done safely: an address that cuts the device off
/// (loopback, 0.x, multicast, 240/4, the subnet's network or broadcast
/// address), a mask that is not contiguous or is /0, /31 or /32, a gateway
/// outside the subnet or on its broadcast address or on the device's own,
/// HTTP on another enabled protocol's port, or a change whose live values
/// could not be read (the interfaces for an address, the scopes for a name,
/// the protocols for a port).
SetupPlan planSetup(const RecordChanges& changes, const CurrentSettings& current);

/// The refusals the asked record alone shows, checked before anything is
/// sent to the device: the same rules as planSetup(), on the changed fields
/// with the record's own values for the rest (a value the search could not
/// read, 0.0.0.0, takes part in no check).
std::string refusalBeforeSending(const RecordChanges& changes, const DeviceRecord& asked);

/// The Configurable scope URIs with the name (or location) scope replaced
/// and every other one kept as it was; an empty value removes that scope. The
/// scope replaced is the one the record showed: the first Configurable one
/// of its kind.
std::vector<std::string> replaceScopes(const std::vector<Scope>& scopes,
                                       const std::optional<std::string>& name,
                                       const std::optional<std::string>& location);

}  // namespace searchlib
