/*
 * Builds a four-part IPv4 address field out of frameless OctetField edits and three dot labels
 * inside one sunken frame. Each part handles its own keys and calls back into its owner. focusPart
 * moves between parts, and partEdited clamps a part's value and advances when the part is full.
 * The owner lays the parts and dots out across its contents rectangle whenever it is resized or
 * its font changes. It also keeps the parts' disabled background matching the frame's.
 */
#include "common/qt/Ipv4Edit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>

#include "common/qt/DialogUnits.h"

namespace common::qt {

namespace {
// Index of the fourth part; tests against it stop navigation from running past either end.
constexpr int kLastPart = 3;
}

OctetField::OctetField(Ipv4Edit& owner, int part, QWidget* parent)
    : QLineEdit(parent), m_owner(owner), m_part(part) {
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    // Three characters plus the digits-only validator cap a part at 999; partEdited brings
    // anything above 255 down.
    setMaxLength(3);
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
    // The control is one tab stop, its first part; the others are reached by
    // typing or clicking.
    setFocusPolicy(part == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    // textEdited fires only for the user's edits, so setAddress and clear never trigger clamping
    // or moving on.
    connect(this, &QLineEdit::textEdited, this, [this] { m_owner.partEdited(m_part); });
}

void OctetField::keyPressEvent(QKeyEvent* event) {
    // Only Shift and keypad modifiers count as plain; Ctrl or Alt combinations go straight to
    // QLineEdit.
    const bool plain = !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
    if (plain) {
        switch (event->key()) {
            case Qt::Key_Period:
            case Qt::Key_Space:
                // A dot ends the part, but only once something was typed into it.
                if (!text().isEmpty() && !hasSelectedText() && m_part < kLastPart)
                    m_owner.focusPart(m_part + 1, true, false);
                // The dot is consumed even when focus does not move, so it never reaches the text.
                event->accept();
                return;
            case Qt::Key_Backspace:
                // Backspace at the start of a part deletes nothing; it only moves to the end of
                // the previous part.
                if (cursorPosition() == 0 && !hasSelectedText() && m_part > 0) {
                    m_owner.focusPart(m_part - 1, false, true);
                    event->accept();
                    return;
                }
                break;
            case Qt::Key_Left:
                if (cursorPosition() == 0 && !hasSelectedText() && m_part > 0) {
                    m_owner.focusPart(m_part - 1, false, true);
                    event->accept();
                    return;
                }
                break;
            case Qt::Key_Right:
                // Right at the end of a part moves on with the cursor at the start of the next
                // part, so the text there is not selected.
                if (cursorPosition() == text().size() && !hasSelectedText() && m_part < kLastPart) {
                    m_owner.focusPart(m_part + 1, false, false);
                    event->accept();
                    return;
                }
                break;
            default:
                // A part that shows 0 holds no digits worth keeping: the
                // first digit typed replaces it, wherever the cursor is, so
                // that typing 255 into 0 gives 255 and not 250 or 025.
                if (text() == QStringLiteral("0") && !hasSelectedText() &&
                    event->text().size() == 1 && event->text().at(0).isDigit())
                    selectAll();
                break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void OctetField::focusOutEvent(QFocusEvent* event) {
    // Leading zeros go when a part is left, as "010" is shown as 10.
    if (!text().isEmpty()) setText(QString::number(text().toInt()));
    QLineEdit::focusOutEvent(event);
}

Ipv4Edit::Ipv4Edit(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    for (int i = 0; i <= kLastPart; ++i)
        m_parts[static_cast<std::size_t>(i)] = new OctetField(*this, i, this);
    for (auto& dot : m_dots) {
        dot = new QLabel(QStringLiteral("."), this);
        dot->setAlignment(Qt::AlignCenter);
        dot->setBackgroundRole(QPalette::Base);
    }
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the frame, by tab or by a label's buddy, lands on the first part.
    setFocusProxy(m_parts[0]);
    updateBackground();
}

QSize Ipv4Edit::sizeHint() const {
    // A part's hint is 17 "x" wide plus the style's margins; each part needs
    // the margins and three digits.
    const OctetField* part = m_parts[0];
    const QFontMetrics metrics(part->font());
    const QSize partHint = part->sizeHint();
    const int margins = partHint.width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    // Same margin arithmetic as styleNeeds: if the hint is 127 and "x" is 7 wide, the margins are
    // 8, and with "255" 21 wide a part needs 8 + 21 + 1 = 30.
    const int partWidth = margins + metrics.horizontalAdvance(QStringLiteral("255")) + 1;
    const int dotWidth = fontMetrics().horizontalAdvance(QLatin1Char('.'));
    const int frame = 2 * frameWidth();
    return QSize(4 * partWidth + 3 * dotWidth + frame, lineHeightNeeded(*part) + frame);
}

void Ipv4Edit::setAddress(const common::Ipv4& address) {
    // Each byte is written as decimal text without leading zeros; this does not fire textEdited.
    for (std::size_t i = 0; i < address.size(); ++i)
        m_parts[i]->setText(QString::number(address[i]));
}

void Ipv4Edit::clear() {
    for (auto* part : m_parts) part->clear();
}

common::Ipv4 Ipv4Edit::address() const {
    common::Ipv4 address{};
    for (std::size_t i = 0; i < address.size(); ++i) {
        const int value = m_parts[i]->text().toInt();  // blank gives 0
        // Text set from outside can still hold up to 999, so the value is clamped here as well.
        address[i] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
    }
    return address;
}

bool Ipv4Edit::isBlank() const {
    for (auto* part : m_parts)
        if (!part->text().isEmpty()) return false;
    return true;
}

void Ipv4Edit::takeNameFrom(const QLabel& label) {
    QString name = label.text();
    name.remove(QLatin1Char('&'));
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
    setAccessibleName(name);
    for (int i = 0; i <= kLastPart; ++i) {
        OctetField* part = m_parts[static_cast<std::size_t>(i)];
        part->setAccessibleName(name);
        // All parts share the field's name; the description tells screen-reader users which part
        // has focus.
        part->setAccessibleDescription(QStringLiteral("part %1 of 4").arg(i + 1));
    }
}

void Ipv4Edit::focusPart(int index, bool selectAll, bool cursorAtEnd) {
    QLineEdit* target = m_parts[static_cast<std::size_t>(index)];
    // focusPart is reached from key handling and from partEdited, so focus changes here trigger
    // the part-leaving focusOutEvent that strips leading zeros.
    target->setFocus(Qt::OtherFocusReason);
    if (selectAll)
        target->selectAll();
    else
        target->setCursorPosition(cursorAtEnd ? static_cast<int>(target->text().size()) : 0);
}

void Ipv4Edit::partEdited(int index) {
    QLineEdit* part = m_parts[static_cast<std::size_t>(index)];
    // Typing "300" turns it into "255"; setText moves the cursor to the end, so the check below
    // then moves on.
    if (part->text().toInt() > 255) part->setText(QStringLiteral("255"));
    // The advance happens only with the cursor after the third digit, so retyping the middle digit
    // of a full part stays in that part.
    if (part->text().size() == 3 && part->cursorPosition() == 3 && index < kLastPart)
        focusPart(index + 1, true, false);
}

void Ipv4Edit::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutParts();
}

void Ipv4Edit::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        updateBackground();
    // The dots' width comes from the font, so a font change needs a new layout as well as a new
    // background.
    if (event->type() == QEvent::FontChange) layoutParts();
}

void Ipv4Edit::updateBackground() {
    // A disabled address field is grey like the dialog behind it.
    setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
    for (auto* part : m_parts) {
        QPalette palette = part->palette();
        // The parts' disabled Base is replaced by their Window colour, so disabled parts turn grey
        // along with the frame behind them.
        palette.setBrush(QPalette::Disabled, QPalette::Base,
                         palette.brush(QPalette::Disabled, QPalette::Window));
        part->setPalette(palette);
    }
}

void Ipv4Edit::layoutParts() {
    const QRect inner = contentsRect();
    // The dots take no more than their own advance, so that three digits fit
    // a part with the part's inner margin to spare: wider dots squeezed "255"
    // until it overflowed its part and touched the next dot.
    const int dotWidth = fontMetrics().horizontalAdvance(QLatin1Char('.'));
    // With an inner width of 131 and dots 3 wide, each part gets (131 - 9) / 4 = 30 pixels.
    const int partWidth = (inner.width() - 3 * dotWidth) / 4;
    const int slack = inner.width() - 4 * partWidth - 3 * dotWidth;
    // The 2 leftover pixels are split, 1 before the first part and 1 after the last.
    int x = inner.left() + slack / 2;
    for (int i = 0; i <= kLastPart; ++i) {
        m_parts[static_cast<std::size_t>(i)]->setGeometry(x, inner.top(), partWidth,
                                                          inner.height());
        x += partWidth;
        if (i < kLastPart) {
            m_dots[static_cast<std::size_t>(i)]->setGeometry(x, inner.top(), dotWidth,
                                                             inner.height());
            x += dotWidth;
        }
    }
}

}  // namespace common::qt
