#pragma once
// A radio button that a click sets but never clears, as the platform's
// automatic radio buttons do. Each one is a group of its own, so clearing
// the other buttons is left to whoever handles the click.

#include <QRadioButton>

namespace common::qt {

class AutoRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override { setChecked(true); }
};

}  // namespace common::qt
