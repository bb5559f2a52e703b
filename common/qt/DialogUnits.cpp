/*
 * Converts dialog units to pixels from a font's base units, rounding as the platform does. It also
 * measures the room a label, button, edit or address field needs under its current style and font.
 * fittedRect uses that measurement to grow a rectangle laid out in dialog units, so a style with
 * larger margins or fonts never clips a control's text. All the measuring functions read the
 * widget as it is and change nothing.
 */
#include "common/qt/DialogUnits.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include "common/qt/Ipv4Edit.h"

namespace common::qt {

namespace {

// Rounds like the platform's MulDiv: half away from zero.
int mulDiv(int value, int numerator, int denominator) {
    // Widening to 64 bits keeps value times numerator from overflowing before the division.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // mulDiv(2, 7, 4): 14 + 2 = 16, and 16 / 4 gives 4, so 3.5 rounds up. mulDiv(-2, 7, 4): -14 -
    // 2 = -16, giving -4, so -3.5 rounds away from zero.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

int measuredAverageWidth(const QFont& font) {
    // The average over the 52 letters, rounded, as dialog base units are taken.
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // width / 26 is twice the average, and adding 1 before halving rounds it: a width of 390 gives
    // 15, then (15 + 1) / 2 = 8, which is 7.5 rounded up.
    return (width / 26 + 1) / 2;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& dialogFont)
    : m_charWidth(measuredAverageWidth(dialogFont)),
      m_charHeight(QFontMetrics(dialogFont).height()) {}

DialogUnits::DialogUnits(int averageCharWidth, int charHeight)
    : m_charWidth(averageCharWidth), m_charHeight(charHeight) {}

int DialogUnits::x(int units) const {
    // Four horizontal units make one average character: with a width of 7, x(4) = 7 and x(1) =
    // mulDiv(1, 7, 4) = 2.
    return mulDiv(units, m_charWidth, 4);
}
int DialogUnits::y(int units) const {
    return mulDiv(units, m_charHeight, 8);
}

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    // Each value is converted on its own, so the right edge can differ by a pixel from x(left +
    // width) because of rounding.
    return QRect(x(left), y(top), x(width), y(height));
}

QSize DialogUnits::size(int width, int height) const {
    return QSize(x(width), y(height));
}

int lineHeightNeeded(const QLineEdit& edit) {
    // What the style keeps round the text area, measured on a tall trial rectangle.
    constexpr int kTrial = 100;
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // Frame margins do not depend on the rectangle's size, so the height the contents lose in this
    // trial rectangle is what the style keeps.
    option.rect = QRect(0, 0, kTrial, kTrial);
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    const int kept =
        kTrial - edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).height();
    const QMargins text = edit.textMargins();
    // QLineEdit keeps one pixel above and below the line inside the text area.
    return QFontMetrics(edit.font()).height() + 2 + text.top() + text.bottom() + kept;
}

QSize styleNeeds(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        // A control with no text never needs more room, so it never enlarges its rectangle.
        if (label->text().isEmpty()) return {};
        // A width of 0 means a wrapped label is never widened; only its height is checked, at the
        // width it has now.
        if (label->wordWrap()) return QSize(0, label->heightForWidth(label->width()));
        return label->sizeHint();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (button->text().isEmpty()) return {};
        const QFontMetrics metrics(button->font());
        const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle* style = button->style();
        if (qobject_cast<const QRadioButton*>(button) || qobject_cast<const QCheckBox*>(button)) {
            // The text starts where the style's indicator and spacing end.
            const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
            // The wide trial rectangle only has to place the contents' left edge, which is where
            // the text starts.
            option.rect = QRect(0, 0, 1000, button->sizeHint().height());
            const QRect contents = style->subElementRect(
                radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option,
                button);
            // Ink, not advance: the last letter's side bearing may hang over the edge.
            const int ink = metrics.boundingRect(button->text()).right() + 1;
            return QSize(contents.left() + ink, button->sizeHint().height());
        }
        if (const auto* push = qobject_cast<const QPushButton*>(button)) {
            // Some styles add margins for default and auto-default buttons, so the option must
            // carry the same features the button will be drawn with.
            if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
            if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
        }
        // The margins, measured where no minimum width of the style's applies.
        constexpr int kWide = 1000;
        const QSize wide = style->sizeFromContents(QStyle::CT_PushButton, &option,
                                                   QSize(kWide, text.height()), button);
        // If the style answers 1016 for a content width of 1000, the margins are 16 pixels, and
        // the needed width is 16 plus the text's width.
        return QSize(wide.width() - kWide + text.width(), wide.height());
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        // The hint is 17 "x" wide plus the style's margins; the margins are what we keep.
        const QFontMetrics metrics(edit->font());
        const QSize hint = edit->sizeHint();
        const int margins = hint.width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        // The property lets a caller reserve room for text the edit may show later, not just what
        // it holds now.
        const QVariant widest = edit->property("widestText");
        const QString text = widest.isValid() ? widest.toString() : edit->text();
        // An empty text needs no width, so only the height can grow.
        const int width = text.isEmpty() ? 0 : margins + metrics.horizontalAdvance(text) + 1;
        return QSize(width, lineHeightNeeded(*edit));
    }
    if (qobject_cast<const Ipv4Edit*>(&widget)) return widget.sizeHint();
    return {};
}

QRect fittedRect(const QWidget& widget, const QRect& rect) {
    const QSize needed = styleNeeds(widget);
    QRect fitted = rect;
    // Both dimensions only grow, never shrink. Extra width is added on the right because the left
    // edge stays put.
    if (needed.width() > rect.width()) fitted.setWidth(needed.width());
    if (needed.height() > rect.height()) {
        fitted.setHeight(needed.height());
        // The added height is split around the middle: top 10, height 20 and a need of 26 move the
        // top to 7, so the centre stays at 20.
        fitted.moveTop(rect.top() - (needed.height() - rect.height()) / 2);
    }
    return fitted;
}

}  // namespace common::qt
