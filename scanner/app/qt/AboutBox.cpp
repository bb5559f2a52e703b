/*
 * Builds the About dialog from the UiTexts strings, with every position given in dialog units
 * derived from the dialog font. The labels take the dialog as parent, so it owns and deletes them.
 * brevikIcon loads the icon from an SVG built into the program's resources.
 */
#include "scanner/app/qt/AboutBox.h"

#include <QLabel>

#include "common/qt/DialogUnits.h"
#include "common/qt/EightBitText.h"
#include "common/qt/SvgIcon.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/qt/Fonts.h"

namespace scanner::app::qt {

QIcon brevikIcon() {
    return common::qt::svgIcon(QStringLiteral(":/icons/brevik.svg"));
}

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
    const UiTexts& texts = uiTexts();
    setWindowTitle(common::qt::fromEightBit(texts.aboutTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    const QFont font = dialogFont();
    setFont(font);
    // The units are derived from the same font that is set on the dialog, so the layout scales
    // with that font.
    const common::qt::DialogUnits units(font);
    setFixedSize(units.size(235, 55));

    auto* icon = new QLabel(this);
    const int iconSize = 32;
    icon->setPixmap(brevikIcon().pixmap(iconSize, iconSize));
    // Only the top-left corner comes from dialog units; the icon keeps a fixed size of 32 by 32
    // pixels.
    icon->setGeometry(QRect(units.rect(11, 17, 0, 0).topLeft(), QSize(iconSize, iconSize)));

    auto* version = new QLabel(common::qt::fromEightBit(texts.aboutVersion), this);
    version->setGeometry(units.rect(40, 10, 119, 8));
    auto* line2 = new QLabel(common::qt::fromEightBit(texts.aboutLine2), this);
    line2->setGeometry(units.rect(40, 25, 190, 8));
    // Both labels are set to start at the top-left of their rectangles.
    for (QLabel* label : {version, line2}) label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace scanner::app::qt
