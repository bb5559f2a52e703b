/*
 * Turns what a search gathered in each FoundDevice into fixed-width DeviceRecord structures.
 * fillRecords makes two passes. The first settles each device's own MAC and counts how many
 * devices would borrow each neighbour-table MAC. The second applies a borrowed MAC only where
 * exactly one device uses it, then builds the record with toRecord. toRecord fills each field from
 * whichever read succeeded, leaves the field at its default when that read is absent, and converts
 * the result to the C layout.
 */
#include "searchlib/RecordFill.h"

#include <algorithm>

#include "DeviceRecordCodec.h"

namespace searchlib {

namespace {

template <std::size_t N>
void putText(std::array<std::uint8_t, N>& field, const std::string& text) {
    // The text is cut to the field width before it is written, so an overlong name or model is
    // shortened instead of overflowing the array.
    kovra::writeText(field, kovra::fittedText(text, N));
}

}  // namespace

common::Ipv4 recordAddress(const FoundDevice& device) {
    // The address that answered during the search comes first, then the first announced XAddr, and
    // with no XAddrs the address the announcement came from.
    if (device.service) return device.service->host;
    return device.xaddrs.empty() ? device.answeredFrom : device.xaddrs.front().host;
}

DeviceRecord toRecord(const FoundDevice& device) {
    kovra::RecordFields fields;
    fields.mac = device.mac;
    const common::Ipv4 address = recordAddress(device);
    fields.ip = address;
    // The port is 0 when neither an answering address nor an XAddr is known.
    fields.httpPort = device.service ? device.service->port
                                     : (device.xaddrs.empty() ? 0 : device.xaddrs.front().port);
    if (device.interfaces) {
        // The mask of the interface that carries the address we reached.
        for (const DeviceNetworkInterface& item : *device.interfaces) {
            for (const auto& [ip, prefix] : item.addresses) {
                if (ip != address) continue;
                // Prefix length to mask: prefix 24 gives 0xffffffff << 8 = 0xffffff00, which is
                // 255.255.255.0. Prefix 0 is handled apart because a 32-bit shift by 32 is
                // undefined. If the address appears more than once, the last match wins.
                const std::uint32_t bits =
                    prefix == 0 ? 0u : 0xffffffffu << (32 - static_cast<unsigned>(prefix));
                fields.subnetMask = {
                    static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
                    static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
            }
        }
    }
    // Only the first gateway and the first two DNS servers fit the record.
    if (device.gateways && !device.gateways->empty()) fields.gateway = device.gateways->front();
    if (device.dns) {
        if (!device.dns->servers.empty()) fields.dns1 = device.dns->servers[0];
        if (device.dns->servers.size() > 1) fields.dns2 = device.dns->servers[1];
    }
    if (device.protocols) {
        for (const ProtocolSetting& protocol : *device.protocols) {
            // If several RTSP entries are listed, the first port of the last one is kept.
            if (protocol.name == "RTSP" && !protocol.ports.empty()) {
                fields.rtspPort = protocol.ports.front();
            }
        }
    }
    // GetScopes says which scopes are Configurable; what it leaves out, the
    // discovery answer may still say.
    ScopeFields scopes = readScopes(device.scopes ? *device.scopes : device.discoveryScopes);
    // This only matters when GetScopes answered; otherwise scopes were already read from the
    // discovery scopes.
    if (device.scopes) {
        const ScopeFields announced = readScopes(device.discoveryScopes);
        if (scopes.name.empty()) scopes.name = announced.name;
        if (scopes.location.empty()) scopes.location = announced.location;
        if (scopes.hardware.empty()) scopes.hardware = announced.hardware;
    }
    putText(fields.deviceName, scopes.name);
    putText(fields.deviceLocation, scopes.location);
    if (device.information) putText(fields.firmwareVersion, device.information->firmwareVersion);
    // The model from GetDeviceInformation wins, with the hardware scope as the fallback.
    const std::string model = device.information && !device.information->model.empty()
                                  ? device.information->model
                                  : scopes.hardware;
    putText(fields.model, model);
    return kovra::toC(fields);
}

std::vector<DeviceRecord> fillRecords(std::vector<FoundDevice>& devices,
                                      const std::map<common::Ipv4, common::Mac>& neighbours) {
    // Neighbour MACs are held back until every device has been seen, because whether one may be
    // used depends on how many devices map to it.
    std::vector<std::optional<common::Mac>> fromNeighbours(devices.size());
    std::map<common::Mac, int> neighbourUses;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        FoundDevice& device = devices[i];
        const common::Ipv4 address = recordAddress(device);
        std::optional<common::Mac> mac;
        if (device.interfaces) {
            for (const DeviceNetworkInterface& item : *device.interfaces) {
                const bool carries =
                    std::any_of(item.addresses.begin(), item.addresses.end(),
                                [&](const auto& entry) { return entry.first == address; });
                // The interface that carries the record address wins. The first interface with any
                // MAC is only a fallback, and a carrying interface listed later replaces it.
                if (item.mac && (carries || !mac)) mac = item.mac;
            }
        }
        if (!mac && device.scopes) mac = readScopes(*device.scopes).mac;
        if (!mac) mac = readScopes(device.discoveryScopes).mac;
        // macFromDevice is set before any neighbour lookup, so a neighbour-table MAC never counts
        // as the device's own.
        device.macFromDevice = mac.has_value();
        device.mac = mac.value_or(common::Mac{});
        if (!mac) {
            if (const auto found = neighbours.find(address); found != neighbours.end()) {
                fromNeighbours[i] = found->second;
                ++neighbourUses[found->second];
            }
        }
    }
    std::vector<DeviceRecord> records;
    records.reserve(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        FoundDevice& device = devices[i];
        // Example: two devices whose addresses both map to MAC M in the neighbour table give
        // neighbourUses[M] = 2, so both keep the all-zero MAC.
        if (fromNeighbours[i] && neighbourUses[*fromNeighbours[i]] == 1) {
            device.mac = *fromNeighbours[i];
        }
        device.record = toRecord(device);
        // The record kept on the device and the one returned hold the same values, in device
        // order.
        records.push_back(*device.record);
    }
    return records;
}

}  // namespace searchlib
