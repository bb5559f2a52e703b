#pragma once
// The finder's device list: a table whose keyboard moves and Enter are
// reported like clicks, that Tab leaves rather than walking its cells, and
// whose last column gives way to the vertical scroll bar so that a long list
// needs no horizontal one.

#include <QTableWidget>

namespace finder::app::qt {

class DeviceListWidget final : public QTableWidget {
    Q_OBJECT
public:
    DeviceListWidget(int columns, int columnWidth, QWidget* parent);

signals:
    /// The keyboard moved the selection to another row.
    void keyboardMoved();
    /// Enter or Return pressed on a selected row.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Narrows the last column by what the vertical scroll bar takes, as far
    /// as its title still fits; widens it back when the bar goes.
    void fitLastColumn();

    int m_columnWidth;
};

}  // namespace finder::app::qt
