/*
 * Implements a table whose columns all start at one width. keyPressEvent compares the current row
 * before and after the base handling to report keyboard moves. Resizes call fitLastColumn
 * directly, and scroll bar range changes call it one event later. Only the last column is ever
 * resized, and m_columnWidth is the widest it may become.
 */
#include "finder/app/qt/DeviceListWidget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace finder::app::qt {

DeviceListWidget::DeviceListWidget(int columns, int columnWidth, QWidget* parent)
    : QTableWidget(0, columns, parent), m_columnWidth(columnWidth) {
    setTabKeyNavigation(false);
    for (int column = 0; column < columns; ++column) setColumnWidth(column, columnWidth);
    // The bar's range changes before the viewport is laid out again: measure after.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { fitLastColumn(); }); });
}

void DeviceListWidget::keyPressEvent(QKeyEvent* event) {
    const int before = currentRow();
    // The base class moves the selection first; comparing the row afterwards means only a key that
    // really changed it emits keyboardMoved.
    QTableWidget::keyPressEvent(event);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter is reported only when a row is selected.
    if (enter && !selectedItems().isEmpty()) emit enterPressed();
    if (currentRow() != before) emit keyboardMoved();
}

void DeviceListWidget::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    fitLastColumn();
}

void DeviceListWidget::fitLastColumn() {
    const int last = columnCount() - 1;
    if (last < 0) return;
    int others = 0;
    for (int column = 0; column < last; ++column) others += columnWidth(column);
    const int room = viewport()->width() - others;
    const int title = horizontalHeader()->sectionSizeHint(last);
    // The last column takes the room left over, never less than its title's hint and never more
    // than the starting width. For example, with a width of 100, a title of 60 and room of 84, it
    // gets 84; with room of 40, it gets 60.
    const int width = std::min(m_columnWidth, std::max(room, title));
    if (width != columnWidth(last)) setColumnWidth(last, width);
}

}  // namespace finder::app::qt
