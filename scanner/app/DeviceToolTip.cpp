#include "scanner/app/DeviceToolTip.h"

#include "scanner/app/AddressConflicts.h"

namespace scanner::app {

std::string deviceToolTip(const net::DeviceEntry& entry, const std::vector<net::DeviceEntry>& all) {
    std::string tip;
    if (!entry.interfaceName.empty()) tip = "Interface: " + entry.interfaceName;
    if (const auto other = otherDeviceWithAddress(all, entry.ip, entry.mac)) {
        if (!tip.empty()) tip += '\n';
        tip += "Address conflict: " + common::formatDotted(entry.ip) + " is also used by " +
               common::formatMacColon(other->mac);
    }
    return tip;
}

std::string addressConflictQuestion(const common::Ipv4& ip, const net::DeviceEntry& owner) {
    return "IP " + common::formatDotted(ip) + " is already used by " + owner.nameText() + " (" +
           common::formatMacColon(owner.mac) + "). Are you continued?";
}

}  // namespace scanner::app
