/*
 * Keeps the device rows as slots that are appended and only marked dead when removed, with a
 * Fenwick tree over the slots' live flags (1 for each live slot) that maps a row position to its
 * slot, and back, in logarithmic time. A map from each row's leading decimal number to its slots,
 * sorted, answers findFirst and findLast. A middle insert, or many dead slots, rebuilds everything
 * from a snapshot, which renumbers the slots but keeps row order. Each change can also be
 * journalled as a RowChange for takeChanges to hand over.
 */
#include "scanner/net/DeviceRows.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "common/Decimal.h"

namespace scanner::net {

namespace {
// The lowest set bit of i; for example, 12 gives 4.
int lowBit(int i) {
    return i & -i;
}
}  // namespace

// The tree is 1-based inside: slot s is node s+1, and each node covering it gets delta.
void DeviceRows::fenwickAdd(int slot, int delta) {
    for (int i = slot + 1; i <= static_cast<int>(m_tree.size()); i += lowBit(i))
        m_tree[static_cast<std::size_t>(i - 1)] += delta;
}

// The number of live slots in 0..slot; slot -1 gives 0, which appendSlot relies on for the first
// slot.
int DeviceRows::fenwickPrefix(int slot) const {
    int sum = 0;
    for (int i = slot + 1; i > 0; i -= lowBit(i)) sum += m_tree[static_cast<std::size_t>(i - 1)];
    return sum;
}

// Requires 0 <= position < m_count, which every caller checks. Example: live flags [1,0,1,1] give
// the tree [1,1,1,3]; position 1 skips node 2 (sum 1) and stops at slot 2, the second live one.
int DeviceRows::slotAt(int position) const {
    // Descend the tree for the slot holding the (position+1)-th live row.
    int slot = 0;
    int remaining = position + 1;
    int step = 1;
    while (step * 2 <= static_cast<int>(m_tree.size())) step *= 2;
    for (; step > 0; step /= 2) {
        const int next = slot + step;
        if (next <= static_cast<int>(m_tree.size()) &&
            m_tree[static_cast<std::size_t>(next - 1)] < remaining) {
            slot = next;
            remaining -= m_tree[static_cast<std::size_t>(next - 1)];
        }
    }
    return slot;  // 0-based slot index
}

// Meaningful only for a live slot; for example, slot 2 of [1,0,1,1] has prefix 2 and so position
// 1.
int DeviceRows::positionOf(int slot) const {
    return fenwickPrefix(slot) - 1;
}

void DeviceRows::appendSlot(RowTexts texts) {
    const int slot = static_cast<int>(m_slots.size());
    const int number = common::leadingDecimal(texts.number);
    m_slots.push_back(Slot{std::move(texts), number, true});
    // A new Fenwick node covers (i - lowbit(i), i]; all of that but itself is already summed.
    const int i = slot + 1;
    int value = 1;
    const int coveredFrom = i - lowBit(i);  // 1-based exclusive start
    // Example: appending slot 3 (i 4, covers 1..4) after the flags [1,0,1] gives 1 + 2 − 0 = 3;
    // slot 2 (i 3, covers only 3) gives 1 + prefix(1) − prefix(1) = 1.
    value += fenwickPrefix(slot - 1) - (coveredFrom > 0 ? fenwickPrefix(coveredFrom - 1) : 0);
    m_tree.push_back(value);
    ++m_count;
    indexNumber(slot);
}

// upper_bound keeps each vector sorted by slot. Slot order is row order, so the front is the
// number's first row and the back its last.
void DeviceRows::indexNumber(int slot) {
    auto& slots = m_slotsByNumber[m_slots[static_cast<std::size_t>(slot)].number];
    slots.insert(std::upper_bound(slots.begin(), slots.end(), slot), slot);
}

// Looks up by the slot's current number, so it must run before that number changes, as setText's
// column 0 does.
void DeviceRows::unindexNumber(int slot) {
    const auto found = m_slotsByNumber.find(m_slots[static_cast<std::size_t>(slot)].number);
    if (found == m_slotsByNumber.end()) return;
    auto& slots = found->second;
    slots.erase(std::lower_bound(slots.begin(), slots.end(), slot));
    if (slots.empty()) m_slotsByNumber.erase(found);
}

// Slot i becomes row i, all of them live. The journal is left to the caller.
void DeviceRows::rebuild(std::vector<RowTexts> rows) {
    m_slots.clear();
    m_tree.clear();
    m_slotsByNumber.clear();
    m_count = 0;
    m_slots.reserve(rows.size());
    m_tree.reserve(rows.size());
    for (auto& texts : rows) appendSlot(std::move(texts));
}

// A Reset makes earlier entries pointless, so they are dropped. Example of the cap: with 100 rows,
// once more than 4296 entries are waiting, the next change is stored as a single Reset.
void DeviceRows::record(RowChange::Kind kind, int position, int column) {
    if (!m_journalEnabled) return;
    if (kind == RowChange::Kind::Reset) m_journal.clear();
    // A GUI that falls far behind gets one reset instead of an ever longer replay.
    if (m_journal.size() > 4096 + 2 * static_cast<std::size_t>(m_count)) {
        m_journal.clear();
        kind = RowChange::Kind::Reset;
    }
    m_journal.push_back(RowChange{kind, position, column});
}

void DeviceRows::insert(int position, std::string numberText) {
    // position may equal m_count, which appends; a new row carries only its number text.
    if (position < 0 || position > m_count) throw std::out_of_range("DeviceRows::insert");
    if (position == m_count) {
        appendSlot(RowTexts{std::move(numberText), {}, {}});
    } else {
        // Insertion in the middle re-lays the slots; only whole-list reorders do that.
        auto rows = snapshot();
        rows.insert(rows.begin() + position, RowTexts{std::move(numberText), {}, {}});
        rebuild(std::move(rows));
    }
    record(RowChange::Kind::Inserted, position);
}

void DeviceRows::setText(int position, int column, std::string text) {
    if (position < 0 || position >= m_count || column < 0 || column > 2)
        throw std::out_of_range("DeviceRows::setText");
    // Column 0 also moves the slot to its new number's entry in the index.
    const int slot = slotAt(position);
    auto& entry = m_slots[static_cast<std::size_t>(slot)];
    switch (column) {
        case 0:
            unindexNumber(slot);
            entry.number = common::leadingDecimal(text);
            entry.texts.number = std::move(text);
            indexNumber(slot);
            break;
        case 1:
            entry.texts.name = std::move(text);
            break;
        default:
            entry.texts.address = std::move(text);
            break;
    }
    record(RowChange::Kind::TextChanged, position, column);
}

void DeviceRows::remove(int position) {
    if (position < 0 || position >= m_count) throw std::out_of_range("DeviceRows::remove");
    const int slot = slotAt(position);
    unindexNumber(slot);
    auto& entry = m_slots[static_cast<std::size_t>(slot)];
    entry.alive = false;
    // The slot stays in place, dead, with its texts freed, so other slots keep their indices.
    entry.texts = RowTexts{};
    fenwickAdd(slot, -1);
    --m_count;
    record(RowChange::Kind::Removed, position);
    // Dead slots are dropped once they outnumber the live ones: amortised O(1).
    const int dead = static_cast<int>(m_slots.size()) - m_count;
    // Example: 1025 dead slots against 1000 live ones trigger a rebuild; the change is already
    // journalled and rebuild keeps row order, so the recorded position still holds.
    if (dead > 1024 && dead > m_count) rebuild(snapshot());
}

const std::string& DeviceRows::text(int position, int column) const {
    const RowTexts& texts = row(position);
    return column == 0 ? texts.number : column == 1 ? texts.name : texts.address;
}

const RowTexts& DeviceRows::row(int position) const {
    if (position < 0 || position >= m_count) throw std::out_of_range("DeviceRows::row");
    return m_slots[static_cast<std::size_t>(slotAt(position))].texts;
}

void DeviceRows::clear() {
    rebuild({});
    record(RowChange::Kind::Reset, 0);
}

void DeviceRows::replaceAll(std::vector<RowTexts> rows) {
    rebuild(std::move(rows));
    record(RowChange::Kind::Reset, 0);
}

std::vector<RowTexts> DeviceRows::snapshot() const {
    std::vector<RowTexts> rows;
    rows.reserve(static_cast<std::size_t>(m_count));
    for (const auto& slot : m_slots)
        if (slot.alive) rows.push_back(slot.texts);
    return rows;
}

int DeviceRows::findFirst(int number) const {
    const auto found = m_slotsByNumber.find(number);
    // -1 when no row has that number.
    if (found == m_slotsByNumber.end()) return -1;
    return positionOf(found->second.front());
}

int DeviceRows::findLast(int number) const {
    const auto found = m_slotsByNumber.find(number);
    if (found == m_slotsByNumber.end()) return -1;
    return positionOf(found->second.back());
}

// Turning the journal on or off discards any changes not yet taken.
void DeviceRows::setJournalEnabled(bool enabled) {
    m_journalEnabled = enabled;
    m_journal.clear();
}

std::vector<RowChange> DeviceRows::takeChanges() {
    std::vector<RowChange> changes;
    // The swap hands the changes over and leaves the journal empty.
    changes.swap(m_journal);
    return changes;
}

}  // namespace scanner::net
