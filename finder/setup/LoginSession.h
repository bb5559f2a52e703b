#pragma once
// The login the user gave the finder, as the Setup dialog sees it: the user
// name and password it starts from, and a way to ask for one.

#include <optional>
#include <string>

namespace finder::setup {

/// A user name and password. Both are wiped when the object goes, so a
/// password does not linger in freed memory.
struct Login {
    std::string user;
    std::string password;

    Login() = default;
    Login(std::string u, std::string p) : user(std::move(u)), password(std::move(p)) {}
    Login(const Login&) = default;
    Login& operator=(const Login&) = default;
    ~Login() { wipe(); }

    /// Overwrites both texts with zeros and empties them.
    void wipe();
};

class LoginSession {
public:
    virtual ~LoginSession() = default;
    /// The login in use, or nullopt when none was given.
    virtual std::optional<Login> currentLogin() const = 0;
    /// Why no login can be given (the library takes none); nullopt when one can.
    virtual std::optional<std::string> whyNoLogin() const = 0;
    /// Asks the user for a login and hands it to the library; true when the
    /// library has a new one (so a new search shows what it opens up).
    virtual bool askLogin() = 0;
};

}  // namespace finder::setup
