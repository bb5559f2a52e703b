#include <gtest/gtest.h>

#include <list>
#include <random>

#include "common/Octets.h"
#include "scanner/app/ColumnSort.h"

namespace scanner::app {
namespace {

using net::DeviceRows;
using net::RowTexts;

DeviceRows rowsOf(const std::vector<RowTexts>& texts) {
    DeviceRows rows;
    for (const auto& t : texts) {
        const int at = rows.count();
        rows.insert(at, t.number);
        rows.setText(at, 1, t.name);
        rows.setText(at, 2, t.address);
    }
    return rows;
}

std::vector<std::string> column(const DeviceRows& rows, int c) {
    std::vector<std::string> out;
    for (int i = 0; i < rows.count(); ++i) out.push_back(rows.text(i, c));
    return out;
}

using Names = std::vector<std::string>;

// Each column's key: the first click puts the highest on top, the next the
// lowest, the one after the highest again.
struct KeyCase {
    const char* name;
    int column;
    std::vector<RowTexts> rows;
    Names highestFirst;  ///< the column's texts after the first click
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class ColumnSortKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ColumnSortKey, DescendingFirstThenAscendingThenDescending) {
    const KeyCase& c = GetParam();
    DeviceRows rows = rowsOf(c.rows);
    const Names lowestFirst(c.highestFirst.rbegin(), c.highestFirst.rend());
    ColumnSort sort;
    ASSERT_TRUE(sort.onHeaderClick(c.column, rows));
    EXPECT_EQ(column(rows, c.column), c.highestFirst);
    ASSERT_TRUE(sort.onHeaderClick(c.column, rows));
    EXPECT_EQ(column(rows, c.column), lowestFirst);
    ASSERT_TRUE(sort.onHeaderClick(c.column, rows));
    EXPECT_EQ(column(rows, c.column), c.highestFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnSortKey,
    ::testing::Values(KeyCase{"NamesByUnsignedBytes",
                              1,
                              {{"1", "ABC", "a"}, {"2", "abc", "b"}, {"3", "Abd", "c"}},
                              {"abc", "Abd", "ABC"}},
                      KeyCase{"PaddedAddressesNumerically",
                              2,
                              {{"1", "a", "192.168.001.002"}, {"2", "b", "192.168.001.010"}},
                              {"192.168.001.010", "192.168.001.002"}},
                      // As text "9" > "2" > "10"; by value 10 is the highest.
                      KeyCase{"HiddenNumberByDecimalValueNotText",
                              0,
                              {{"9", "a", ""}, {"10", "b", ""}, {"2", "c", ""}},
                              {"10", "9", "2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnSort, TextKeysCompareAsUnsignedBytesWithPrefixBelow) {
    // 0xE4 is above 'z' only when bytes are unsigned; "CAM" is a prefix of "CAM-2".
    DeviceRows rows =
        rowsOf({{"1", "CAM", ""}, {"2", "z", ""}, {"3", "\xE4", ""}, {"4", "CAM-2", ""}});
    ColumnSort sort;
    sort.onHeaderClick(1, rows);
    EXPECT_EQ(column(rows, 1), (Names{"\xE4", "z", "CAM-2", "CAM"}));
}

TEST(ColumnSort, EqualKeysSwapOnEveryClick) {
    DeviceRows rows = rowsOf({{"1", "CAM", "x"}, {"2", "CAM", "y"}});
    ColumnSort sort;
    sort.onHeaderClick(1, rows);
    EXPECT_EQ(column(rows, 0), (Names{"2", "1"}));
    sort.onHeaderClick(1, rows);
    EXPECT_EQ(column(rows, 0), (Names{"1", "2"}));
    sort.onHeaderClick(1, rows);
    EXPECT_EQ(column(rows, 0), (Names{"2", "1"}));
}

TEST(ColumnSort, EachColumnKeepsItsOwnDirection) {
    DeviceRows rows = rowsOf({{"1", "b", "010.000.000.001"}, {"2", "a", "010.000.000.002"}});
    ColumnSort sort;
    sort.onHeaderClick(1, rows);  // names: b on top
    sort.onHeaderClick(2, rows);  // addresses: first click, highest on top
    EXPECT_EQ(column(rows, 2), (Names{"010.000.000.002", "010.000.000.001"}));
    sort.onHeaderClick(1, rows);  // names: second click, ascending
    EXPECT_EQ(column(rows, 1), (Names{"a", "b"}));
    EXPECT_TRUE(sort.flag(2));
    EXPECT_FALSE(sort.flag(0));
}

TEST(ColumnSort, EmptyAndSingleRowListsStillToggleTheFlag) {
    DeviceRows empty;
    ColumnSort sort;
    EXPECT_TRUE(sort.onHeaderClick(1, empty));
    EXPECT_EQ(empty.count(), 0);
    EXPECT_TRUE(sort.flag(1));

    DeviceRows one = rowsOf({{"1", "only", "010.000.000.001"}});
    EXPECT_TRUE(sort.onHeaderClick(1, one));
    EXPECT_FALSE(sort.flag(1));
    EXPECT_EQ(one.snapshot(), (std::vector<RowTexts>{{"1", "only", "010.000.000.001"}}));
}

TEST(ColumnSort, ColumnOutsideTheListChangesNothing) {
    DeviceRows rows = rowsOf({{"1", "b", ""}, {"2", "a", ""}});
    rows.setJournalEnabled(true);
    ColumnSort sort;
    for (int k : {-1, 3, 100}) EXPECT_FALSE(sort.onHeaderClick(k, rows));
    EXPECT_EQ(column(rows, 1), (Names{"b", "a"}));
    EXPECT_TRUE(rows.takeChanges().empty());
    for (int k : {0, 1, 2}) EXPECT_FALSE(sort.flag(k));
}

// The reorder must look exactly like reading every row, sorting the copies
// with a merge that takes a later element only when it goes strictly before,
// deleting all rows and inserting each copy at the top. This is that
// algorithm, done the slow way on the rows themselves.
void slowReorder(int mode, DeviceRows& rows) {
    std::list<RowTexts> copies;
    for (int i = 0; i < rows.count(); ++i) copies.push_back(rows.row(i));
    std::list<RowTexts> sorted;
    for (auto& t : copies) {  // insertion after every element it does not go strictly before
        auto at = sorted.end();
        while (at != sorted.begin() && goesBefore(mode, t, *std::prev(at))) --at;
        sorted.insert(at, t);
    }
    while (rows.count() > 0) rows.remove(0);
    for (const auto& t : sorted) {
        rows.insert(0, t.number);
        rows.setText(0, 1, t.name);
        rows.setText(0, 2, t.address);
    }
}

TEST(ColumnSort, MatchesDeleteAllAndInsertOnTopForEveryMode) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> small(0, 5);
    std::vector<RowTexts> texts;
    for (int i = 0; i < 120; ++i) {
        // Few distinct keys, so ties are everywhere.
        texts.push_back(
            {std::to_string(small(random)) + (small(random) == 0 ? "x" : ""),
             std::string(static_cast<std::size_t>(small(random)), 'A' + small(random) % 2),
             common::formatPadded({10, 0, static_cast<std::uint8_t>(small(random)), 1})});
    }
    DeviceRows fast = rowsOf(texts);
    DeviceRows slow = rowsOf(texts);
    ColumnSort sort;
    for (int click : {1, 1, 2, 0, 1, 0, 2, 2, 0}) {
        const int mode = 2 * click + (sort.flag(click) ? 1 : 0);
        sort.onHeaderClick(click, fast);
        slowReorder(mode, slow);
        ASSERT_EQ(fast.snapshot(), slow.snapshot()) << "after a click on column " << click;
    }
}

// The time per click is measured in bench/bench_sort.cpp.
TEST(ColumnSort, TenThousandRowsReorder) {
    std::vector<RowTexts> texts;
    std::mt19937 random(11);
    for (int i = 0; i < 10000; ++i) {
        const auto r = random();
        texts.push_back({std::to_string(i + 1), "CAM-" + std::to_string(r % 997),
                         common::formatPadded({10, static_cast<std::uint8_t>(r >> 8),
                                               static_cast<std::uint8_t>(r >> 16),
                                               static_cast<std::uint8_t>(r >> 24)})});
    }
    DeviceRows rows = rowsOf(texts);
    ColumnSort sort;
    for (int column : {0, 1, 2}) sort.onHeaderClick(column, rows);
    EXPECT_EQ(rows.count(), 10000);
}

}  // namespace
}  // namespace scanner::app
