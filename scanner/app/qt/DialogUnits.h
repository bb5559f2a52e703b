#pragma once
// Dialog units to pixels, the way a dialog template is laid out: one
// horizontal unit is a quarter of the dialog font's average character width,
// one vertical unit an eighth of its height. Laying the window out from the
// font keeps the proportions the controls were designed with.

#include <QFont>
#include <QRect>
#include <QSize>

namespace scanner::app::qt {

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

/// The font the dialog is laid out with: "Courier", 9 points.
QFont dialogFont();
/// "Arial" at the given point size (labels, buttons and address fields at 9,
/// the help panel at 10).
QFont arialFont(int pointSize);
/// The list's font: face "新細明體", a cell height of 16 pixels.
QFont listFont();
/// The font the device list is drawn with: Latin letters and digits from a
/// clear sans-serif face, in which l, 1 and I differ at a glance (installers
/// tell devices apart by such names), and CJK text from the list's own face;
/// the whole cell still 16 pixels high.
QFont deviceListFont();

/// Faces to use where the ones the dialog names are missing: a metric twin of
/// Arial, a Courier, and a Ming-style CJK face for the list. Call once after
/// the application object exists.
void installFontSubstitutes();

}  // namespace scanner::app::qt
