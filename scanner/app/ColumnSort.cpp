#include "scanner/app/ColumnSort.h"

#include <algorithm>
#include <string_view>

#include "common/Decimal.h"

namespace scanner::app {

namespace {

/// Byte order without locale: unsigned 8-bit values, a prefix below the longer text.
int compareBytes(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int compareKeys(int column, const net::RowTexts& a, const net::RowTexts& b) {
    switch (column) {
        case 0: {
            const int x = common::leadingDecimal(a.number);
            const int y = common::leadingDecimal(b.number);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case 1:
            return compareBytes(a.name, b.name);
        default:
            return compareBytes(a.address, b.address);
    }
}

}  // namespace

bool goesBefore(int mode, const net::RowTexts& a, const net::RowTexts& b) {
    const int order = compareKeys(mode / 2, a, b);
    return mode % 2 == 0 ? order < 0 : order > 0;
}

std::vector<net::RowTexts> reorderedRows(std::vector<net::RowTexts> rows, int mode) {
    // Sorting positions over precomputed keys keeps a click on ten thousand
    // rows from parsing or moving texts in every comparison.
    const int keyColumn = mode / 2;
    const bool ascending = mode % 2 == 0;
    std::vector<int> numbers;
    if (keyColumn == 0) {
        numbers.reserve(rows.size());
        for (const auto& row : rows) numbers.push_back(common::leadingDecimal(row.number));
    }
    const auto key = [&](std::size_t i) -> std::string_view {
        return keyColumn == 1 ? rows[i].name : rows[i].address;
    };
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable sort takes a later element ahead of an earlier one only when it
    // goes strictly before it, so equal keys keep their order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = keyColumn == 0 ? (numbers[a] < numbers[b]   ? -1
                                        : numbers[a] > numbers[b] ? 1
                                                                  : 0)
                                     : compareBytes(key(a), key(b));
        return ascending ? c < 0 : c > 0;
    });
    // Each sorted row lands on top of the previous ones: the screen shows the reverse.
    std::vector<net::RowTexts> shown;
    shown.reserve(rows.size());
    for (auto it = order.rbegin(); it != order.rend(); ++it) shown.push_back(std::move(rows[*it]));
    return shown;
}

bool ColumnSort::onHeaderClick(int column, net::DeviceRows& rows) {
    if (column < 0 || column > 2) return false;
    auto& flag = m_flags[static_cast<std::size_t>(column)];
    const int mode = 2 * column + (flag ? 1 : 0);
    flag = !flag;
    // Every row is replaced, even with fewer than two, so no old row stays highlighted.
    rows.replaceAll(reorderedRows(rows.snapshot(), mode));
    return true;
}

}  // namespace scanner::app
