#pragma once
// A keyring in memory for the login's tests.

#include <optional>
#include <string>
#include <vector>

#include "finder/app/CredentialStore.h"

namespace finder::testing {

/// A keyring in memory; saveError / loadError make it refuse.
struct FakeStore final : app::CredentialStore {
    std::optional<setup::Login> kept;
    std::string loadError, saveError;
    std::vector<std::string> calls;
    std::optional<setup::Login> load(std::string& error) override {
        calls.push_back("load");
        error = loadError;
        return loadError.empty() ? kept : std::nullopt;
    }
    bool save(const setup::Login& login, std::string& error) override {
        calls.push_back("save " + login.user);
        error = saveError;
        if (!saveError.empty()) return false;
        kept = login;
        return true;
    }
    bool forget(std::string&) override {
        calls.push_back("forget");
        kept.reset();
        return true;
    }
};

}  // namespace finder::testing
