#pragma once
// Where a remembered login is kept between runs: the desktop's keyring, and
// nowhere else. Behind an interface so that the login's logic is tested
// without a desktop.

#include <optional>
#include <string>

#include "finder/setup/LoginSession.h"

namespace finder::app {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    /// The remembered login; nullopt when there is none, or when the keyring
    /// could not be asked (then error says why).
    virtual std::optional<setup::Login> load(std::string& error) = 0;
    /// False, with the reason in error, when the keyring did not keep it.
    virtual bool save(const setup::Login& login, std::string& error) = 0;
    /// Removes a remembered login; true also when there was none.
    virtual bool forget(std::string& error) = 0;
};

}  // namespace finder::app
