#pragma once
// The devices one devsim process plays: drawn reproducibly from a seed, so
// that `devsim --list` and a running devsim with the same switches agree, and
// a test can compare what the scanner found with what was simulated.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "common/Octets.h"
#include "scanner/protocol/DeviceSide.h"

namespace devsim {

/// How a faulty device spoils its answers. A scanner must ignore all of them.
enum class Fault {
    None,
    BadMagic,   ///< "DARuV" / "QZCam" followed by a non-zero byte
    Truncated,  ///< one byte below the family's shortest reply
    Oversize,   ///< longer than the scanner's 100-byte receive buffer
    BadKind,    ///< first family only: reply kind 2
};

const char* faultName(Fault fault);

struct SimDevice {
    scanner::protocol::DeviceSettings settings;
    Fault fault = Fault::None;
};

/// A small deterministic generator (SplitMix64). Written out rather than
/// taken from <random> so that the same seed gives the same devices with every
/// standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    /// Uniform in [0, bound); bound > 0.
    std::uint64_t below(std::uint64_t bound);

private:
    std::uint64_t m_state;
};

struct Subnet {
    common::Ipv4 network{};
    int prefix = 16;
    common::Ipv4 mask() const;
    /// Usable device addresses: hosts whose last octet is neither 0 nor 255
    /// (the scanner refuses to send such an address), and not the first 16 of
    /// the subnet, which are left to the machines that run the tests.
    std::uint64_t usableHosts() const;
};

/// "10.77.0.0/16"; the host part must be zero and the prefix 8 to 30.
bool parseSubnet(const std::string& text, Subnet& out, std::string& error);

struct FleetOptions {
    int firstFamily = 3;
    int secondFamily = 3;
    std::uint64_t seed = 1;
    Subnet subnet{{10, 77, 0, 0}, 16};
    // Faulty devices of each family (bad kind: first family only).
    int badMagic = 0;
    int truncated = 0;
    int oversize = 0;
    int badKind = 0;
};

/// The devices, well-behaved ones first (first family, then second), then the
/// faulty ones. Adding faulty devices does not change the well-behaved ones.
/// MACs are unique across both families, addresses unique in the subnet.
/// Returns false with a reason when the subnet cannot hold them all.
bool makeFleet(const FleetOptions& options, std::vector<SimDevice>& out, std::string& error);

/// What a scanner's table will hold for a well-behaved device, in the same
/// shape as `brevik scan --json`: family, mac, ip, mask, gateway, name,
/// http_port, dns (null or [dns1, dns2]) and ip_mode ("static", "dhcp" or
/// null). firstReplyLength decides which first-family fields are sent.
nlohmann::json seenByScanner(const scanner::protocol::DeviceSettings& device,
                             std::size_t firstReplyLength);

}  // namespace devsim
