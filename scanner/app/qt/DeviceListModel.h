#pragma once
// The device list as Qt sees it: a mirror of DeviceRows kept on the GUI thread.
//
// The receive thread changes the rows under the table's mutex and calls the
// table's listener; the listener only posts one "drain" to the GUI thread (an
// atomic flag folds a burst of notifications into a single post). The drain
// takes the rows' change journal under the mutex and replays it onto the
// mirror with the matching model signals, so views never read the table and
// the receive thread never waits for the GUI.
//
// The table's listener is this model's for as long as it lives: stop the
// receive thread before destroying it.

#include <QAbstractTableModel>
#include <QString>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "common/qt/QtDispatcher.h"
#include "scanner/net/DeviceRows.h"
#include "scanner/net/DeviceTable.h"

namespace scanner::app::qt {

class DeviceListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DeviceListModel(net::DeviceTable& table, QObject* parent = nullptr);
    ~DeviceListModel() override;

    void setColumnTitles(const QString& name, const QString& address);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    /// The hidden number of a row as the list shows it.
    std::optional<std::string> numberText(int row) const;

    /// Brings the mirror up to date with the rows. GUI thread only.
    void drain();

    /// Drains posted by the listener so far (to show that bursts coalesce).
    int drainsPosted() const { return m_drainsPosted.load(); }

private:
    struct Row {
        net::RowTexts texts;
        bool stale = false;
    };

    void postDrain();
    void replay(net::DeviceRows& rows, const std::vector<net::RowChange>& changes);
    void resetFrom(const net::DeviceRows& rows);

    net::DeviceTable& m_table;
    std::vector<Row> m_rows;
    QString m_titles[3];
    std::atomic<bool> m_drainPending{false};
    std::atomic<int> m_drainsPosted{0};
    // Drains run on this model's thread and are dropped with it.
    common::qt::QtDispatcher m_gui{*this};
};

}  // namespace scanner::app::qt
