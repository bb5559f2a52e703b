/*
 * Builds the simulated ONVIF cameras from a seed and shows each one as a finder would list it.
 * makeOnvifFleet lays out a plan of well-behaved devices followed by each fault's count, checks
 * the options and the subnet's room, then draws every device's identity, settings and accounts
 * from one random stream in a fixed order. applyQuirk then adjusts each device for its fault
 * without drawing, so later devices keep their values. defaultScopes, latin1FromUtf8,
 * percentEncode and formatUuid produce the texts a device announces; listedByFinder and
 * seenByFinder give the expected finder output. Adding, removing or reordering a draw changes
 * every device after that point for the same seed.
 */
#include "tools/devsim/onvif/OnvifDevice.h"

#include <Kovra.h>

#include <array>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "DeviceRecordCodec.h"
#include "tools/devsim/IdentityDraw.h"

namespace devsim::onvif {

namespace {

// Names and places in several scripts, some with spaces, so that a finder's
// percent-decoding and UTF-8 handling are both exercised.
constexpr std::array<const char*, 10> kNames{
    "Lobby Cam", "Gate",   "Café Nord", "Dock", "Treppenhaus Süd",
    "東門",      "Garage", "Yard West", "Hall", "Entrée"};
constexpr std::array<const char*, 8> kLocations{"Building A", "Außenlager",     "倉庫 2",
                                                "Main Gate",  "Hall d'accueil", "Roof",
                                                "Parking P3", "Office"};
struct Model {
    const char* manufacturer;
    const char* model;
};
// One index picks manufacturer and model together, so a model always comes with its own maker.
constexpr std::array<Model, 4> kModels{
    Model{"Northgate Vision", "NV-2210"}, Model{"Northgate Vision", "NV-4410-IR"},
    Model{"Lumicam", "LC-Dome3"}, Model{"Orlo Optics", "OX-520"}};
// Port 80 appears twice, so two of the four indexes give it.
constexpr std::array<int, 4> kHttpPorts{80, 80, 8080, 8000};

// What sets a quirky device apart; k counts the devices of its kind. Draws
// nothing from the random stream, so that the devices after it stay as they were.
void applyQuirk(OnvifDevice& d, const std::vector<OnvifDevice>& before,
                const OnvifFleetOptions& options, std::size_t k) {
    NetworkSettings& n = d.network;
    switch (d.fault) {
        case OnvifFault::ClonedMac: {
            // The well-behaved devices come first: report one of theirs.
            const std::size_t plain = static_cast<std::size_t>(std::max(options.count, 1));
            // Picks among the first count devices, the well-behaved ones: with count 3, the cloned
            // device with k 4 copies before[1].
            d.mac = before[k % std::min(plain, before.size())].mac;
            break;
        }
        case OnvifFault::Dhcp:
            n.dhcp = true;
            break;
        case OnvifFault::TwoHttpPorts:
            // Overrides the drawn port, so the pair is always 80 and 8080.
            n.httpPort = 80;
            n.extraHttpPort = 8080;
            break;
        case OnvifFault::HttpsOnly:
            n.httpEnabled = false;
            n.httpsEnabled = true;
            // HTTP is off but the port fields are still set, so the device's JSON shows fixed
            // values.
            n.httpPort = 80;
            n.httpsPort = 443;
            break;
        case OnvifFault::ExtraScopes:
            // k + 1 numbers the second name, so each such device's extra name is distinct; %20 is
            // the encoded space.
            d.extraScopes = {"onvif://www.onvif.org/name/Zweitname%20" + std::to_string(k + 1),
                             "onvif://www.onvif.org/location/country/Norge",
                             "onvif://www.onvif.org/location/city/Troms%C3%B8"};
            break;
        case OnvifFault::Latin1Name:
            // Replaces the drawn name; latin1Scopes makes defaultScopes encode these texts as
            // Latin-1 bytes.
            d.name = "Caméra Entrée " + std::to_string(k + 1);
            d.location = "Façade Süd";
            d.latin1Scopes = true;
            break;
        case OnvifFault::BasicOnly:
            // Replaces the auth pattern set from the device number: Basic only, with no anonymous
            // reads.
            d.acceptsDigest = false;
            d.acceptsUsernameToken = false;
            d.acceptsBasic = true;
            d.anonymousReads = false;
            break;
        case OnvifFault::ForeignXAddr:
            // foreignHosts is checked to be non-empty before any device is built, so the modulo
            // has a divisor.
            d.xaddrHost = options.foreignHosts[k % options.foreignHosts.size()];
            break;
        default:
            break;
    }
}

}  // namespace

// These names start each faulty device's name and fill the "fault" field of the details.
const char* onvifFaultName(OnvifFault fault) {
    switch (fault) {
        case OnvifFault::None:
            return "none";
        case OnvifFault::Silent:
            return "silent";
        case OnvifFault::Malformed:
            return "malformed";
        case OnvifFault::DoubleDiscovery:
            return "double-discovery";
        case OnvifFault::UnreachableXAddr:
            return "unreachable-xaddr";
        case OnvifFault::ClonedMac:
            return "cloned-mac";
        case OnvifFault::Dhcp:
            return "dhcp";
        case OnvifFault::TwoHttpPorts:
            return "two-http-ports";
        case OnvifFault::HttpsOnly:
            return "https-only";
        case OnvifFault::DnsFails:
            return "dns-fails";
        case OnvifFault::ExtraScopes:
            return "extra-scopes";
        case OnvifFault::Latin1Name:
            return "latin1-name";
        case OnvifFault::BasicOnly:
            return "basic-only";
        case OnvifFault::ForeignXAddr:
            return "foreign-xaddr";
        case OnvifFault::RebootRefused:
            return "reboot-refused";
    }
    // Reached only for a value outside the enum, since every enumerator returns above.
    return "?";
}

// Both ends are handled apart because shifting a 32-bit value by 32 is undefined; /24 gives ~0 <<
// 8 = 255.255.255.0.
common::Ipv4 prefixToMask(int prefixLength) {
    if (prefixLength <= 0) return {0, 0, 0, 0};
    if (prefixLength >= 32) return {255, 255, 255, 255};
    return fromNumber(~std::uint32_t{0} << (32 - prefixLength));
}

std::string formatUuid(std::uint64_t high, std::uint64_t low) {
    // A version-4 layout, so that clients that check the form accept it.
    high = (high & ~std::uint64_t{0xF000}) | 0x4000;
    // The top two bits of low become 10, so the fourth group starts with 8, 9, a or b.
    low = (low & ~(std::uint64_t{0xC} << 60)) | (std::uint64_t{0x8} << 60);
    char text[40];
    // Fields are 8, 4, 4, 4 and 12 hex digits, 36 characters, within the 40-byte buffer.
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

std::string latin1FromUtf8(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Two-byte sequences led by C2 or C3 cover U+0080 to U+00FF: "é" is C3 A9, giving (3 << 6)
        // | 0x29 = 0xE9.
        if ((byte == 0xC2 || byte == 0xC3) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            out += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
            ++i;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            // Any other non-ASCII byte, including a C2 or C3 at the very end, becomes one '?'.
            out += '?';
        }
    }
    return out;
}

// Order: the four fixed scopes, the MAC scope if any, name, location, then extraScopes as given.
std::vector<std::string> defaultScopes(const OnvifDevice& device) {
    std::vector<std::string> scopes{
        std::string(::onvif::scope::kPrefix) + "type/video_encoder",
        std::string(::onvif::scope::kPrefix) + "type/Network_Video_Transmitter",
        std::string(::onvif::scope::kPrefix) + "Profile/Streaming",
        std::string(::onvif::scope::kPrefix) + "hardware/" + percentEncode(device.model),
    };
    if (device.macScope) {
        char mac[16];
        // Six bytes as twelve lowercase hex digits with no separators, which fits the 16-byte
        // buffer.
        std::snprintf(mac, sizeof mac, "%02x%02x%02x%02x%02x%02x", device.mac[0], device.mac[1],
                      device.mac[2], device.mac[3], device.mac[4], device.mac[5]);
        scopes.push_back(std::string(::onvif::scope::kPrefix) + "MacAddress/" + mac);
    }
    const auto encoded = [&](const std::string& text) {
        // Latin-1 conversion happens before percent-encoding, so "é" becomes %E9 rather than
        // %C3%A9.
        return percentEncode(device.latin1Scopes ? latin1FromUtf8(text) : text);
    };
    scopes.push_back(std::string(::onvif::scope::kPrefix) + "name/" + encoded(device.name));
    scopes.push_back(std::string(::onvif::scope::kPrefix) + "location/" + encoded(device.location));
    scopes.insert(scopes.end(), device.extraScopes.begin(), device.extraScopes.end());
    return scopes;
}

bool makeOnvifFleet(const OnvifFleetOptions& options, std::uint64_t seed, const Subnet& subnet,
                    const std::vector<SimDevice>& other, std::vector<OnvifDevice>& out,
                    std::string& error) {
    // Plan order decides device order: count well-behaved devices, then each fault's devices in
    // the table's order.
    std::vector<OnvifFault> plan(static_cast<std::size_t>(options.count), OnvifFault::None);
    const std::pair<OnvifFault, int> faulty[] = {
        {OnvifFault::Silent, options.silent},
        {OnvifFault::Malformed, options.malformed},
        {OnvifFault::DoubleDiscovery, options.doubleDiscovery},
        {OnvifFault::UnreachableXAddr, options.unreachableXAddr},
        {OnvifFault::ClonedMac, options.clonedMac},
        {OnvifFault::Dhcp, options.dhcp},
        {OnvifFault::TwoHttpPorts, options.twoHttpPorts},
        {OnvifFault::HttpsOnly, options.httpsOnly},
        {OnvifFault::DnsFails, options.dnsFails},
        {OnvifFault::ExtraScopes, options.extraScopes},
        {OnvifFault::Latin1Name, options.latin1Name},
        {OnvifFault::BasicOnly, options.basicOnly},
        {OnvifFault::ForeignXAddr, options.foreignXAddr}};
    for (const auto& [fault, count] : faulty)
        plan.insert(plan.end(), static_cast<std::size_t>(count), fault);

    // When every planned device is a cloned one, there is no other MAC to report.
    if (options.clonedMac > 0 && plan.size() == static_cast<std::size_t>(options.clonedMac)) {
        error = "--onvif-cloned-mac needs another ONVIF device whose MAC it reports";
        return false;
    }
    if (options.foreignXAddr > 0 && options.foreignHosts.empty()) {
        error = "--onvif-foreign-xaddr needs a host to name";
        return false;
    }

    IdentityDraw draw(subnet);
    // Reserving the UDP devices' addresses and MACs keeps the draws below from repeating them.
    for (const SimDevice& d : other) draw.reserve(d.settings.ip, d.settings.mac);
    const std::uint64_t hosts = subnet.usableHosts();
    // Room counts the ONVIF plan plus everything already reserved, and the message names both
    // numbers.
    if (plan.size() + draw.addressesTaken() > hosts) {
        error = "subnet " + common::formatDotted(subnet.network) + "/" +
                std::to_string(subnet.prefix) + " has room for " + std::to_string(hosts) +
                " devices, not " + std::to_string(plan.size() + draw.addressesTaken());
        return false;
    }

    // A stream of its own, so that adding ONVIF devices leaves the UDP ones as they were.
    Random random(seed ^ 0x6F6E7669665F6465ULL);
    const std::uint32_t base = toNumber(subnet.network);
    const common::Ipv4 gateway = fromNumber(base + 1);
    // DNS servers come from the gateway, the next two addresses after it, or one fixed address;
    // dns1 and dns2 may match.
    const common::Ipv4 dnsChoices[] = {
        gateway, fromNumber(base + 2), fromNumber(base + 3), {9, 9, 9, 9}};

    out.clear();
    out.reserve(plan.size());
    int number = 0;
    std::map<OnvifFault, std::size_t> countOf;  // devices of each fault so far
    for (const OnvifFault fault : plan) {
        OnvifDevice d;
        d.fault = fault;
        // Two draws fill the UUID's 128 bits; formatUuid then sets its version and variant bits.
        d.endpoint = "urn:uuid:" + formatUuid(random.next(), random.next());
        d.mac = draw.drawMac(random);
        const common::Ipv4 address = draw.drawAddress(random);

        const Model& model = kModels[random.below(kModels.size())];
        d.manufacturer = model.manufacturer;
        d.model = model.model;
        // Gives texts like "V1.7.79 build 21590": major 1-5, minor 0-9, patch 0-99, build
        // 21000-29999.
        d.firmware = "V" + std::to_string(1 + random.below(5)) + "." +
                     std::to_string(random.below(10)) + "." + std::to_string(random.below(100)) +
                     " build 2" + std::to_string(1000 + random.below(9000));
        char serial[24];
        // Ten digits, zero-padded, from a draw below 10^10.
        std::snprintf(serial, sizeof serial, "SN%010llu",
                      static_cast<unsigned long long>(random.below(10000000000ULL)));
        d.serial = serial;
        // The name is drawn even when a fault replaces it, so the stream stays in step for later
        // devices.
        d.name =
            std::string(kNames[random.below(kNames.size())]) + " " + std::to_string(number + 1);
        if (fault != OnvifFault::None)
            d.name = std::string(onvifFaultName(fault)) + " " + std::to_string(number + 1);
        d.location = kLocations[random.below(kLocations.size())];
        d.macScope = random.below(2) == 0;

        NetworkSettings& n = d.network;
        n.ip = address;
        n.prefixLength = subnet.prefix;
        n.gateway = gateway;
        n.dns1 = dnsChoices[random.below(4)];
        n.dns2 = dnsChoices[random.below(4)];
        n.httpPort = kHttpPorts[random.below(kHttpPorts.size())];
        // About one device in four, by index, serves RTSP on 8554.
        n.rtspPort = random.below(4) == 0 ? 8554 : 554;

        if (options.credentials.empty()) {
            d.accounts.push_back({"admin", "admin", UserLevel::Administrator});
        } else {
            const auto& [user, password] =
                options.credentials[static_cast<std::size_t>(number) % options.credentials.size()];
            d.accounts.push_back({user, password, UserLevel::Administrator});
        }

        // Number 0 takes both, 1 Digest only and 2 UsernameToken only, repeating every three
        // devices.
        d.acceptsDigest = number % 3 != 2;
        d.acceptsUsernameToken = number % 3 != 1;
        // The clock draw happens only for these numbers; the offset is 2 to 9 hours either way
        // plus up to 3599 seconds.
        if (number % 4 == 3) {
            const auto hours = static_cast<int>(2 + random.below(8));
            d.clockOffset = std::chrono::hours(random.below(2) == 0 ? hours : -hours) +
                            std::chrono::seconds(random.below(3600));
        }
        d.anonymousReads = number % 5 == 4;
        // countOf gives k, the device's index among its fault kind, starting at 0; applyQuirk runs
        // after all draws, so it never shifts the stream.
        applyQuirk(d, out, options, countOf[fault]++);
        out.push_back(std::move(d));
        ++number;
    }
    return true;
}

const char* authName(const OnvifDevice& device) {
    // Basic counts only when it is the sole method; a device with neither Digest nor UsernameToken
    // and no Basic falls through to "usernametoken".
    if (device.acceptsBasic && !device.acceptsDigest && !device.acceptsUsernameToken)
        return "basic";
    return device.acceptsDigest && device.acceptsUsernameToken ? "both"
           : device.acceptsDigest                              ? "digest"
                                                               : "usernametoken";
}

// Only these faults leave a device fully readable by a finder; the rest are expected only in the
// details output.
bool listedByFinder(const OnvifDevice& device) {
    switch (device.fault) {
        case OnvifFault::None:
        case OnvifFault::DoubleDiscovery:
        case OnvifFault::UnreachableXAddr:
        case OnvifFault::ClonedMac:
        case OnvifFault::Dhcp:
        case OnvifFault::TwoHttpPorts:
        case OnvifFault::ExtraScopes:
            return true;
        default:
            // Silent, malformed, or read in part or in a way that is the
            // finder's to choose: --details lists them.
            return false;
    }
}

nlohmann::ordered_json seenByFinder(const OnvifDevice& device, bool details) {
    // A finder's record holds each text with its terminator in a fixed width,
    // so it shows "V1.7.79 build 21590" as "V1.7.79 build 2". The details
    // keep the device's own texts, as any ONVIF client reads them.
    const auto shown = [details](const std::string& text, std::size_t width) {
        // Without details, each text is cut to what the finder's fixed-width record can hold.
        return details ? text : kovra::fittedText(text, width);
    };
    nlohmann::ordered_json j;
    const NetworkSettings& n = device.network;
    j["name"] = shown(device.name, KOVRA_LONG_TEXT_WIDTH);
    j["location"] = shown(device.location, KOVRA_LONG_TEXT_WIDTH);
    // Addresses and the mask are written as text; the mask comes from the prefix length.
    j["ip"] = common::formatDotted(n.ip);
    j["mac"] = common::formatMacColon(device.mac);
    j["mask"] = common::formatDotted(prefixToMask(n.prefixLength));
    j["gateway"] = common::formatDotted(n.gateway);
    j["dns"] = {common::formatDotted(n.dns1), common::formatDotted(n.dns2)};
    j["http_port"] = n.httpPort;
    j["rtsp_port"] = n.rtspPort;
    j["firmware"] = shown(device.firmware, KOVRA_SHORT_TEXT_WIDTH);
    j["model"] = shown(device.model, KOVRA_SHORT_TEXT_WIDTH);
    // The simulator's own facts appear only with details; credentials never appear in either form.
    if (details) {
        j["endpoint"] = device.endpoint;
        j["auth"] = authName(device);
        j["anonymous"] = device.anonymousReads;
        j["clock_offset_s"] = device.clockOffset.count();
        j["fault"] = onvifFaultName(device.fault);
        if (n.extraHttpPort != 0) j["http_ports"] = {n.httpPort, n.extraHttpPort};
        if (n.httpsEnabled) j["https_port"] = n.httpsPort;
        if (n.dhcp) j["dhcp"] = true;
        if (!device.xaddrHost.empty()) j["xaddr_host"] = device.xaddrHost;
        // The scope list is shown only when it differs from the ordinary form, by extra scopes or
        // Latin-1 encoding.
        if (!device.extraScopes.empty() || device.latin1Scopes) j["scopes"] = defaultScopes(device);
    }
    return j;
}

}  // namespace devsim::onvif
