#include "scanner/app/AddressConflicts.h"

#include <algorithm>
#include <unordered_map>

#include "common/Ipv4Math.h"

namespace scanner::app {

std::vector<std::vector<common::Mac>> findConflicts(const std::vector<net::DeviceEntry>& entries) {
    // One pass to group by address, so that ten thousand devices cost no more
    // than a hash lookup each.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byAddress;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].ip != common::Ipv4{})
            byAddress[common::toUint32(entries[i].ip)].push_back(i);

    // One list per entry, indexed like entries, so entries in no shared group keep an empty list.
    std::vector<std::vector<common::Mac>> conflicts(entries.size());
    for (const auto& [address, group] : byAddress) {
        if (group.size() < 2) continue;
        // Each pair is visited both ways, so both sides list each other; a MAC equal to entry i's
        // own counts as the same device and is skipped, and the find keeps each MAC once. Example:
        // A(mac1), B(mac2), C(mac1) on one address give A [mac2], B [mac1], C [mac2].
        for (std::size_t i : group)
            for (std::size_t j : group) {
                const common::Mac& other = entries[j].mac;
                auto& list = conflicts[i];
                if (other != entries[i].mac &&
                    std::find(list.begin(), list.end(), other) == list.end())
                    list.push_back(other);
            }
    }
    return conflicts;
}

std::vector<common::Mac> otherDevicesWithAddress(const std::vector<net::DeviceEntry>& entries,
                                                 const common::Ipv4& ip, const common::Mac& mac) {
    std::vector<common::Mac> others;
    if (ip == common::Ipv4{}) return others;
    for (const auto& entry : entries)
        if (entry.ip == ip && entry.mac != mac &&
            std::find(others.begin(), others.end(), entry.mac) == others.end())
            others.push_back(entry.mac);
    return others;
}

// Returns a copy of the first match in table order, not every match.
std::optional<net::DeviceEntry> otherDeviceWithAddress(const std::vector<net::DeviceEntry>& entries,
                                                       const common::Ipv4& ip,
                                                       const common::Mac& mac) {
    if (ip == common::Ipv4{}) return std::nullopt;
    for (const auto& entry : entries)
        if (entry.ip == ip && entry.mac != mac) return entry;
    return std::nullopt;
}

}  // namespace scanner::app
