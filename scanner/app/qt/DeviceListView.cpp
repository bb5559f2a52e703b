/*
 * Sets up a table view as a read-only list that selects whole rows, and turns raw key and mouse
 * events into the view's row-level signals. Each handler lets QTableView act first, so the
 * selection and the current index are already updated when a signal reports a row. Mouse movement
 * and leaving the widget keep m_hoverRow up to date, and setHoverRow repaints only the old and new
 * rows. HoverRowDelegate reads that row back through hoverRow() for every cell it paints. A
 * double-click sets a flag that silences the next left release, so one gesture gives
 * doubleClickedAnywhere without a trailing leftClicked.
 */
#include "scanner/app/qt/DeviceListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace scanner::app::qt {

DeviceListView::DeviceListView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setSortingEnabled(false);  // a header click is the dialog's to handle
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The delegate is parented to this view, so it goes with the view; it keeps a reference back
    // to read hoverRow().
    setItemDelegate(new HoverRowDelegate(*this));
}

void DeviceListView::keyPressEvent(QKeyEvent* event) {
    // Taken before the base handler moves the cursor, so a move shows as a changed row; it is -1
    // when there is no current index.
    const int before = currentIndex().row();
    QTableView::keyPressEvent(event);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentIndex().isValid()) emit enterPressed();
    const int after = currentIndex().row();
    // What the keyboard highlights is what the fields show, as after a click.
    // Ctrl+arrow moves the cursor without highlighting: that selects nothing.
    if (after != before && after >= 0 && selectionModel()->isRowSelected(after, {}))
        emit keyboardMoved(after);
}

void DeviceListView::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    // Over empty space indexAt is invalid and its row is -1, which clears the hover.
    setHoverRow(indexAt(event->position().toPoint()).row());
}

void DeviceListView::leaveEvent(QEvent* event) {
    QTableView::leaveEvent(event);
    setHoverRow(-1);
}

void DeviceListView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // The release that ends a double-click is not a click of its own.
    if (m_releaseEndsDoubleClick) {
        m_releaseEndsDoubleClick = false;
        return;
    }
    // Over empty list space the index is invalid, so -1 is emitted.
    emit leftClicked(indexAt(event->position().toPoint()).row());
}

void DeviceListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Qt delivers a double-click as press, release, double-click, release; the flag swallows that
    // last release.
    m_releaseEndsDoubleClick = true;
    emit doubleClickedAnywhere();
}

void DeviceListView::setHoverRow(int row) {
    if (row == m_hoverRow) return;
    const int previous = m_hoverRow;
    m_hoverRow = row;
    // Both rows repaint, the old one to lose its tint and the new one to gain it; updateRow
    // ignores -1.
    updateRow(previous);
    updateRow(row);
}

void DeviceListView::updateRow(int row) {
    // Also skips a hovered row the model no longer has, since rows can be removed between moves.
    if (row < 0 || !model() || row >= model()->rowCount()) return;
    const QRect first = visualRect(model()->index(row, 0));
    // Uses column 0 only for the row's top and height, and repaints the whole viewport width, so
    // every cell in the row gets the tint.
    viewport()->update(QRect(0, first.top(), viewport()->width(), first.height()));
}

HoverRowDelegate::HoverRowDelegate(DeviceListView& view)
    : QStyledItemDelegate(&view), m_view(view) {}

void HoverRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // A selected row keeps its selection colour; the tint marks only hovered rows that are not
    // selected.
    if (index.row() == m_view.hoverRow() && !(option.state & QStyle::State_Selected)) {
        QColor hover = option.palette.color(QPalette::Active, QPalette::Highlight);
        // 48 of 255 is about a fifth opaque, which keeps the text over it readable.
        hover.setAlpha(48);
        painter->fillRect(option.rect, hover);
    }
    QStyleOptionViewItem plain = option;
    plain.state &= ~QStyle::State_HasFocus;  // no dotted focus box inside a cell
    QStyledItemDelegate::paint(painter, plain, index);
}

}  // namespace scanner::app::qt
