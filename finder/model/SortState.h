#pragma once
// The list's order: one key and one direction for the whole process, shared by
// every column, plus the sort keys and the comparison that turn them into an
// order of rows.
//
// Keys compare ordinally, byte by byte as unsigned values: for ASCII that is
// character order, for valid UTF-8 it is code point order, and bytes that are
// not valid UTF-8 sort by their value. Text keys are the stored bytes up to
// the terminator (the whole field when there is none), with no case change.
//
// Rows whose keys are equal would otherwise stand in whatever order the sort
// happened to leave them, and could swap places at every refresh and header
// click, so that a user clicks the wrong one of two alike devices. They are
// ordered by MAC address, ascending whatever the direction, and rows equal in
// that too keep the library's order.

#include <cstdint>
#include <optional>
#include <string>

#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::model {

enum class SortKey { Model, DeviceName, DeviceLocation, Ip, Mac, FirmwareVersion };

class SortState {
public:
    SortKey key() const { return m_key; }
    /// 0 before the first header click, then +1 or -1.
    int direction() const { return m_direction; }

    /// A click on the header of a column (0..4): the direction turns from 0 to
    /// +1 or is negated, and the column's key becomes the sort key. Returns
    /// false and changes nothing for a column that does not exist.
    bool headerClicked(int column);

    /// Whether row a stands above row b.
    bool before(const kovra::RecordFields& a, const kovra::RecordFields& b) const;
    /// The same over keys made by sortKeyText() under key().
    bool before(const std::string& keyA, const common::Mac& macA, const std::string& keyB,
                const common::Mac& macB) const;

private:
    SortKey m_key = SortKey::Model;
    int m_direction = 0;
};

/// The key a column's header click sets, or nothing for a column that does not exist.
std::optional<SortKey> columnSortKey(int column);

/// The text an entry is ordered by under a key: the stored text for text
/// fields, "%03d-%03d-%03d-%03d" for ip, "%02x" * 6 for mac.
std::string sortKeyText(const kovra::RecordFields& record, SortKey key);

}  // namespace finder::model
