#pragma once
// The device list's rows in screen order: three texts each (the hidden
// number, the name, the padded address).
//
// The rows live beside the device table and are changed under the table's
// mutex; DeviceRows itself does no locking. Every change is also written to a
// journal that the GUI drains on its own thread to keep its view in step, so
// the receive thread never waits for the GUI.
//
// Rows are found by the number in column 0, never by position. To keep that
// cheap with thousands of rows, rows sit in append-only slots (dead ones
// marked) with a Fenwick tree over the live marks, so position <-> slot is
// O(log n) and slot order is screen order.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace scanner::net {

struct RowTexts {
    std::string number;   ///< column 0: sequence index + 1
    std::string name;     ///< column 1
    std::string address;  ///< column 2: "%.3d.%.3d.%.3d.%.3d"
    friend bool operator==(const RowTexts&, const RowTexts&) = default;
};

struct RowChange {
    enum class Kind { Inserted, Removed, TextChanged, Reset };
    Kind kind = Kind::Reset;
    int position = 0;
    int column = 0;  ///< TextChanged only
};

class DeviceRows {
public:
    int count() const { return m_count; }
    /// A new row at position (0..count) with text in column 0, the others empty.
    void insert(int position, std::string numberText);
    void setText(int position, int column, std::string text);
    void remove(int position);
    const std::string& text(int position, int column) const;
    const RowTexts& row(int position) const;
    void clear();
    /// All rows at once, in the given screen order (one Reset in the journal).
    void replaceAll(std::vector<RowTexts> rows);
    std::vector<RowTexts> snapshot() const;

    /// Position of the first row from the top whose column 0 reads as number
    /// (decimal, no digits give 0), or -1.
    int findFirst(int number) const;
    /// The same, searching from the bottom.
    int findLast(int number) const;

    /// The journal is off until the GUI turns it on: a headless run never drains it.
    void setJournalEnabled(bool enabled);
    std::vector<RowChange> takeChanges();

private:
    struct Slot {
        RowTexts texts;
        int number = 0;
        bool alive = false;
    };

    int slotAt(int position) const;
    int positionOf(int slot) const;
    void fenwickAdd(int slot, int delta);
    int fenwickPrefix(int slot) const;  ///< live slots in [0, slot]
    void appendSlot(RowTexts texts);
    void indexNumber(int slot);
    void unindexNumber(int slot);
    void rebuild(std::vector<RowTexts> rows);
    void record(RowChange::Kind kind, int position, int column = 0);

    std::vector<Slot> m_slots;
    std::vector<int> m_tree;  // Fenwick tree, 1-based, over m_slots' live marks
    std::unordered_map<int, std::vector<int>> m_slotsByNumber;  // ascending slots
    int m_count = 0;
    bool m_journalEnabled = false;
    std::vector<RowChange> m_journal;
};

}  // namespace scanner::net
