/*
 * Maps header columns to sort keys, changes the direction on each click and renders a record's key
 * as text. Two rows are compared by that text, with the MAC breaking ties. IP keys are zero-padded
 * so that text order matches numeric order. DeviceList builds each key once and uses the string
 * overload, while the record overload builds both keys on every call.
 */
#include "finder/model/SortState.h"

#include <algorithm>
#include <cstdio>

namespace finder::model {

// Columns 0 to 4 are in header order. Model has no column, so it is only ever the initial key.
std::optional<SortKey> columnSortKey(int column) {
    switch (column) {
        case 0:
            return SortKey::DeviceName;
        case 1:
            return SortKey::DeviceLocation;
        case 2:
            return SortKey::Ip;
        case 3:
            return SortKey::Mac;
        case 4:
            return SortKey::FirmwareVersion;
        default:
            return std::nullopt;
    }
}

bool SortState::headerClicked(int column) {
    const auto key = columnSortKey(column);
    if (!key) return false;
    // The first click gives +1, and every later click negates the direction, even on another
    // column: clicking column 2 after column 0 at +1 gives -1 under the new key.
    m_direction = m_direction == 0 ? 1 : -m_direction;
    m_key = *key;
    return true;
}

std::string sortKeyText(const kovra::RecordFields& record, SortKey key) {
    // 32 bytes holds both forms: an IP of byte values needs 15 characters and a MAC needs 12.
    char buffer[32];
    switch (key) {
        case SortKey::Model:
            return std::string(kovra::fieldText(record.model));
        case SortKey::DeviceName:
            return std::string(kovra::fieldText(record.deviceName));
        case SortKey::DeviceLocation:
            return std::string(kovra::fieldText(record.deviceLocation));
        case SortKey::FirmwareVersion:
            return std::string(kovra::fieldText(record.firmwareVersion));
        case SortKey::Ip:
            std::snprintf(buffer, sizeof buffer, "%03d-%03d-%03d-%03d", record.ip[0], record.ip[1],
                          record.ip[2], record.ip[3]);
            return buffer;
        case SortKey::Mac:
            std::snprintf(buffer, sizeof buffer, "%02x%02x%02x%02x%02x%02x", record.mac[0],
                          record.mac[1], record.mac[2], record.mac[3], record.mac[4],
                          record.mac[5]);
            return buffer;
    }
    // Reached only for a value outside the enumerators, which gives an empty key.
    return {};
}

namespace {

// Ordinal: unsigned bytes, so that non-ASCII text sorts after ASCII whatever char's signedness.
int compareOrdinal(const std::string& a, const std::string& b) {
    // When one string is a prefix of the other, the shorter sorts first: "ab" comes before "abc".
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

bool SortState::before(const std::string& keyA, const common::Mac& macA, const std::string& keyB,
                       const common::Mac& macB) const {
    const int order = compareOrdinal(keyA, keyB);
    if (order != 0) {
        // ip runs the other way: descending at 0 and +1, ascending at -1.
        const bool ascending = m_key == SortKey::Ip ? m_direction == -1 : m_direction != -1;
        return ascending ? order < 0 : order > 0;
    }
    // The tie-break ignores the direction. When both MACs are also equal it is false both ways,
    // which leaves those rows in the order stable_sort was given.
    return macA < macB;
}

bool SortState::before(const kovra::RecordFields& a, const kovra::RecordFields& b) const {
    return before(sortKeyText(a, m_key), a.mac, sortKeyText(b, m_key), b.mac);
}

}  // namespace finder::model
