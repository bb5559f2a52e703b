#pragma once
// Two devices answering with one IP address: neither is reliably reachable
// there, and giving a device an address another one already has makes a
// second such pair. Found over the devices of one scan.

#include <optional>
#include <vector>

#include "common/Octets.h"
#include "scanner/net/DeviceTable.h"

namespace scanner::app {

/// For each entry, in the same order, the MAC addresses of the other devices
/// that answer with its IP address (empty when none). Entries with the same
/// MAC are one device; 0.0.0.0 (no address yet) conflicts with nothing.
std::vector<std::vector<common::Mac>> findConflicts(const std::vector<net::DeviceEntry>& entries);

/// The MAC addresses of every device other than mac that answers with ip,
/// once each, in table order; none for 0.0.0.0.
std::vector<common::Mac> otherDevicesWithAddress(const std::vector<net::DeviceEntry>& entries,
                                                 const common::Ipv4& ip, const common::Mac& mac);

/// The first device other than mac that answers with ip, in table order.
std::optional<net::DeviceEntry> otherDeviceWithAddress(const std::vector<net::DeviceEntry>& entries,
                                                       const common::Ipv4& ip,
                                                       const common::Mac& mac);

}  // namespace scanner::app
