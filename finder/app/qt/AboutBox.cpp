#include "finder/app/qt/AboutBox.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "common/qt/DialogUnits.h"
#include "common/qt/Ipv4Edit.h"
#include "finder/app/MainTexts.h"
#include "finder/setup/qt/FinderFonts.h"

namespace finder::app::qt {

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = size / 32.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2b, 0x57, 0x9a));
        painter.drawRoundedRect(QRectF(3 * s, 9 * s, 20 * s, 15 * s), 3 * s, 3 * s);
        painter.drawPolygon(QPolygonF({QPointF(23 * s, 14 * s), QPointF(30 * s, 10 * s),
                                       QPointF(30 * s, 23 * s), QPointF(23 * s, 19 * s)}));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(13 * s, 16.5 * s), 4.5 * s, 4.5 * s);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QString::fromUtf8(texts::kAboutCaption));
    setFont(finder::qt::shellDialogFont());
    const common::qt::DialogUnits units(font());
    setFixedSize(units.size(170, 62));

    auto* icon = new QLabel(this);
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
