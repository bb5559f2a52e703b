#pragma once
// Reordering the device list on a header click.
//
// Each column has a direction flag that flips on every click of its header
// and lives for the whole run (Search does not reset it). The rows are sorted
// stably by the clicked column and then laid out as if each had been inserted
// on top of the ones before, so the screen shows the reverse of the sorted
// order: the first click on a column puts its largest key on top.

#include <array>
#include <vector>

#include "scanner/net/DeviceRows.h"

namespace scanner::app {

/// a goes before b under mode (2 * column + direction flag before the click):
/// even modes ascending, odd modes descending; column 0 by its decimal value,
/// columns 1 and 2 as unsigned bytes with a prefix below the longer text.
bool goesBefore(int mode, const net::RowTexts& a, const net::RowTexts& b);

/// The rows in the order the screen shows them after a reorder in mode:
/// sorted stably (equal keys keep their order), then reversed.
std::vector<net::RowTexts> reorderedRows(std::vector<net::RowTexts> rows, int mode);

class ColumnSort {
public:
    /// Reorders rows for a click on column's header; a column outside 0..2
    /// changes nothing. Returns whether a reorder ran.
    bool onHeaderClick(int column, net::DeviceRows& rows);

    bool flag(int column) const { return m_flags.at(static_cast<std::size_t>(column)); }

private:
    std::array<bool, 3> m_flags{};
};

}  // namespace scanner::app
