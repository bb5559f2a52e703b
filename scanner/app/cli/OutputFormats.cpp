// The device table as JSON, CSV and a plain table.

#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/text/Utf8.h"
#include "scanner/app/AddressConflicts.h"
#include "scanner/app/DeviceCsv.h"
#include "scanner/app/cli/CommandLine.h"

namespace scanner::app::cli {

using common::text::latin1ToUtf8;

std::string formatJson(const std::vector<net::DeviceEntry>& entries) {
    const auto conflicts = findConflicts(entries);
    auto array = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const net::DeviceEntry& e = entries[i];
        nlohmann::ordered_json device;
        device["family"] = protocol::familyNumber(e.family);
        device["mac"] = common::formatMacColon(e.mac);
        device["ip"] = common::formatDotted(e.ip);
        device["mask"] = common::formatDotted(e.mask);
        device["gateway"] = common::formatDotted(e.gateway);
        device["name"] = latin1ToUtf8(e.nameText());
        device["http_port"] = e.httpPort;
        if (e.dnsPresent)
            device["dns"] = {common::formatDotted(e.dns1), common::formatDotted(e.dns2)};
        else
            device["dns"] = nullptr;
        const std::string mode = ipModeText(e);
        if (mode.empty())
            device["ip_mode"] = nullptr;
        else
            device["ip_mode"] = mode;
        if (e.interfaceName.empty())
            device["interface"] = nullptr;
        else
            device["interface"] = e.interfaceName;
        // The other devices that answer with this address; empty when none.
        auto others = nlohmann::ordered_json::array();
        for (const auto& mac : conflicts[i]) others.push_back(common::formatMacColon(mac));
        device["conflict"] = std::move(others);
        array.push_back(std::move(device));
    }
    return array.dump(2) + "\n";
}

std::string formatCsv(const std::vector<net::DeviceEntry>& entries) {
    return formatDeviceCsv(entries);
}

std::string formatTable(const std::vector<net::DeviceEntry>& entries) {
    const auto conflicts = findConflicts(entries);
    bool anyConflict = false;
    std::ostringstream out;
    out << std::left << std::setw(3) << "F" << std::setw(19) << "MAC" << std::setw(17) << "IP"
        << std::setw(16) << "Mask" << std::setw(16) << "Gateway" << std::setw(20) << "Name"
        << std::setw(6) << "Port" << std::setw(8) << "Mode"
        << "DNS\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const net::DeviceEntry& e = entries[i];
        const std::string mode = ipModeText(e);
        // A mark after the address, explained below the table.
        const bool conflict = !conflicts[i].empty();
        anyConflict = anyConflict || conflict;
        out << std::setw(3) << protocol::familyNumber(e.family) << std::setw(19)
            << common::formatMacColon(e.mac) << std::setw(17)
            << common::formatDotted(e.ip) + (conflict ? "!" : "") << std::setw(16)
            << common::formatDotted(e.mask) << std::setw(16) << common::formatDotted(e.gateway)
            << std::setw(20) << latin1ToUtf8(e.nameText()) << std::setw(6) << e.httpPort
            << std::setw(8) << (mode.empty() ? "-" : mode)
            << (e.dnsPresent ? common::formatDotted(e.dns1) + " " + common::formatDotted(e.dns2)
                             : "-")
            << '\n';
    }
    out << entries.size() << (entries.size() == 1 ? " device\n" : " devices\n");
    if (anyConflict) out << "! another device answers with the same IP address\n";
    return out.str();
}

}  // namespace scanner::app::cli
