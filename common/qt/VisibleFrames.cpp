/*
 * Adds visible group frames under styles that draw none. styleDrawsGroupFrames finds out whether a
 * style draws them by rendering a group box frame alone and looking for any painted pixel. Where
 * it draws nothing, frameGroupBox places an EtchedFrame as a sibling behind the box, below its
 * title. The EtchedFrame paints its own sunken shaded rectangle, darkening the shadow colour when
 * it would be lost against the window.
 */
#include "common/qt/VisibleFrames.h"

#include <qdrawutil.h>

#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <cstdlib>

namespace common::qt {

namespace {

// Linear mix: share 0 gives a, share 1 gives b. The alpha channel is left at its default.
QColor blend(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * share),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * share),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * share));
}

}  // namespace

bool styleDrawsGroupFrames(QStyle& style) {
    // Asked of the style by drawing a frame alone on a transparent image.
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QStyleOptionGroupBox option;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled;
        option.subControls = QStyle::SC_GroupBoxFrame;
        option.lineWidth = 1;
        style.drawComplexControl(QStyle::CC_GroupBox, &option, &painter, nullptr);
    }
    // Any pixel that is not fully transparent means the style drew some part of the frame.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

EtchedFrame::EtchedFrame(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
}

void EtchedFrame::paintEvent(QPaintEvent*) {
    QPalette palette = this->palette();
    const QColor window = palette.color(QPalette::Window);
    // When Dark differs from Window by less than 40 in lightness, the shadow line moves 40% of the
    // way from the window colour toward the text colour: a dark window on light text gets a
    // visibly lighter line.
    if (std::abs(palette.color(QPalette::Dark).lightness() - window.lightness()) < 40)
        palette.setColor(QPalette::Dark, blend(window, palette.color(QPalette::WindowText), 0.4));
    QPainter painter(this);
    // The shadow and light lines are drawn sunken, at the frame's own line widths, with the
    // adjusted palette.
    qDrawShadeRect(&painter, rect(), palette, true, lineWidth(), midLineWidth());
}

void frameGroupBox(QGroupBox& box) {
    QWidget* parent = box.parentWidget();
    // The frame has to be a sibling of the box, so a box with no parent gets none. A style that
    // draws its own frames also gets none.
    if (!parent || styleDrawsGroupFrames(*box.style())) return;
    auto* frame = new EtchedFrame(parent);
    // Below the title: a flat style clears nothing behind it for a line to pass.
    const int titleBottom = box.fontMetrics().height() + 1;
    frame->setGeometry(box.geometry().adjusted(0, titleBottom, 0, 0));
    // Stacked under the box, so the box and its children paint over the frame.
    frame->stackUnder(&box);
}

}  // namespace common::qt
