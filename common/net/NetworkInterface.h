#pragma once
// The machine's IPv4 interfaces as the scanner sees them, and which of them a
// scan goes out on.
//
// A datagram to 255.255.255.255 leaves by the routing table: only through the
// default route's interface, and not at all without a default route. An
// installer's laptop is typically on Wi-Fi with its default route there and on
// a cable to the camera switch, or on the cable alone with no gateway; either
// way the cameras would never see the probe. So the scan names each interface
// it sends on.

#include <string>
#include <vector>

#include "common/Octets.h"

namespace common::net {

struct NetworkInterface {
    std::string name;  ///< "eth0"
    int index = 0;     ///< the kernel's interface index, never 0 for a real one
    Ipv4 address{};    ///< the interface's first IPv4 address
    bool up = false;
    bool loopback = false;
    bool broadcast = false;  ///< can send link broadcasts
    bool multicast = false;  ///< can send and join multicast groups
    Ipv4 netmask{};          ///< of the first IPv4 address; 0.0.0.0 when unknown
    friend bool operator==(const NetworkInterface&, const NetworkInterface&) = default;
};

/// One IPv4 address of this machine, and the interface that holds it.
struct LocalAddress {
    Ipv4 address{};
    std::string interfaceName;
    friend bool operator==(const LocalAddress&, const LocalAddress&) = default;
};

/// The entry of addresses equal to address, or nullptr (always for 0.0.0.0,
/// which is no address).
const LocalAddress* findLocalAddress(const std::vector<LocalAddress>& addresses,
                                     const Ipv4& address);

/// What a scan may send on.
struct InterfaceChoice {
    std::vector<NetworkInterface> chosen;
    /// One line per name the user asked for that cannot be used, saying why.
    std::vector<std::string> refused;
    /// A name that no scan can use on this machine (unknown, or loopback):
    /// a mistake in the command, unlike an interface that is down.
    bool badName = false;
};

/// With no names: every interface that is up, has an IPv4 address, can
/// broadcast and is not loopback. With names: exactly those interfaces, in the
/// order named, each of which must exist, be up, have an IPv4 address and not
/// be loopback (no device answers there); a point-to-point one named on
/// purpose is used. An unknown name is quoted in its line, so that an empty
/// one shows. An interface with several IPv4 addresses appears once.
/// Duplicated names count once.
InterfaceChoice chooseInterfaces(const std::vector<NetworkInterface>& all,
                                 const std::vector<std::string>& names);

/// The interface with this index, or nullptr.
const NetworkInterface* findInterface(const std::vector<NetworkInterface>& all, int index);

}  // namespace common::net
