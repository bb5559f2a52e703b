/*
 * Turns the interface and address lists that the socket layer reports into the set a scan sends
 * on, and finds single entries by address or by kernel index. chooseInterfaces follows one of two
 * paths. With no names it filters every interface by its state. With names it resolves each one in
 * turn and adds a refusal line for each it cannot use. Both paths skip an interface whose index is
 * already in the result. The lookups return pointers into the caller's vector, which stay valid
 * only while that vector is unchanged.
 */
#include "common/net/NetworkInterface.h"

#include <algorithm>

namespace common::net {

namespace {

// An all-zero address marks an interface without an IPv4 address, which is how interfaces()
// reports it.
bool hasAddress(const NetworkInterface& candidate) {
    return candidate.address != Ipv4{};
}

}  // namespace

InterfaceChoice chooseInterfaces(const std::vector<NetworkInterface>& all,
                                 const std::vector<std::string>& names) {
    InterfaceChoice choice;
    // Compares by kernel index, so an interface listed once per address, or named twice, enters
    // chosen once.
    const auto alreadyChosen = [&](const NetworkInterface& candidate) {
        return std::any_of(choice.chosen.begin(), choice.chosen.end(),
                           [&](const NetworkInterface& c) { return c.index == candidate.index; });
    };
    if (names.empty()) {
        for (const auto& candidate : all)
            if (candidate.up && !candidate.loopback && candidate.broadcast &&
                hasAddress(candidate) && !alreadyChosen(candidate))
                choice.chosen.push_back(candidate);
        return choice;
    }
    for (const auto& name : names) {
        // The first entry with an address wins for an interface listed once per address.
        const NetworkInterface* found = nullptr;
        for (const auto& candidate : all)
            if (candidate.name == name &&
                (!found || (!hasAddress(*found) && hasAddress(candidate))))
                found = &candidate;
        // Only unknown and loopback names set badName. A down or addressless interface adds just a
        // line, and a repeated name falls through the last branch without a second entry.
        if (!found) {
            choice.refused.push_back("'" + name + "': no such network interface");
            choice.badName = true;
        } else if (found->loopback) {
            choice.refused.push_back(name +
                                     ": loopback reaches no device; name the interface the "
                                     "devices are cabled to");
            choice.badName = true;
        } else if (!found->up) {
            choice.refused.push_back(name + ": the interface is down");
        } else if (!hasAddress(*found)) {
            choice.refused.push_back(name + ": the interface has no IPv4 address");
        } else if (!alreadyChosen(*found)) {
            choice.chosen.push_back(*found);
        }
    }
    return choice;
}

const LocalAddress* findLocalAddress(const std::vector<LocalAddress>& addresses,
                                     const Ipv4& address) {
    if (address == Ipv4{}) return nullptr;  // no address at all, not the PC's
    for (const auto& candidate : addresses)
        if (candidate.address == address) return &candidate;
    return nullptr;
}

// Linear scan that returns the first entry with this index.
const NetworkInterface* findInterface(const std::vector<NetworkInterface>& all, int index) {
    for (const auto& candidate : all)
        if (candidate.index == index) return &candidate;
    return nullptr;
}

}  // namespace common::net
