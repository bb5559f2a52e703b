/*
 * Builds the reproducible set of simulated devices. makeFleet first plans every device's family
 * and fault, checks that the subnet has enough usable hosts, then walks the plan in order, drawing
 * each MAC and address through IdentityDraw and each name, port, DNS and IP mode from one Random
 * seeded by the options. The same options therefore always give the same fleet. parseSubnet checks
 * the subnet text, and seenByScanner predicts the JSON a scanner reports for a device, given how
 * long first-family replies are.
 */
#include "tools/devsim/Fleet.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "scanner/protocol/DeviceReply.h"
#include "tools/devsim/IdentityDraw.h"

namespace devsim {

using scanner::protocol::DeviceSettings;
using scanner::protocol::Family;
namespace reply = scanner::protocol::reply;

// These strings become the names of faulty devices; "?" only covers values outside the enum.
const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "none";
        case Fault::BadMagic:
            return "bad-magic";
        case Fault::Truncated:
            return "truncated";
        case Fault::Oversize:
            return "oversize";
        case Fault::BadKind:
            return "bad-kind";
    }
    return "?";
}

// Each call advances the state by a fixed step and mixes the result, so a given seed always yields
// the same sequence.
std::uint64_t Random::next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t Random::below(std::uint64_t bound) {
    // Rejection keeps the draw uniform for bounds that do not divide 2^64.
    const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % bound);
    std::uint64_t value = next();
    while (value >= limit) value = next();
    return value % bound;
}

namespace {

// The longest entry, "Parking", is 7 characters, which the name-length bound below relies on.
constexpr std::array<const char*, 12> kPlaces{"Lobby", "Gate",   "Dock",  "Yard",
                                              "Hall",  "Office", "Stair", "Garage",
                                              "Roof",  "Store",  "Lab",   "Parking"};

}  // namespace

common::Ipv4 Subnet::mask() const {
    // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined. For example,
    // /16 gives 0xFFFF0000, which is 255.255.0.0.
    const std::uint32_t bits = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    return fromNumber(bits);
}

// Counts host offsets from kReservedHosts up to size−2, so the subnet's last address is never
// counted. For a /24 that is offsets 16 to 254: 239 hosts, all with usable last octets.
std::uint64_t Subnet::usableHosts() const {
    const std::uint32_t base = toNumber(network);
    const std::uint64_t size = std::uint64_t{1} << (32 - prefix);
    std::uint64_t count = 0;
    for (std::uint64_t host = kReservedHosts; host + 1 < size; ++host)
        if (usableHost(static_cast<std::uint32_t>(base + host))) ++count;
    return count;
}

bool parseSubnet(const std::string& text, Subnet& out, std::string& error) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) {
        error = "subnet '" + text + "' needs a prefix length, as in 10.77.0.0/16";
        return false;
    }
    const auto network = common::parseDotted(std::string_view(text).substr(0, slash));
    int prefix = -1;
    const char* first = text.data() + slash + 1;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, prefix);
    if (!network || ec != std::errc{} || end != last || first == last) {
        error = "subnet '" + text + "' is not an address and prefix length, as in 10.77.0.0/16";
        return false;
    }
    if (prefix < 8 || prefix > 30) {
        error = "subnet prefix must be 8 to 30, not " + std::to_string(prefix);
        return false;
    }
    Subnet subnet{*network, prefix};
    if ((toNumber(*network) & ~toNumber(subnet.mask())) != 0) {
        error = "subnet '" + text + "' has host bits set";
        return false;
    }
    if ((*network)[0] == 0) {
        // The scanner gives an address beginning with 0 a fresh row on every reply.
        error = "subnet '" + text + "' must not begin with 0";
        return false;
    }
    out = subnet;
    return true;
}

bool makeFleet(const FleetOptions& options, std::vector<SimDevice>& out, std::string& error) {
    struct Planned {
        Family family;
        Fault fault;
    };
    std::vector<Planned> plan;
    // Well-behaved devices are planned first, then each fault kind as a first-family/second-family
    // pair per count, then first-family BadKind devices; the draws follow this order, so adding
    // faulty devices leaves the earlier ones unchanged.
    for (int i = 0; i < options.firstFamily; ++i) plan.push_back({Family::First, Fault::None});
    for (int i = 0; i < options.secondFamily; ++i) plan.push_back({Family::Second, Fault::None});
    const std::pair<Fault, int> faulty[] = {{Fault::BadMagic, options.badMagic},
                                            {Fault::Truncated, options.truncated},
                                            {Fault::Oversize, options.oversize}};
    for (const auto& [fault, count] : faulty)
        for (int i = 0; i < count; ++i) {
            plan.push_back({Family::First, fault});
            plan.push_back({Family::Second, fault});
        }
    for (int i = 0; i < options.badKind; ++i) plan.push_back({Family::First, Fault::BadKind});

    const Subnet& subnet = options.subnet;
    // usableHosts visits every host, up to about 2^24 for a /8.
    const std::uint64_t hosts = subnet.usableHosts();
    if (plan.size() > hosts) {
        error = "subnet " + common::formatDotted(subnet.network) + "/" +
                std::to_string(subnet.prefix) + " has room for " + std::to_string(hosts) +
                " devices, not " + std::to_string(plan.size());
        return false;
    }

    Random random(options.seed);
    const std::uint32_t base = toNumber(subnet.network);
    // The gateway and DNS choices are offsets 1 to 3, inside the reserved first 16 hosts, so they
    // never collide with drawn device addresses.
    const common::Ipv4 gateway = fromNumber(base + 1);
    const common::Ipv4 dnsChoices[] = {gateway, fromNumber(base + 2), fromNumber(base + 3)};
    IdentityDraw draw(subnet);
    // Counters indexed by the family's numeric value, so numbers run 1, 2, … separately in each
    // family.
    int numberInFamily[3] = {0, 0, 0};

    out.clear();
    out.reserve(plan.size());
    for (const Planned& planned : plan) {
        SimDevice device;
        device.fault = planned.fault;
        DeviceSettings& s = device.settings;
        s.family = planned.family;

        // The draws per device (MAC, address, place, port, DNS, DHCP) must keep this order, or a
        // seed stops reproducing the same fleet.
        s.mac = draw.drawMac(random);
        s.ip = draw.drawAddress(random);
        s.mask = subnet.mask();
        s.gateway = gateway;

        const int number = ++numberInFamily[static_cast<int>(planned.family)];
        const char* place = kPlaces[random.below(kPlaces.size())];
        // At most 7 + 1 + 2 + 1 + 5 characters: fits both families' name fields.
        s.name = std::string(place) + (planned.family == Family::First ? "-c" : "-r") +
                 std::to_string(number);
        // A faulty device is named by its fault plus number, such as "truncated2"; the place was
        // still drawn, so the random sequence is the same either way.
        if (planned.fault != Fault::None)
            s.name = faultName(planned.fault) + std::to_string(number);
        s.name.resize(std::min(s.name.size(), reply::kFirstNameWidth));

        // Draws 0–5 give port 80, 6–7 give 8080, and 8–9 spend one more draw on a port from 1024
        // to 65023.
        const std::uint64_t portDraw = random.below(10);
        s.httpPort = portDraw < 6   ? 80
                     : portDraw < 8 ? 8080
                                    : static_cast<int>(1024 + random.below(64000));
        s.dns1 = dnsChoices[random.below(3)];
        s.dns2 = dnsChoices[random.below(3)];
        // Roughly 3 devices in 10 use DHCP.
        s.dhcp = random.below(10) < 3;
        out.push_back(std::move(device));
    }
    return true;
}

nlohmann::json seenByScanner(const DeviceSettings& device, std::size_t firstReplyLength) {
    const bool first = device.family == Family::First;
    nlohmann::json j;
    j["family"] = static_cast<int>(device.family);
    j["mac"] = common::formatMacColon(device.mac);
    j["ip"] = common::formatDotted(device.ip);
    j["mask"] = common::formatDotted(device.mask);
    j["gateway"] = common::formatDotted(device.gateway);
    j["name"] = device.name.substr(0, first ? reply::kFirstNameWidth : reply::kSecondNameWidth);
    // A second-family device always reports its port and IP mode but never DNS; a first-family
    // reply shorter than each minimum length leaves that field as 0 or null.
    j["http_port"] = !first || firstReplyLength >= reply::kFirstPortMinLength ? device.httpPort : 0;
    if (first && firstReplyLength >= reply::kFirstDnsMinLength)
        j["dns"] = {common::formatDotted(device.dns1), common::formatDotted(device.dns2)};
    else
        j["dns"] = nullptr;
    if (!first || firstReplyLength >= reply::kFirstIpModeMinLength)
        j["ip_mode"] = device.dhcp ? "dhcp" : "static";
    else
        j["ip_mode"] = nullptr;
    return j;
}

}  // namespace devsim
