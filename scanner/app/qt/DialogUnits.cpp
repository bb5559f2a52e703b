#include "scanner/app/qt/DialogUnits.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace scanner::app::qt {

namespace {

// Rounds like the platform's MulDiv: half away from zero.
int mulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

int measuredAverageWidth(const QFont& font) {
    // The average over the 52 letters, rounded, as dialog base units are taken.
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (width / 26 + 1) / 2;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& dialogFont)
    : m_charWidth(measuredAverageWidth(dialogFont)),
      m_charHeight(QFontMetrics(dialogFont).height()) {}

DialogUnits::DialogUnits(int averageCharWidth, int charHeight)
    : m_charWidth(averageCharWidth), m_charHeight(charHeight) {}

int DialogUnits::x(int units) const {
    return mulDiv(units, m_charWidth, 4);
}
int DialogUnits::y(int units) const {
    return mulDiv(units, m_charHeight, 8);
}

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
}

QSize DialogUnits::size(int width, int height) const {
    return QSize(x(width), y(height));
}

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
