#pragma once
// The machine's neighbour table (ARP cache): which hardware address answers
// for an IPv4 address on a local link, as the kernel last learnt it.

#include <map>
#include <optional>
#include <string_view>

#include "common/Octets.h"

namespace common::net {

/// The complete entries of a /proc/net/arp style table, by address. Incomplete
/// entries (flags without 0x2) and all-zero addresses are left out.
std::map<Ipv4, Mac> readNeighbourTable(std::string_view table);

/// The same over this machine's own table; empty when it cannot be read.
std::map<Ipv4, Mac> machineNeighbourTable();

/// The MAC for one address in a table read as above.
std::optional<Mac> neighbourMac(const std::map<Ipv4, Mac>& table, const Ipv4& address);

}  // namespace common::net
