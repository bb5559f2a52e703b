/*
 * Holds the fixed texts of the main window, its menu, the login dialog, the About box and the
 * start-up failure. It also holds two builders of keyring messages that append the keyring's
 * reason.
 */
#pragma once
// Every text the finder's main window, its About box and its start-up show.

#include <string>

namespace finder::app::texts {

inline constexpr const char* kCaption = "Search Orlo Series";
inline constexpr const char* kSearch = "Search";
inline constexpr const char* kConnect = "Connect";
inline constexpr const char* kSetup = "Setup";
// The '&' marks the letter used as the menu item's keyboard shortcut.
inline constexpr const char* kMenuExit = "&Exit";
inline constexpr const char* kMenuAbout = "&About";
inline constexpr const char* kMenuLogIn = "&Log in\u2026";

// The login dialog.
inline constexpr const char* kLoginCaption = "Log in";
// Matches the presenter's rule that an empty user name logs out.
inline constexpr const char* kLoginIntro =
    "The user name and password the cameras know. The search uses them to read what a "
    "camera shows only after a login; Setup starts from them. Leave the user name empty to "
    "log out.";
inline constexpr const char* kLoginUser = "User Name";
inline constexpr const char* kLoginPassword = "Password";
inline constexpr const char* kLoginRemember = "Remember (in the desktop's keyring)";
inline constexpr const char* kCancel = "Cancel";

// An empty reason ends the sentence with a period; otherwise ": " and the reason follow, e.g.
// "…did not keep it: locked".
inline std::string keyringNotKept(const std::string& why) {
    return "The login is used until the finder ends, but the desktop's keyring did not keep "
           "it" +
           (why.empty() ? std::string(".") : ": " + why);
}
// Built the same way: a period without a reason, else ": " and the reason.
inline std::string keyringNotCleared(const std::string& why) {
    return "The login could not be removed from the desktop's keyring" +
           (why.empty() ? std::string(".") : ": " + why);
}

// Shown under kErrorCaption when the library does not report the search as started.
inline constexpr const char* kSearchNotStarted =
    "Socket initial error, please close previous version tool and restart.";
inline constexpr const char* kErrorCaption = "Error";
inline constexpr const char* kExitQuestion = "Exit Program ?";
inline constexpr const char* kMessageCaption = "Message";

inline constexpr const char* kAboutCaption = "About Search Orlo Series";
inline constexpr const char* kAboutTitle = "Search Orlo Series";
inline constexpr const char* kAboutNotice = "Finds ONVIF cameras on the local network.";
inline constexpr const char* kOk = "OK";

/// Shown when the socket layer cannot start; the program then ends.
inline constexpr const char* kSocketLayerFailed =
    "Windows \u901A\u8A0A\u7AEF\u5B89\u88DD\u5931\u6557\u3002";

}  // namespace finder::app::texts
