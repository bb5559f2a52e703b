/*
 * Keeps the finder's login in step between the library, the keyring and the dialog. start may hand
 * a remembered login to the library at launch. askLogin applies the dialog's answer to the library
 * first, then saves it to or removes it from the keyring. m_login mirrors what the library was
 * last given, and m_remembered whether the keyring is taken to hold it.
 */
#include "finder/app/LoginPresenter.h"

#include "finder/app/MainTexts.h"
#include "finder/setup/SetupTexts.h"

namespace finder::app {

LoginPresenter::LoginPresenter(LoginView& view, CredentialStore& store,
                               binding::SearchLibrary& library)
    : m_view(view), m_store(store), m_library(library) {}

LoginPresenter::~LoginPresenter() = default;

void LoginPresenter::start() {
    if (!m_library.hasCredentialsExport()) return;
    std::string error;
    auto remembered = m_store.load(error);
    // A stored login with an empty user name is ignored, since an empty name means logged out.
    if (!remembered || remembered->user.empty()) return;
    if (!m_library.setCredentials(remembered->user, remembered->password)) return;
    m_login = std::move(remembered);
    m_remembered = true;
}

std::optional<setup::Login> LoginPresenter::currentLogin() const {
    return m_login;
}

std::optional<std::string> LoginPresenter::whyNoLogin() const {
    if (m_library.hasCredentialsExport()) return std::nullopt;
    return std::string(setup::texts::kLogInUnavailable);
}

bool LoginPresenter::askLogin() {
    if (!m_library.hasCredentialsExport()) return false;
    LoginForm initial;
    if (m_login) initial.login = *m_login;
    initial.remember = m_remembered;
    auto answer = m_view.askLogin(initial);
    if (!answer) return false;

    const bool loggingOut = answer->login.user.empty();
    if (loggingOut) {
        m_library.setCredentials({}, {});
        m_login.reset();
    } else {
        // A login the library refuses changes nothing, the keyring included.
        if (!m_library.setCredentials(answer->login.user, answer->login.password)) return false;
        m_login = answer->login;
    }

    std::string error;
    if (answer->remember && !loggingOut) {
        m_remembered = m_store.save(*m_login, error);
        if (!m_remembered) m_view.showLoginMessage(texts::keyringNotKept(error));
    } else if (m_remembered || answer->remember) {
        // Unticked, or logged out: nothing of the old login stays in the keyring.
        if (!m_store.forget(error)) m_view.showLoginMessage(texts::keyringNotCleared(error));
        // Cleared even when forget fails, so the next dialog opens with Remember unticked; both
        // unticking it and logging out with it ticked lead here.
        m_remembered = false;
    }
    return true;
}

}  // namespace finder::app
