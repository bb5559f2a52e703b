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

/// What a scan may send on.
struct InterfaceChoice {
    std::vector<NetworkInterface> chosen;
    /// One line per name the user asked for that cannot be used, saying why.
    std::vector<std::string> refused;
};

/// With no names: every interface that is up, has an IPv4 address, can
/// broadcast and is not loopback. With names: exactly those interfaces, in the
/// order named, each of which must exist, be up and have an IPv4 address; a
/// name given on purpose may be loopback or point-to-point. An interface with
/// several IPv4 addresses appears once. Duplicated names count once.
InterfaceChoice chooseInterfaces(const std::vector<NetworkInterface>& all,
                                 const std::vector<std::string>& names);

/// The interface with this index, or nullptr.
const NetworkInterface* findInterface(const std::vector<NetworkInterface>& all, int index);

}  // namespace common::net
