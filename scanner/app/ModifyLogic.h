#pragma once
// The decisions of a modify command, shared by the dialog and the command
// line: the address checks, what counts as changed, and the bytes written.

#include <string>

#include "common/Octets.h"
#include "scanner/net/DeviceTable.h"
#include "scanner/protocol/ScanCommand.h"

namespace scanner::app {

/// Largest HTTP port accepted. 65536 is not a port: a device told to listen
/// there would be unreachable, so it is refused before anything is sent.
inline constexpr int kMaxHttpPort = 65535;
inline constexpr std::size_t kMaxNameLength = 18;

/// The settings as edited, read from the fields (or the command line).
struct ModifyValues {
    std::string name;  ///< at most 18 characters
    int httpPort = 0;
    common::Ipv4 ip{};
    common::Ipv4 gateway{};
    common::Ipv4 mask{};
    common::Ipv4 dns1{};
    common::Ipv4 dns2{};
    bool dhcp = false;
};

/// The values an entry reports, as the fields show them.
ModifyValues valuesOf(const net::DeviceEntry& entry);

/// A last octet of 0 or 255 is a network or broadcast address: never sent.
bool hasUnusableLastOctet(const common::Ipv4& ip);
/// Address and gateway lie in one subnet under mask.
bool gatewayInSubnet(const common::Ipv4& ip, const common::Ipv4& mask, const common::Ipv4& gateway);
/// Whether to ask before sending: the gateway is set and lies outside the subnet.
bool needsGatewayQuestion(const ModifyValues& values);

/// Names compare as text over at most 18 characters, ending at the first zero.
bool sameName(const std::string& edited, const net::DeviceEntry& entry);
bool settingsChanged(const ModifyValues& values, const net::DeviceEntry& entry);

/// Fill a cleared command for the entry's family and write the new values
/// into the entry (DHCP, IP-mode and DNS presence stay as they are).
void buildFirstFamilyEdit(const ModifyValues& values, net::DeviceEntry& entry,
                          protocol::ScanCommand& command);
void buildSecondFamilyEdit(const ModifyValues& values, net::DeviceEntry& entry,
                           protocol::ScanCommand& command);
/// The command of the entry's own family; returns that family, which says
/// where the command goes.
protocol::Family buildModify(const ModifyValues& values, net::DeviceEntry& entry,
                             protocol::ScanCommand& command);

}  // namespace scanner::app
