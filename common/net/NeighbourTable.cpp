#include "common/net/NeighbourTable.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace common::net {

std::map<Ipv4, Mac> readNeighbourTable(std::string_view table) {
    // "IP address  HW type  Flags  HW address  Mask  Device"; flags 0x2 when complete.
    // Read by hand: a table of ten thousand neighbours is read at the end of
    // a search, inside its time.
    std::map<Ipv4, Mac> out;
    while (!table.empty()) {
        const std::size_t end = std::min(table.find('\n'), table.size());
        std::string_view line = table.substr(0, end);
        table.remove_prefix(std::min(end + 1, table.size()));
        std::string_view fields[4];
        std::size_t found = 0;
        while (found < 4) {
            const std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            const std::size_t stop = std::min(line.find_first_of(" \t"), line.size());
            fields[found++] = line.substr(0, stop);
            line.remove_prefix(stop);
        }
        if (found < 4) continue;
        const auto address = parseDotted(fields[0]);
        if (!address) continue;
        const std::string flags(fields[2]);
        const long flagValue = std::strtol(flags.c_str(), nullptr, 16);
        if (!(flagValue & 0x2)) continue;
        const auto mac = parseMac(fields[3]);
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
