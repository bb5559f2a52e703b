#pragma once
// "Setup": one device's settings in four groups. The window lays out the
// controls and forwards Modify, Exit, Escape and the close box to the
// presenter; what they do is the presenter's business.

#include <QDialog>
#include <map>
#include <memory>

#include "finder/binding/SearchLibrary.h"
#include "finder/setup/SetupPresenter.h"
#include "finder/setup/SetupView.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace common::qt {
class UserPrompts;
}

namespace finder::qt {
class ProgressDialog;
}

namespace finder::setup::qt {

class SetupDialog final : public QDialog {
    Q_OBJECT
public:
    SetupDialog(binding::SearchLibrary& library, common::qt::UserPrompts& prompts, QWidget* parent);
    ~SetupDialog() override;

    setup::SetupPresenter& presenter() { return *m_presenter; }

    // The widgets, for tests that drive them.
    QWidget* field(setup::SetupField field) const { return m_fields.at(field); }
    QPushButton* modifyButton() const { return m_modify; }
    QPushButton* exitButton() const { return m_exit; }
    QLabel* unreadNotice() const { return m_unreadNotice; }
    QPushButton* logInButton() const { return m_logIn; }
    finder::qt::ProgressDialog* progress() const { return m_progress; }

public slots:
    /// Escape and the close box (through Qt's own close handling) and Exit.
    void reject() override;
    /// The dialog's OK command: never closes the window.
    void accept() override;

private:
    class View;
    void layOut();
    /// The notice for a device whose settings were not read, left of Modify.
    void addUnreadNotice();

    common::qt::UserPrompts& m_prompts;
    std::map<setup::SetupField, QWidget*> m_fields;
    QPushButton* m_modify = nullptr;
    QPushButton* m_exit = nullptr;
    QLabel* m_unreadNotice = nullptr;
    QPushButton* m_logIn = nullptr;
    finder::qt::ProgressDialog* m_progress = nullptr;
    std::unique_ptr<View> m_view;
    std::unique_ptr<setup::SetupPresenter> m_presenter;
};

}  // namespace finder::setup::qt
