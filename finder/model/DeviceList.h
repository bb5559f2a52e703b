#pragma once
// The list the main window shows: copies of the library's records in row
// order, rebuilt whole from the library's array after every search and every
// header click. Between rebuilds the Setup window may change one entry in
// place.
//
// The array comes from another party's code, so rebuild() checks what it can
// before it reads: a null array, a negative count and a count above
// KOVRA_MAX_RECORDS give an empty list and say so. What it cannot check (an
// array shorter than its count) is listed in Kovra.h for library writers.

#include <cstdint>
#include <vector>

#include "finder/model/SortState.h"
#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::model {

enum class RebuildResult {
    Ok,
    NullArray,      // a null array with a count above zero
    NegativeCount,  // a count below zero
    CountTooLarge   // more than KOVRA_MAX_RECORDS: taken for garbage, nothing read
};

class DeviceList {
public:
    /// Copies count records from the array, in array order, then sorts them.
    /// A count of 0 gives an empty list whatever the array.
    RebuildResult rebuild(const DeviceRecord* array, std::int32_t count, const SortState& order);

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    /// Entries top row first.
    const std::vector<kovra::RecordFields>& entries() const { return m_entries; }
    /// The record behind a row, changed in place by the Setup window. Row must be below size().
    kovra::RecordFields& entry(std::size_t row) { return m_entries.at(row); }
    const kovra::RecordFields& entry(std::size_t row) const { return m_entries.at(row); }

private:
    std::vector<kovra::RecordFields> m_entries;
};

}  // namespace finder::model
