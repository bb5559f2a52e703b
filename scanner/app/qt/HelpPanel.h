#pragma once
// The help panel: holds the help text exactly as given, and draws each
// numbered line with its wrapped part indented under the text after the
// number. The text carries runs of blanks that lined the wrap up in the
// original layout; with other font metrics they fell mid-line, so they are
// drawn as one blank and the wrap is left to the layout.

#include <QLabel>

namespace scanner::app::qt {

class HelpPanel final : public QLabel {
    Q_OBJECT
public:
    explicit HelpPanel(QWidget* parent = nullptr);

    /// The lines as drawn: runs of blanks collapsed to one.
    static QString drawnLine(const QString& line);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace scanner::app::qt
