#include "scanner/app/qt/Fonts.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace scanner::app::qt {

QFont dialogFont() {
    return QFont(QStringLiteral("Courier"), 9);
}

QFont arialFont(int pointSize) {
    return QFont(QStringLiteral("Arial"), pointSize);
}

QFont listFont() {
    // The height names the whole character cell, not the em size: pick the
    // largest pixel size whose line height still fits in 16 pixels.
    constexpr int kCellHeight = 16;
    QFont font(QString::fromUtf8("新細明體"));
    font.setStyleHint(QFont::Serif);
    for (int pixels = kCellHeight; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= kCellHeight) break;
    }
    return font;
}

QFont deviceListFont() {
    constexpr int kCellHeight = 16;
    QFont font;
    // Each character comes from the first family that has it: the Latin face
    // has no CJK glyphs, so those fall through to the Ming face.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Verdana"),
                      QString::fromUtf8("新細明體"), QStringLiteral("PMingLiU"),
                      QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing CN")});
    font.setStyleHint(QFont::SansSerif);
    for (int pixels = kCellHeight; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= kCellHeight) break;
    }
    return font;
}

void installFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier"), QStringLiteral("Liberation Mono"));
    QStringList ming;
    ming << QStringLiteral("PMingLiU") << QStringLiteral("AR PL UMing TW")
         << QStringLiteral("AR PL UMing TW MBE") << QStringLiteral("AR PL UMing CN");
    QFont::insertSubstitutions(QString::fromUtf8("新細明體"), ming);
}

}  // namespace scanner::app::qt
