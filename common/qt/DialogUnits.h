#pragma once
// Dialog units to pixels, the way a dialog template is laid out: one
// horizontal unit is a quarter of the dialog font's average character width,
// one vertical unit an eighth of its height. Laying the window out from the
// font keeps the proportions the controls were designed with.

#include <QFont>
#include <QRect>
#include <QSize>

namespace common::qt {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& dialogFont);
    /// From known base units (tests, or a font already measured).
    DialogUnits(int averageCharWidth, int charHeight);

    int averageCharWidth() const { return m_charWidth; }
    int charHeight() const { return m_charHeight; }

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;
    QSize size(int width, int height) const;

private:
    int m_charWidth;
    int m_charHeight;
};

}  // namespace common::qt
