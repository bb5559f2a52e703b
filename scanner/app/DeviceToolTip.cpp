/*
 * Builds the tooltip for a device row, one fact per line: the interface where the device answered,
 * other devices using its address, and a clash with one of the PC's own addresses. It also holds
 * the two question texts Modify shows before giving a device an address that is already taken.
 */
#include "scanner/app/DeviceToolTip.h"

#include "scanner/app/AddressConflicts.h"
#include "scanner/app/TextOutput.h"

namespace scanner::app {

std::string deviceToolTip(const net::DeviceEntry& entry, const std::vector<net::DeviceEntry>& all,
                          const std::vector<common::net::LocalAddress>& localAddresses) {
    std::string tip;
    // The newline goes only between lines, so a tip with no facts stays empty and never starts or
    // ends with a break.
    const auto addLine = [&tip](const std::string& line) {
        if (!tip.empty()) tip += '\n';
        tip += line;
    };
    if (!entry.interfaceName.empty()) addLine("Interface: " + entry.interfaceName);
    if (const auto others = otherDevicesWithAddress(all, entry.ip, entry.mac); !others.empty()) {
        std::vector<std::string> macs;
        for (const auto& mac : others) macs.push_back(common::formatMacColon(mac));
        addLine("Address conflict: " + common::formatDotted(entry.ip) + " is also used by " +
                joinWords(macs));
    }
    // This check is separate from the one above, so the same tip can show both conflict lines.
    if (const auto* pc = common::net::findLocalAddress(localAddresses, entry.ip))
        addLine("Address conflict: " + common::formatDotted(entry.ip) +
                " is this PC's own address (on " + pc->interfaceName + ")");
    return tip;
}

std::string pcAddressQuestion(const common::net::LocalAddress& pcAddress) {
    return "IP " + common::formatDotted(pcAddress.address) + " is this PC's own address (on " +
           pcAddress.interfaceName + "). Are you continued?";
}

// The owner is named by its name text and its MAC address, so two devices with the same name can
// still be told apart.
std::string addressConflictQuestion(const common::Ipv4& ip, const net::DeviceEntry& owner) {
    return "IP " + common::formatDotted(ip) + " is already used by " + owner.nameText() + " (" +
           common::formatMacColon(owner.mac) + "). Are you continued?";
}

}  // namespace scanner::app
