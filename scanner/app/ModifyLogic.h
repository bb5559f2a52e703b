#pragma once
// The decisions of a modify command, shared by the dialog and the command
// line: the address checks, what counts as changed, and the bytes written.

#include <optional>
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

/// Why an address would cut the device off its network (0.x, loopback,
/// multicast, limited broadcast, or the network or broadcast address of its
/// own subnet under mask); nullopt when brevik sees nothing wrong with it.
std::optional<std::string> addressCutOffReason(const common::Ipv4& ip, const common::Ipv4& mask);
/// Why a mask would cut the device off (0.0.0.0, or ones that are not
/// contiguous); nullopt when it is a usable mask.
std::optional<std::string> maskCutOffReason(const common::Ipv4& mask);
/// Which field of an edit would cut the device off, and why. Only values that
/// change are judged, so a device that already reports an odd address can
/// still be renamed.
struct CutOff {
    enum class Field { Ip, Mask } field;
    std::string reason;
};
std::optional<CutOff> cutOffProblem(const ModifyValues& values, const net::DeviceEntry& entry);

/// Why a name (8-bit text) cannot be sent; nullopt when it can. Control
/// characters would reach every terminal and file that lists the device.
std::optional<std::string> nameProblem(const std::string& name);

/// Groups to send even when the value equals what the entry holds, because the
/// entry does not really know it: the device does not report that field, and
/// the user asked for it explicitly.
struct ForcedGroups {
    bool port = false;
    bool dns = false;
    bool ipMode = false;
};

/// Names compare as text over at most 18 characters, ending at the first zero.
bool sameName(const std::string& edited, const net::DeviceEntry& entry);
bool settingsChanged(const ModifyValues& values, const net::DeviceEntry& entry,
                     const ForcedGroups& forced = {});

/// Fill a cleared command for the entry's family and write the new values
/// into the entry (DHCP, IP-mode and DNS presence stay as they are).
void buildFirstFamilyEdit(const ModifyValues& values, net::DeviceEntry& entry,
                          protocol::ScanCommand& command, const ForcedGroups& forced = {});
void buildSecondFamilyEdit(const ModifyValues& values, net::DeviceEntry& entry,
                           protocol::ScanCommand& command, const ForcedGroups& forced = {});
/// The command of the entry's own family; returns that family, which says
/// where the command goes.
protocol::Family buildModify(const ModifyValues& values, net::DeviceEntry& entry,
                             protocol::ScanCommand& command, const ForcedGroups& forced = {});

}  // namespace scanner::app
