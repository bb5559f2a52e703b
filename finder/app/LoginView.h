#pragma once
// What the login's presenter needs of the screen: the login dialog and a
// message box.

#include <optional>
#include <string>

#include "finder/setup/LoginSession.h"

namespace finder::app {

struct LoginForm {
    setup::Login login;
    /// Keep the login in the desktop's keyring for the next run.
    bool remember = false;
};

class LoginView {
public:
    virtual ~LoginView() = default;
    /// Shows the login dialog modally, filled from initial; the fields as the
    /// user left them on OK, nullopt on Cancel.
    virtual std::optional<LoginForm> askLogin(const LoginForm& initial) = 0;
    /// A message box over the main window: one OK button, no icon.
    virtual void showLoginMessage(const std::string& text) = 0;
};

}  // namespace finder::app
