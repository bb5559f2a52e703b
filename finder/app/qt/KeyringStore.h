#pragma once
// The remembered login in the desktop's keyring (Secret Service, through
// QtKeychain), as one entry of service "Kovra". Never anywhere else: the
// plain-text fallback that QtKeychain offers is off, so a desktop without a
// keyring gets an error, not a file.

#include "finder/app/CredentialStore.h"

namespace finder::app::qt {

class KeyringStore final : public CredentialStore {
public:
    std::optional<setup::Login> load(std::string& error) override;
    bool save(const setup::Login& login, std::string& error) override;
    bool forget(std::string& error) override;
};

}  // namespace finder::app::qt
