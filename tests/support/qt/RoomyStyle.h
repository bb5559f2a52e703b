#pragma once
// A style that needs more room than Fusion, as Adwaita and other desktop
// styles do: bigger indicators, wider button margins, thicker frames, taller
// edits; and, like flat styles, no frames round group boxes or etched boxes.
// With clippedTexts() it shows whether a dialog gives each control the room
// its style asks for.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace qt_style_testing {

class RoomyStyle final : public QProxyStyle {
public:
    RoomyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight:
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
                return 22;
            case PM_RadioButtonLabelSpacing:
            case PM_CheckBoxLabelSpacing:
                return 10;
            case PM_ButtonMargin:
                return 24;
            case PM_DefaultFrameWidth:
                return 4;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_LineEdit) result.rheight() += 12;  // room above and below the text
        return result;
    }
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        QRect rect = QProxyStyle::subElementRect(element, option, widget);
        // The text sits 6 pixels inside the edit's frame on every side.
        if (element == SE_LineEditContents) rect.adjust(0, 6, 0, -6);
        return rect;
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control == CC_GroupBox) {
            // Flat: the title only.
            if (const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
                QStyleOptionGroupBox titleOnly = *box;
                titleOnly.subControls &= ~SC_GroupBoxFrame;
                QProxyStyle::drawComplexControl(control, &titleOnly, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ShapedFrame) return;  // flat: no etched boxes either
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

/// Every text in window (and its children) that its control cuts off: a
/// label's or a button's text wider or taller than the room the style leaves
/// for it, an edit's line taller than its text area, a read-only edit's or an
/// address part's text wider, and a label's text running under another
/// control. Empty when every text shows whole.
inline QStringList clippedTexts(QWidget& window) {
    QStringList clipped;
    const auto report = [&](const QWidget* w, const QString& text, const QString& why) {
        clipped << QStringLiteral("%1 '%2': %3")
                       .arg(QString::fromLatin1(w->metaObject()->className()), text, why);
    };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) continue;
        const QFontMetrics metrics(widget->font());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QString text = label->text();
            // Wrapped text (the help panel) wraps rather than being cut; the
            // address fields' dots are drawn to their own advance.
            if (text.isEmpty() || label->wordWrap() ||
                label->inherits("scanner::app::qt::HelpPanel") || text == QStringLiteral("."))
                continue;
            const QSize needed = metrics.size(Qt::TextShowMnemonic, text);
            if (needed.width() > label->contentsRect().width() ||
                needed.height() > label->contentsRect().height())
                report(label, text,
                       QStringLiteral("needs %1x%2 in %3x%4")
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(label->width())
                           .arg(label->height()));
            // The text's own area must not run under another control beside it.
            const QRect textArea(label->geometry().topLeft(), needed);
            for (QWidget* other :
                 label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other == label || !other->isVisibleTo(&window)) continue;
                if (!qobject_cast<QLineEdit*>(other) && !qobject_cast<QAbstractButton*>(other) &&
                    !other->inherits("common::qt::Ipv4Edit"))
                    continue;
                if (textArea.intersects(other->geometry()))
                    report(label, text, QStringLiteral("runs under a neighbour"));
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const QString text = button->text();
            if (text.isEmpty()) continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
            const QRect contents = button->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &option,
                button);
            const QRect ink = metrics.boundingRect(text);
            const int room = radio ? button->width() - contents.left() : contents.width();
            if (ink.right() + 1 > room || metrics.height() > contents.height())
                report(button, text,
                       QStringLiteral("needs %1x%2 in %3x%4")
                           .arg(ink.right() + 1)
                           .arg(metrics.height())
                           .arg(room)
                           .arg(contents.height()));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth =
                edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
            const QRect area = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins())
                                   .adjusted(2, 1, -2, -1);
            if (metrics.height() > area.height())
                report(
                    edit, edit->text(),
                    QStringLiteral("a line of %1 in %2").arg(metrics.height()).arg(area.height()));
            // What is read, not typed, must show whole: read-only fields and address parts.
            const bool whole = edit->isReadOnly() || edit->maxLength() == 3;
            if (whole && metrics.horizontalAdvance(edit->text()) > area.width())
                report(edit, edit->text(),
                       QStringLiteral("%1 wide in %2")
                           .arg(metrics.horizontalAdvance(edit->text()))
                           .arg(area.width()));
        }
    }
    return clipped;
}

}  // namespace qt_style_testing
