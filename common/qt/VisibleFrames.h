#pragma once
// Group frames that stay visible under any style: flat styles (Adwaita) draw
// neither a titled group box's frame nor an etched box frame, and dark
// palettes give an etched frame a shadow line that barely differs from the
// window behind it.

#include <QFrame>

class QGroupBox;
class QStyle;

namespace common::qt {

/// An etched rectangle drawn by the widget itself, the way the classic styles
/// draw a sunken box frame, whatever the style; its shadow line is darkened
/// where the palette's own is too close to the window colour to be seen.
class EtchedFrame final : public QFrame {
    Q_OBJECT
public:
    explicit EtchedFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// Whether the style draws the frame of a titled group box.
bool styleDrawsGroupFrames(QStyle& style);

/// Under a style that draws no group frames, puts an EtchedFrame behind box,
/// round the part below its title; otherwise nothing.
void frameGroupBox(QGroupBox& box);

}  // namespace common::qt
