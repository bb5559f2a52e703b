#pragma once
// "Processing .....": the frameless modal window shown while a library request
// is pending. Enter and Escape dismiss it; the request goes on regardless.

#include <QDialog>

#include "finder/setup/ProgressView.h"

class QLabel;

namespace finder::qt {

class ProgressDialog final : public QDialog {
    Q_OBJECT
public:
    /// blocked: the window it is shown over, centred, each time it opens.
    explicit ProgressDialog(QWidget* blocked);

    setup::ProgressView& view() { return m_view; }
    QLabel* label() const { return m_label; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class View final : public setup::ProgressView {
    public:
        explicit View(ProgressDialog& dialog) : m_dialog(dialog) {}
        void runModal() override;
        void end() override;

    private:
        ProgressDialog& m_dialog;
    };

    View m_view{*this};
    QWidget* m_blocked;
    QLabel* m_label;
};

}  // namespace finder::qt
