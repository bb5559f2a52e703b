#pragma once
// "About Brevik": the icon, the version line and one more line; no buttons,
// closed with Esc or the close box.

#include <QDialog>
#include <QIcon>

namespace scanner::app::qt {

class AboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* owner);
};

/// The program's main icon, from the same SVG asset the desktop menu shows
/// (built into the program, so it needs no installed file).
QIcon brevikIcon();

}  // namespace scanner::app::qt
