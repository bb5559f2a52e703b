// The device table as JSON, CSV and a plain table.

#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/text/Utf8.h"
#include "scanner/app/cli/CommandLine.h"
#include "scanner/app/cli/TextOutput.h"

namespace scanner::app::cli {

using common::text::latin1ToUtf8;

namespace {

std::string ipMode(const net::DeviceEntry& e) {
    if (!e.ipModePresent) return {};
    return e.dhcpOn ? "dhcp" : "static";
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string formatJson(const std::vector<net::DeviceEntry>& entries) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& e : entries) {
        nlohmann::ordered_json device;
        device["family"] = protocol::familyNumber(e.family);
        device["mac"] = common::formatMacColon(e.mac);
        device["ip"] = common::formatDotted(e.ip);
        device["mask"] = common::formatDotted(e.mask);
        device["gateway"] = common::formatDotted(e.gateway);
        device["name"] = latin1ToUtf8(e.nameText());  // JSON escapes control characters itself
        device["http_port"] = e.httpPort;
        if (e.dnsPresent)
            device["dns"] = {common::formatDotted(e.dns1), common::formatDotted(e.dns2)};
        else
            device["dns"] = nullptr;
        const std::string mode = ipMode(e);
        if (mode.empty())
            device["ip_mode"] = nullptr;
        else
            device["ip_mode"] = mode;
        array.push_back(std::move(device));
    }
    return array.dump(2) + "\n";
}

std::string formatCsv(const std::vector<net::DeviceEntry>& entries) {
    std::ostringstream out;
    out << "family,mac,ip,mask,gateway,name,http_port,dns,ip_mode\r\n";
    for (const auto& e : entries) {
        const std::string dns =
            e.dnsPresent ? common::formatDotted(e.dns1) + " " + common::formatDotted(e.dns2) : "";
        out << protocol::familyNumber(e.family) << ',' << common::formatMacColon(e.mac) << ','
            << common::formatDotted(e.ip) << ',' << common::formatDotted(e.mask) << ','
            << common::formatDotted(e.gateway) << ',' << csvField(displayName(e.nameText())) << ','
            << e.httpPort << ',' << dns << ',' << ipMode(e) << "\r\n";
    }
    return out.str();
}

std::string formatTable(const std::vector<net::DeviceEntry>& entries) {
    // Widths count displayed characters, not bytes, so that accented names
    // keep the columns straight.
    std::ostringstream out;
    out << padColumn("F", 3) << padColumn("MAC", 19) << padColumn("IP", 16) << padColumn("Mask", 16)
        << padColumn("Gateway", 16) << padColumn("Name", 20) << padColumn("Port", 6)
        << padColumn("Mode", 8) << "DNS\n";
    for (const auto& e : entries) {
        const std::string mode = ipMode(e);
        out << padColumn(std::to_string(protocol::familyNumber(e.family)), 3)
            << padColumn(common::formatMacColon(e.mac), 19)
            << padColumn(common::formatDotted(e.ip), 16)
            << padColumn(common::formatDotted(e.mask), 16)
            << padColumn(common::formatDotted(e.gateway), 16)
            << padColumn(displayName(e.nameText()), 20)
            << padColumn(e.portPresent ? std::to_string(e.httpPort) : "-", 6)
            << padColumn(mode.empty() ? "-" : mode, 8)
            << (e.dnsPresent ? common::formatDotted(e.dns1) + " " + common::formatDotted(e.dns2)
                             : "-")
            << '\n';
    }
    out << entries.size() << (entries.size() == 1 ? " device\n" : " devices\n");
    return out.str();
}

}  // namespace scanner::app::cli
