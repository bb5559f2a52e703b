/*
 * Builds the fixed-size About dialog: an icon, a title, a wrapped notice and a default OK button
 * that accepts the dialog, all placed in dialog units of the dialog's own font. programIcon
 * renders the program's icon from the embedded SVG resource.
 */
#include "finder/app/qt/AboutBox.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "common/qt/DialogUnits.h"
#include "common/qt/Ipv4Edit.h"
#include "common/qt/SvgIcon.h"
#include "finder/app/MainTexts.h"
#include "finder/qt/FinderFonts.h"

namespace finder::app::qt {

QIcon programIcon() {
    return common::qt::svgIcon(QStringLiteral(":/icons/kovra.svg"));
}

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QString::fromUtf8(texts::kAboutCaption));
    setFont(finder::qt::shellDialogFont());
    // The units are measured from font() after setFont, so every size and place below scales with
    // the shell dialog font, and the font must be set first.
    const common::qt::DialogUnits units(font());
    setFixedSize(units.size(170, 62));

    auto* icon = new QLabel(this);
    // The pixmap stays at 32 by 32 pixels while its label's box follows the font.
    icon->setPixmap(programIcon().pixmap(32, 32));
    icon->setGeometry(units.rect(14, 14, 21, 20));
    auto* title = new QLabel(QString::fromUtf8(texts::kAboutTitle), this);
    title->setGeometry(units.rect(42, 12, 122, 9));
    auto* notice = new QLabel(QString::fromUtf8(texts::kAboutNotice), this);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notice->setGeometry(units.rect(42, 24, 122, 16));
    auto* ok = new QPushButton(QString::fromUtf8(texts::kOk), this);
    ok->setGeometry(units.rect(113, 41, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace finder::app::qt
