// DeviceRows keeps screen order in slots with a counting tree; a plain vector
// of rows is the reference it must always agree with.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "common/Decimal.h"
#include "scanner/net/DeviceRows.h"

namespace {

using scanner::net::DeviceRows;
using scanner::net::RowChange;
using scanner::net::RowTexts;

/// The obvious implementation: a vector, linear scans.
struct ReferenceRows {
    // Rows in screen order: index i is screen position i.
    std::vector<RowTexts> rows;

    // Both finds compare through common::leadingDecimal, so texts such as "", " 7" or "x" match
    // however that function reads them, the same way DeviceRows must.
    int findFirst(int number) const {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (common::leadingDecimal(rows[i].number) == number) return static_cast<int>(i);
        return -1;
    }
    // Scans from the bottom; the i-- > 0 form visits index 0 and stops without the unsigned
    // counter wrapping.
    int findLast(int number) const {
        for (std::size_t i = rows.size(); i-- > 0;)
            if (common::leadingDecimal(rows[i].number) == number) return static_cast<int>(i);
        return -1;
    }
};

// step tags the failure with the step at which the two lists parted.
void expectSame(const DeviceRows& rows, const ReferenceRows& reference, int step) {
    ASSERT_EQ(rows.count(), static_cast<int>(reference.rows.size())) << "step " << step;
    ASSERT_EQ(rows.snapshot(), reference.rows) << "step " << step;
}

// Numbers drawn from a small range so that duplicates are common, and texts
// that do not all read as plain numbers ("", " 7", "x").
std::string numberText(std::mt19937& random) {
    // pick runs 0 to 39: 0 gives an empty text, 1 a non-number, 2 a number after a space, and the
    // other 37 a plain number from 0 to 29.
    const int pick = static_cast<int>(random() % 40);
    if (pick == 0) return "";
    if (pick == 1) return "x";
    if (pick == 2) return " " + std::to_string(random() % 30);
    return std::to_string(random() % 30);
}

TEST(DeviceRowsModel, AgreesWithAVectorThroughGrowthCompactionAndShrink) {
    // Fixed seed, so every run replays the same operations and a failing step can be reproduced.
    std::mt19937 random(20240611);
    DeviceRows rows;
    ReferenceRows reference;
    // An index in [0, count); callers never pass zero, since an empty list always takes the insert
    // branch, which passes count + 1.
    auto randomPosition = [&](int count) {
        return static_cast<int>(random() % static_cast<unsigned>(count));
    };

    // Phases: grow to thousands of rows, then remove most of them (dead slots
    // then outnumber live ones and the slots are compacted), then churn.
    struct Phase {
        int steps;
        // Weights out of 20: a roll below insertWeight inserts, below insertWeight + removeWeight
        // removes, anything else edits. With {6000, 8, 1, 0} that is 8/20 inserts, 1/20 removes
        // and 11/20 edits.
        int insertWeight;
        int removeWeight;
        unsigned middleInsertOneIn;  // 0: never; a middle insert re-lays every slot
    };
    // Grow, shrink hard, churn with one insert in 16 placed mid-list, grow again, then shrink hard
    // again, ending on the same compaction path a second time.
    const Phase phases[] = {
        {6000, 8, 1, 0}, {6000, 1, 8, 0}, {6000, 4, 4, 16}, {4000, 6, 3, 0}, {6000, 1, 9, 0}};
    int step = 0;
    for (const Phase& phase : phases) {
        for (int i = 0; i < phase.steps; ++i, ++step) {
            const int count = rows.count();
            const int dice = static_cast<int>(random() % 20);
            // An empty list always inserts, so the remove and edit branches never draw from zero
            // rows.
            if (dice < phase.insertWeight || count == 0) {
                // Mostly at the end, as the table adds rows; sometimes in the middle.
                const bool middle =
                    phase.middleInsertOneIn != 0 && random() % phase.middleInsertOneIn == 0;
                // A middle position ranges over 0..count, so the end itself can still be drawn.
                const int position = middle ? randomPosition(count + 1) : count;
                std::string number = numberText(random);
                rows.insert(position, number);
                reference.rows.insert(reference.rows.begin() + position, RowTexts{number, {}, {}});
            } else if (dice < phase.insertWeight + phase.removeWeight) {
                const int position = randomPosition(count);
                rows.remove(position);
                reference.rows.erase(reference.rows.begin() + position);
            } else {
                const int position = randomPosition(count);
                const int column = static_cast<int>(random() % 3);
                // Column 0 gets a number text, so find results change; name and address get a text
                // unique to the step.
                std::string text = column == 0 ? numberText(random) : "t" + std::to_string(step);
                rows.setText(position, column, text);
                RowTexts& row = reference.rows[static_cast<std::size_t>(position)];
                (column == 0 ? row.number : column == 1 ? row.name : row.address) = text;
            }
            ASSERT_EQ(rows.count(), static_cast<int>(reference.rows.size()));
            // Probes from -1 to 30 cover every drawn number 0 to 29 and some that never occur, so
            // misses are checked too.
            const int probe = static_cast<int>(random() % 32) - 1;
            ASSERT_EQ(rows.findFirst(probe), reference.findFirst(probe)) << "step " << step;
            ASSERT_EQ(rows.findLast(probe), reference.findLast(probe)) << "step " << step;
            if (rows.count() > 0) {
                const int position = randomPosition(rows.count());
                ASSERT_EQ(rows.row(position), reference.rows[static_cast<std::size_t>(position)]);
                ASSERT_EQ(rows.text(position, 2),
                          reference.rows[static_cast<std::size_t>(position)].address);
            }
            // A full snapshot only every 500 steps and at each phase's end keeps the run short;
            // finds and a single-row read run every step.
            if (step % 500 == 0) expectSame(rows, reference, step);
        }
        expectSame(rows, reference, step);
    }
}

// replaceAll may bring repeated numbers in any order; finds must follow the new order, and clear
// must leave no stale number for a later insert.
TEST(DeviceRowsModel, ReplaceAllAndClearStartOver) {
    DeviceRows rows;
    for (int i = 1; i <= 5; ++i) rows.insert(rows.count(), std::to_string(i));
    std::vector<RowTexts> reordered{{"3", "c", ""}, {"1", "a", ""}, {"3", "dup", ""}};
    rows.replaceAll(reordered);
    EXPECT_EQ(rows.snapshot(), reordered);
    // "3" sits at positions 0 and 2, so the two finds differ.
    EXPECT_EQ(rows.findFirst(3), 0);
    EXPECT_EQ(rows.findLast(3), 2);
    EXPECT_EQ(rows.findFirst(2), -1);
    rows.clear();
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(rows.findFirst(1), -1);
    rows.insert(0, "1");
    EXPECT_EQ(rows.findFirst(1), 0);
}

// Insert accepts 0..count, remove, row and setText need 0..count-1, and columns run 0 to 2; a
// throwing call must leave the one row in place.
TEST(DeviceRowsModel, BadPositionsThrowInsteadOfTouchingMemory) {
    DeviceRows rows;
    rows.insert(0, "1");
    EXPECT_THROW(rows.insert(2, "2"), std::out_of_range);
    EXPECT_THROW(rows.insert(-1, "2"), std::out_of_range);
    EXPECT_THROW(rows.remove(1), std::out_of_range);
    EXPECT_THROW(rows.setText(0, 3, "x"), std::out_of_range);
    EXPECT_THROW(rows.setText(1, 0, "x"), std::out_of_range);
    EXPECT_THROW(rows.row(1), std::out_of_range);
    EXPECT_EQ(rows.count(), 1);
}

// takeChanges hands back the journal and empties it; changes made before it was enabled are not
// recorded.
TEST(DeviceRowsJournal, RecordsEveryChangeOnlyOnceEnabled) {
    DeviceRows rows;
    rows.insert(0, "1");
    rows.setJournalEnabled(true);
    EXPECT_TRUE(rows.takeChanges().empty());  // nothing from before

    rows.insert(1, "2");
    rows.setText(1, 1, "cam");
    rows.remove(0);
    const auto changes = rows.takeChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].kind, RowChange::Kind::Inserted);
    // Positions are those at the time of each change: the remove at 0 comes after the insert at 1.
    EXPECT_EQ(changes[0].position, 1);
    EXPECT_EQ(changes[1].kind, RowChange::Kind::TextChanged);
    EXPECT_EQ(changes[1].position, 1);
    EXPECT_EQ(changes[1].column, 1);
    EXPECT_EQ(changes[2].kind, RowChange::Kind::Removed);
    EXPECT_EQ(changes[2].position, 0);
    EXPECT_TRUE(rows.takeChanges().empty());  // drained
}

// clear journals a Reset that stands for everything before it, so only the Reset and the later
// insert remain.
TEST(DeviceRowsJournal, ResetReplacesEverythingBeforeIt) {
    DeviceRows rows;
    rows.setJournalEnabled(true);
    rows.insert(0, "1");
    rows.insert(1, "2");
    rows.clear();
    rows.insert(0, "1");
    const auto changes = rows.takeChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].kind, RowChange::Kind::Reset);
    EXPECT_EQ(changes[1].kind, RowChange::Kind::Inserted);
}

// 20001 changes are never drained; the backlog collapses into a Reset so the journal stays under
// 5000 entries, while the row still holds the last text.
TEST(DeviceRowsJournal, AnUndrainedJournalCollapsesIntoAReset) {
    DeviceRows rows;
    rows.setJournalEnabled(true);
    rows.insert(0, "1");
    for (int i = 0; i < 20000; ++i) rows.setText(0, 1, std::to_string(i));
    const auto changes = rows.takeChanges();
    ASSERT_FALSE(changes.empty());
    EXPECT_LT(changes.size(), 5000u);
    EXPECT_EQ(changes.front().kind, RowChange::Kind::Reset);
    EXPECT_EQ(rows.text(0, 1), "19999");
}

}  // namespace
