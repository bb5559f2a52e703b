#pragma once
// "Log in": the user name and password the cameras know, and whether the
// desktop's keyring keeps them. The window only collects them; what happens
// to them is the login presenter's business.

#include <QDialog>
#include <optional>

#include "finder/app/LoginView.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace common::qt {
class UserPrompts;
}

namespace finder::qt {

class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent);

    void fill(const app::LoginForm& form);
    /// The fields as the user left them; both edits are wiped afterwards.
    app::LoginForm takeForm();

    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QCheckBox* rememberBox() const { return m_remember; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QPushButton* m_ok = nullptr;
};

/// The login view over the dialog, owned by the main window: the dialog is
/// made for each question and goes with it.
class LoginWindow final : public app::LoginView {
public:
    LoginWindow(QWidget& owner, common::qt::UserPrompts& prompts)
        : m_owner(owner), m_prompts(prompts) {}
    std::optional<app::LoginForm> askLogin(const app::LoginForm& initial) override;
    void showLoginMessage(const std::string& text) override;

private:
    QWidget& m_owner;
    common::qt::UserPrompts& m_prompts;
};

}  // namespace finder::qt
