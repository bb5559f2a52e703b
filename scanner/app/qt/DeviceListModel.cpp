#include "scanner/app/qt/DeviceListModel.h"

#include <algorithm>

#include "common/Decimal.h"
#include "common/qt/EightBitText.h"
#include "scanner/app/DeviceToolTip.h"

namespace scanner::app::qt {

using net::RowChange;

DeviceListModel::DeviceListModel(net::DeviceTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table) {
    m_table.withRows([this](net::DeviceRows& rows) {
        rows.setJournalEnabled(true);
        for (auto& texts : rows.snapshot()) m_rows.push_back(Row{std::move(texts), false});
    });
    m_table.setRowsListener([this] { postDrain(); });
}

DeviceListModel::~DeviceListModel() {
    m_table.setRowsListener({});
    m_table.withRows([](net::DeviceRows& rows) { rows.setJournalEnabled(false); });
}

void DeviceListModel::setColumnTitles(const QString& name, const QString& address) {
    m_titles[1] = name;
    m_titles[2] = address;
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DeviceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) return {};
    if (role == Qt::DisplayRole) {
        const auto& texts = m_rows[static_cast<std::size_t>(index.row())].texts;
        const std::string& text = index.column() == 0   ? texts.number
                                  : index.column() == 1 ? texts.name
                                                        : texts.address;
        // The devices' texts are 8-bit; each byte is shown as one character.
        return common::qt::fromEightBit(text);
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) {
        // Looked up only when a tooltip is asked for: a hover, not a repaint.
        const int number =
            common::leadingDecimal(m_rows[static_cast<std::size_t>(index.row())].texts.number);
        const auto entry = m_table.findByNumber(number);
        if (!entry) return {};
        const std::string tip = deviceToolTip(*entry, m_table.entries(), m_table.localAddresses());
        if (tip.empty()) return {};
        return common::qt::fromEightBit(tip);
    }
    return {};
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section > 2) return {};
    if (role == Qt::DisplayRole) return m_titles[section];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

std::optional<std::string> DeviceListModel::numberText(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return std::nullopt;
    return m_rows[static_cast<std::size_t>(row)].texts.number;
}

void DeviceListModel::postDrain() {
    // Any thread. Only the first notification after a drain posts another.
    if (m_drainPending.exchange(true)) return;
    ++m_drainsPosted;
    m_gui.post([this] { drain(); });
}

void DeviceListModel::drain() {
    // Cleared first: a change made after the journal is taken posts again.
    m_drainPending.store(false);
    // The replay runs under the mutex because the journal's positions only
    // match the rows as they are at this moment. It only touches the mirror
    // and emits signals; views read the mirror, never the table.
    m_table.withRows([this](net::DeviceRows& rows) {
        const auto changes = rows.takeChanges();
        if (changes.empty()) return;
        const bool reset = std::any_of(changes.begin(), changes.end(), [](const RowChange& c) {
            return c.kind == RowChange::Kind::Reset;
        });
        if (reset)
            resetFrom(rows);
        else
            replay(rows, changes);
        // A mirror that disagrees with the rows would show wrong devices; start over.
        if (static_cast<int>(m_rows.size()) != rows.count()) resetFrom(rows);
    });
}

void DeviceListModel::resetFrom(const net::DeviceRows& rows) {
    // The journal only holds what came after its last reset, so the rows as
    // they are now are the whole truth.
    beginResetModel();
    m_rows.clear();
    auto snapshot = rows.snapshot();
    m_rows.reserve(snapshot.size());
    for (auto& texts : snapshot) m_rows.push_back(Row{std::move(texts), false});
    endResetModel();
}

void DeviceListModel::replay(net::DeviceRows& rows, const std::vector<RowChange>& changes) {
    // Inserted and changed rows get their texts at the end, from the rows'
    // present state; until then they are marked stale. Rows before
    // firstStale are known to be current.
    int firstStale = static_cast<int>(m_rows.size());
    int runStart = -1;  // a batch of consecutive inserts not yet applied
    int runCount = 0;

    const auto flushInserts = [&] {
        if (runCount == 0) return;
        beginInsertRows({}, runStart, runStart + runCount - 1);
        m_rows.insert(m_rows.begin() + runStart, static_cast<std::size_t>(runCount), Row{{}, true});
        endInsertRows();
        firstStale = std::min(firstStale, runStart);
        runCount = 0;
    };

    for (const RowChange& change : changes) {
        const int position = change.position;
        switch (change.kind) {
            case RowChange::Kind::Inserted:
                if (runCount > 0 && position == runStart + runCount) {
                    ++runCount;
                    break;
                }
                flushInserts();
                if (position < 0 || position > static_cast<int>(m_rows.size())) return;
                runStart = position;
                runCount = 1;
                break;
            case RowChange::Kind::Removed:
                flushInserts();
                if (position < 0 || position >= static_cast<int>(m_rows.size())) return;
                beginRemoveRows({}, position, position);
                m_rows.erase(m_rows.begin() + position);
                endRemoveRows();
                if (position < firstStale) --firstStale;
                break;
            case RowChange::Kind::TextChanged:
                flushInserts();
                if (position < 0 || position >= static_cast<int>(m_rows.size())) return;
                m_rows[static_cast<std::size_t>(position)].stale = true;
                firstStale = std::min(firstStale, position);
                break;
            case RowChange::Kind::Reset:
                break;  // handled by the caller
        }
    }
    flushInserts();
    if (static_cast<int>(m_rows.size()) != rows.count()) return;

    const int count = static_cast<int>(m_rows.size());
    int changedFrom = -1;
    for (int i = std::max(firstStale, 0); i <= count; ++i) {
        const bool stale = i < count && m_rows[static_cast<std::size_t>(i)].stale;
        if (stale) {
            auto& row = m_rows[static_cast<std::size_t>(i)];
            row.texts = rows.row(i);
            row.stale = false;
            if (changedFrom < 0) changedFrom = i;
        } else if (changedFrom >= 0) {
            emit dataChanged(index(changedFrom, 0), index(i - 1, 2), {Qt::DisplayRole});
            changedFrom = -1;
        }
    }
}

}  // namespace scanner::app::qt
