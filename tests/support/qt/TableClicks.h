#pragma once
// Where and how a user clicks a row or a column header of a device list, for
// both programs' dialog tests.

#include <QHeaderView>
#include <QPoint>
#include <QTableView>
#include <QTest>

namespace qt_testing {

/// The middle of a row's name cell (column 1), where a user clicks a row.
inline QPoint rowPoint(const QTableView& table, int row) {
    return table.visualRect(table.model()->index(row, 1)).center();
}

inline void clickRow(QTableView& table, int row) {
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowPoint(table, row));
}

/// A click in the middle of a column's header section.
inline void clickHeader(QTableView& table, int column) {
    QHeaderView* header = table.horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

}  // namespace qt_testing
