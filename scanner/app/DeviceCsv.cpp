/*
 * Writes the device list as CSV text. Conflicts are found once over all entries, and then each
 * entry becomes one CRLF-ended row whose last cell lists the MACs that share its address. Only the
 * name and interface cells pass through csvField; the other cells are formatted numbers and
 * addresses.
 */
#include "scanner/app/DeviceCsv.h"

#include <sstream>

#include "common/text/CsvField.h"
#include "scanner/app/AddressConflicts.h"
#include "scanner/app/TextOutput.h"

namespace scanner::app {

using common::text::csvField;

// Without ipModePresent the cell is empty, whatever dhcpOn holds.
std::string ipModeText(const net::DeviceEntry& entry) {
    if (!entry.ipModePresent) return {};
    return entry.dhcpOn ? "dhcp" : "static";
}

std::string formatDeviceCsv(const std::vector<net::DeviceEntry>& entries) {
    // findConflicts returns its lists in entry order, so conflicts[i] belongs to entries[i] in the
    // loop below.
    const auto conflicts = findConflicts(entries);
    std::ostringstream out;
    out << "family,mac,ip,mask,gateway,name,http_port,dns,ip_mode,interface,conflict\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const net::DeviceEntry& e = entries[i];
        // With no DNS reported the cell is empty; otherwise both servers share one cell, separated
        // by a space.
        const std::string dns =
            e.dnsPresent ? common::formatDotted(e.dns1) + " " + common::formatDotted(e.dns2) : "";
        std::string others;
        // Spaces, never commas, join the MACs, so the cell is written without csvField.
        for (const auto& mac : conflicts[i]) {
            if (!others.empty()) others += ' ';
            others += common::formatMacColon(mac);
        }
        out << protocol::familyNumber(e.family) << ',' << common::formatMacColon(e.mac) << ','
            << common::formatDotted(e.ip) << ',' << common::formatDotted(e.mask) << ','
            << common::formatDotted(e.gateway) << ',' << csvField(displayName(e.nameText())) << ','
            << e.httpPort << ',' << dns << ',' << ipModeText(e) << ',' << csvField(e.interfaceName)
            << ',' << others << "\r\n";
    }
    return out.str();
}

}  // namespace scanner::app
