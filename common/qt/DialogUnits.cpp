#include "common/qt/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace common::qt {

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

}  // namespace common::qt
