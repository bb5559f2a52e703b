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

namespace finder::qt {
class FinderPrompts;
}

namespace finder::app::qt {

class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent);

    void fill(const LoginForm& form);
    /// The fields as the user left them; both edits are wiped afterwards.
    LoginForm takeForm();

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
class LoginWindow final : public LoginView {
public:
    LoginWindow(QWidget& owner, finder::qt::FinderPrompts& prompts)
        : m_owner(owner), m_prompts(prompts) {}
    std::optional<LoginForm> askLogin(const LoginForm& initial) override;
    void showLoginMessage(const std::string& text) override;

private:
    QWidget& m_owner;
    finder::qt::FinderPrompts& m_prompts;
};

}  // namespace finder::app::qt
