#pragma once
// The finder's login: the user name and password the search library uses to
// read what a device shows only after a login, and that the Setup dialog
// starts from. Given through "Log in…", kept for this run, and kept in the
// desktop's keyring for the next one only when the user ticks "Remember".
// Wiped from memory when the finder ends.

#include <optional>
#include <string>

#include "finder/app/CredentialStore.h"
#include "finder/app/LoginView.h"
#include "finder/binding/SearchLibrary.h"
#include "finder/setup/LoginSession.h"

namespace finder::app {

class LoginPresenter final : public setup::LoginSession {
public:
    LoginPresenter(LoginView& view, CredentialStore& store, binding::SearchLibrary& library);
    ~LoginPresenter() override;
    LoginPresenter(const LoginPresenter&) = delete;
    LoginPresenter& operator=(const LoginPresenter&) = delete;

    /// At start-up, before the first search: a remembered login goes to the
    /// library. A keyring that cannot be asked is not an error here: the
    /// finder then starts without a login, as it would on a first run.
    void start();

    std::optional<setup::Login> currentLogin() const override;
    std::optional<std::string> whyNoLogin() const override;
    /// The login dialog. OK with a user name hands the login to the library;
    /// OK with an empty user name ends the login (the library forgets it).
    /// "Remember" keeps it in the keyring; unticked, a remembered one is
    /// removed from there. True when the library's login changed.
    bool askLogin() override;

private:
    LoginView& m_view;
    CredentialStore& m_store;
    binding::SearchLibrary& m_library;
    std::optional<setup::Login> m_login;
    bool m_remembered = false;
};

}  // namespace finder::app
