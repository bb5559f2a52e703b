#pragma once
// The tooltip of a device's row: where the device answered, and whether
// another device answers with its address. The list keeps its two columns.

#include <string>
#include <vector>

#include "scanner/net/DeviceTable.h"

namespace scanner::app {

/// 8-bit text like the list's, one fact a line; empty when there is nothing
/// to tell.
std::string deviceToolTip(const net::DeviceEntry& entry, const std::vector<net::DeviceEntry>& all);

/// The question Modify asks before giving a device another device's address.
std::string addressConflictQuestion(const common::Ipv4& ip, const net::DeviceEntry& owner);

}  // namespace scanner::app
