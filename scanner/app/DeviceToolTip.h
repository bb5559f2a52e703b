#pragma once
// The tooltip of a device's row: where the device answered, and whether
// another device answers with its address. The list keeps its two columns.

#include <string>
#include <vector>

#include "scanner/net/DeviceTable.h"

namespace scanner::app {

/// 8-bit text like the list's, one fact a line; empty when there is nothing
/// to tell. A conflict names every other device with the entry's address,
/// and the PC itself when it is one of localAddresses.
std::string deviceToolTip(const net::DeviceEntry& entry, const std::vector<net::DeviceEntry>& all,
                          const std::vector<common::net::LocalAddress>& localAddresses = {});

/// The question Modify asks before giving a device another device's address.
std::string addressConflictQuestion(const common::Ipv4& ip, const net::DeviceEntry& owner);
/// The question Modify asks before giving a device one of the PC's own addresses.
std::string pcAddressQuestion(const common::net::LocalAddress& pcAddress);

}  // namespace scanner::app
