#pragma once
// IPv4 arithmetic on the wire-order addresses of Octets.h: one home for the
// integer form, masks and subnets, and for the address classes that would cut a
// device off. Each tool words its own refusals; these only answer questions.

#include <cstdint>
#include <optional>

#include "common/Octets.h"

namespace common {

/// The address as a host-order integer: 10.0.0.5 is 0x0A000005.
std::uint32_t toUint32(const Ipv4& address);
Ipv4 fromUint32(std::uint32_t value);

/// True for 0.0.0.0, 255.255.255.255 and every mask whose ones are contiguous from the top.
bool isContiguousMask(const Ipv4& mask);
/// The number of leading ones, or nothing when the ones are not contiguous.
std::optional<int> prefixLength(const Ipv4& mask);
/// The mask of a prefix length; lengths outside 0..32 are clamped.
Ipv4 maskFromPrefix(int length);

bool sameSubnet(const Ipv4& a, const Ipv4& b, const Ipv4& mask);
/// The subnet's own network address (host bits cleared).
Ipv4 subnetNetwork(const Ipv4& address, const Ipv4& mask);
/// The subnet's broadcast address (host bits set).
Ipv4 subnetBroadcast(const Ipv4& address, const Ipv4& mask);

/// 0.0.0.0/8: "this network", never a host's address.
bool isThisNetwork(const Ipv4& address);
/// 127.0.0.0/8
bool isLoopback(const Ipv4& address);
/// 224.0.0.0/4
bool isMulticast(const Ipv4& address);
/// 240.0.0.0/4, which includes the limited broadcast 255.255.255.255.
bool isReservedClassE(const Ipv4& address);

}  // namespace common
