#include "common/net/NeighbourTable.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace common::net {

std::map<Ipv4, Mac> readNeighbourTable(std::string_view table) {
    // "IP address  HW type  Flags  HW address  Mask  Device"; flags 0x2 when complete.
    std::map<Ipv4, Mac> out;
    std::istringstream lines{std::string(table)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string ip, type, flags, hardware;
        if (!(fields >> ip >> type >> flags >> hardware)) continue;
        const auto address = parseDotted(ip);
        if (!address) continue;
        const long flagValue = std::strtol(flags.c_str(), nullptr, 16);
        if (!(flagValue & 0x2)) continue;
        const auto mac = parseMac(hardware);
        if (mac && *mac != Mac{}) out.emplace(*address, *mac);
    }
    return out;
}

std::map<Ipv4, Mac> machineNeighbourTable() {
    std::ifstream file("/proc/net/arp");
    if (!file) return {};
    std::stringstream content;
    content << file.rdbuf();
    return readNeighbourTable(content.str());
}

std::optional<Mac> neighbourMac(const std::map<Ipv4, Mac>& table, const Ipv4& address) {
    const auto found = table.find(address);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace common::net
