#pragma once
// Dialog units to pixels, the way a dialog template is laid out: one
// horizontal unit is a quarter of the dialog font's average character width,
// one vertical unit an eighth of its height. Laying the window out from the
// font keeps the proportions the controls were designed with.

#include <QFont>
#include <QRect>
#include <QSize>

class QLineEdit;
class QWidget;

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

/// The room a control's style needs to show its text whole: a label's size
/// hint (a wrapped label: the height its text takes at its width); a push
/// button's text with the style's margins (not the minimum width some styles
/// like); a radio button's or check box's indicator, spacing and text ink; an
/// edit's lineHeightNeeded() and the width of its widest text (the "widestText"
/// property, else its text) with the style's margins; an address field's hint.
/// An empty size for anything else.
QSize styleNeeds(const QWidget& widget);

/// The least height at which edit's style shows a whole line of its text:
/// the line, the edit's own margins, and what the style keeps round the text
/// area (its frame and padding), but not the extra height a style may prefer.
int lineHeightNeeded(const QLineEdit& edit);

/// rect, or more where the style needs it: wider to the right, taller about
/// its middle. With a style and fonts that fit the dialog units, rect itself.
QRect fittedRect(const QWidget& widget, const QRect& rect);

}  // namespace common::qt
