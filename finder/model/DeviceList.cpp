/*
 * Rebuilds the list in three steps: it checks the count and the array, decodes each fixed-size
 * record from the array's raw bytes, and orders the copies through SortState with a stable sort of
 * row indices.
 */
#include "finder/model/DeviceList.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <span>
#include <string>

namespace finder::model {

RebuildResult DeviceList::rebuild(const DeviceRecord* array, std::int32_t count,
                                  const SortState& order) {
    // Clearing comes first, so every early return, whether Ok or an error, leaves the list empty.
    m_entries.clear();
    // The count is tested before the array, so a null array with a count of 0 gives Ok.
    if (count == 0) return RebuildResult::Ok;
    if (count < 0) return RebuildResult::NegativeCount;
    if (count > KOVRA_MAX_RECORDS) return RebuildResult::CountTooLarge;
    if (array == nullptr) return RebuildResult::NullArray;

    // The array is viewed as count * kSize bytes, and each slice of kSize bytes is decoded on its
    // own.
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(array),
        static_cast<std::size_t>(count) * kovra::record::kSize);
    m_entries.reserve(static_cast<std::size_t>(count));
    for (std::size_t offset = 0; offset < bytes.size(); offset += kovra::record::kSize)
        m_entries.push_back(*kovra::decodeRecord(bytes.subspan(offset, kovra::record::kSize)));

    // Each key once, not once per comparison.
    std::vector<std::string> keys;
    keys.reserve(m_entries.size());
    for (const auto& entry : m_entries) keys.push_back(sortKeyText(entry, order.key()));
    // Indices are sorted instead of records so that keys[i] stays matched to m_entries[i].
    // stable_sort keeps array order for rows equal in both key and MAC.
    std::vector<std::size_t> rows(m_entries.size());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        return order.before(keys[a], m_entries[a].mac, keys[b], m_entries[b].mac);
    });
    // The records are copied out in sorted order and then replace the unsorted ones.
    std::vector<kovra::RecordFields> sorted;
    sorted.reserve(rows.size());
    for (std::size_t row : rows) sorted.push_back(m_entries[row]);
    m_entries = std::move(sorted);
    return RebuildResult::Ok;
}

}  // namespace finder::model
