/*
 * Keeps the last search's records in list order and formats their row texts. rebuild copies the
 * records and stable-sorts them by a string key that key() builds per column. A clickHeader
 * therefore shows only after the next rebuild. rowTexts and webPageUrl format one record
 * regardless of the sort.
 */
#include "finder/app/DeviceRows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/text/Utf8.h"

namespace finder::app {

namespace {

std::string key(const kovra::RecordFields& r, int column) {
    char buffer[32];
    switch (column) {
        case 0:
            return std::string(kovra::fieldText(r.deviceName));
        case 1:
            return std::string(kovra::fieldText(r.deviceLocation));
        case 2:
            std::snprintf(buffer, sizeof buffer, "%03d-%03d-%03d-%03d", r.ip[0], r.ip[1], r.ip[2],
                          r.ip[3]);
            return buffer;
        case 3:
            std::snprintf(buffer, sizeof buffer, "%02x%02x%02x%02x%02x%02x", r.mac[0], r.mac[1],
                          r.mac[2], r.mac[3], r.mac[4], r.mac[5]);
            return buffer;
        case 4:
            return std::string(kovra::fieldText(r.firmwareVersion));
        // Any other column, the initial -1 included, sorts by model.
        default:
            return std::string(kovra::fieldText(r.model));
    }
}

}  // namespace

void DeviceRows::rebuild(const std::vector<kovra::RecordFields>& records) {
    m_records = records;
    const bool descending = (m_key == 2) ? m_direction >= 0 : m_direction < 0;
    // Stable, so rows with equal keys keep the order in which the records came.
    std::stable_sort(m_records.begin(), m_records.end(), [&](const auto& a, const auto& b) {
        return descending ? key(b, m_key) < key(a, m_key) : key(a, m_key) < key(b, m_key);
    });
}

void DeviceRows::clickHeader(int column) {
    // The first click sets direction 1, and each later click flips it, whichever column was
    // clicked; the direction is not kept per column.
    m_direction = m_direction == 0 ? 1 : -m_direction;
    m_key = column;
}

std::array<std::string, 5> DeviceRows::texts(std::size_t row) const {
    return rowTexts(m_records.at(row));
}

std::array<std::string, 5> rowTexts(const kovra::RecordFields& r) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", r.mac[0], r.mac[1], r.mac[2],
                  r.mac[3], r.mac[4], r.mac[5]);
    std::string firmware = common::text::latin1ToUtf8(kovra::fieldText(r.firmwareVersion));
    // The firmware column is shown upper-cased, one byte at a time.
    for (auto& c : firmware) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {common::text::repairUtf8(kovra::fieldText(r.deviceName)),
            common::text::repairUtf8(kovra::fieldText(r.deviceLocation)),
            common::formatDotted(r.ip), mac, firmware};
}

std::string webPageUrl(const kovra::RecordFields& record) {
    return "http://" + common::formatDotted(record.ip) + ":" + std::to_string(record.httpPort);
}

}  // namespace finder::app
