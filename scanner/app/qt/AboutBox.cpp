#include "scanner/app/qt/AboutBox.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "common/qt/DialogUnits.h"
#include "common/qt/EightBitText.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/qt/Fonts.h"

namespace scanner::app::qt {

namespace {

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A camera body in the help text's teal with a white lens: a device being looked for.
    painter.setPen(QPen(QColor(0, 90, 88), s / 32));
    painter.setBrush(QColor(1, 175, 171));
    painter.drawRoundedRect(QRectF(s * 0.06, s * 0.25, s * 0.88, s * 0.62), s * 0.1, s * 0.1);
    painter.drawRect(QRectF(s * 0.32, s * 0.14, s * 0.3, s * 0.13));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(s * 0.5, s * 0.56), s * 0.22, s * 0.22);
    painter.setBrush(QColor(0, 90, 88));
    painter.drawEllipse(QPointF(s * 0.5, s * 0.56), s * 0.11, s * 0.11);
    return pixmap;
}

}  // namespace

QIcon brevikIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(drawIcon(size));
    return icon;
}

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
    const UiTexts& texts = uiTexts();
    setWindowTitle(common::qt::fromEightBit(texts.aboutTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    const QFont font = dialogFont();
    setFont(font);
    const common::qt::DialogUnits units(font);
    setFixedSize(units.size(235, 55));

    auto* icon = new QLabel(this);
    const int iconSize = 32;
    icon->setPixmap(brevikIcon().pixmap(iconSize, iconSize));
    icon->setGeometry(QRect(units.rect(11, 17, 0, 0).topLeft(), QSize(iconSize, iconSize)));

    auto* version = new QLabel(common::qt::fromEightBit(texts.aboutVersion), this);
    version->setGeometry(units.rect(40, 10, 119, 8));
    auto* line2 = new QLabel(common::qt::fromEightBit(texts.aboutLine2), this);
    line2->setGeometry(units.rect(40, 25, 190, 8));
    for (QLabel* label : {version, line2}) label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace scanner::app::qt
