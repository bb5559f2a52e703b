#include "finder/qt/FinderFonts.h"

#include <QFontMetrics>
#include <QString>

namespace finder::qt {

void installFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
    QFont::insertSubstitution(QStringLiteral("Microsoft Sans Serif"),
                              QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Shell Dlg"), QStringLiteral("Liberation Sans"));
}

QFont mainDialogFont() {
    QFont font(QStringLiteral("Microsoft Sans Serif"), 9);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont shellDialogFont() {
    QFont font(QStringLiteral("MS Shell Dlg"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont progressFont() {
    // A positive height names the whole character cell, not the em size: the
    // largest pixel size whose line height still fits in 24 pixels.
    constexpr int kCellHeight = 24;
    QFont font(QStringLiteral("Calibri"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    for (int pixels = kCellHeight; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= kCellHeight) break;
    }
    return font;
}

}  // namespace finder::qt
