#pragma once
// The report-style device list: full-row selection, grid lines, a hover
// highlight that selects nothing, and clicks and keyboard moves reported with
// the row they land on (or none) so the dialog can pass them on. Tab leaves
// the list rather than walking its cells.

#include <QStyledItemDelegate>
#include <QTableView>

namespace scanner::app::qt {

class DeviceListView final : public QTableView {
    Q_OBJECT
public:
    explicit DeviceListView(QWidget* parent = nullptr);

    /// The row under the resting mouse pointer, or -1.
    int hoverRow() const { return m_hoverRow; }

signals:
    /// A left click released over row, or -1 over empty list space.
    void leftClicked(int row);
    /// A double-click anywhere in the list, on a row or not.
    void doubleClickedAnywhere();
    /// The arrow keys, Page Up/Down, Home or End moved the current row to row.
    void keyboardMoved(int row);
    /// Enter or Return pressed on a row.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHoverRow(int row);
    void updateRow(int row);

    int m_hoverRow = -1;
    bool m_releaseEndsDoubleClick = false;
};

/// Paints the hovered row lightly; the selection itself stays as it was.
class HoverRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HoverRowDelegate(DeviceListView& view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    DeviceListView& m_view;
};

}  // namespace scanner::app::qt
