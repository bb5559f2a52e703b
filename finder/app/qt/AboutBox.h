#pragma once
// "About Search Orlo Series": the icon, the name, one line of notice, OK.

#include <QDialog>

namespace finder::app::qt {

class AboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);
};

/// The program's icon, a small camera, from the same SVG asset the desktop
/// menu shows (built into the program, so it needs no installed file).
QIcon programIcon();

}  // namespace finder::app::qt
