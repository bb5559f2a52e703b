#pragma once
// "About Search Orlo Series": the icon, the name, one line of notice, OK.

#include <QDialog>

namespace finder::app::qt {

class AboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);
};

/// The program's icon: a small camera, drawn so that no image file is needed.
QIcon programIcon();

}  // namespace finder::app::qt
