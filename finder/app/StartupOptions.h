#pragma once
// What the finder's own command line asks of start-up, before any window: the
// register and unregister switches and the embedded or automation start. The
// `search` and `setup` commands are handled by cli/ before this is consulted.

#include <string>
#include <vector>

namespace finder::app {

enum class StartupAction {
    Dialog,      ///< the normal start: one instance, the main dialog
    Register,    ///< write the identifier entries, then exit
    Unregister,  ///< remove them, then exit
    Server,      ///< started as an embedded or automation server: stay up, no window
};

struct StartupOptions {
    StartupAction action = StartupAction::Dialog;
    /// Arguments that were not understood, as given; the dialog refuses to start with them.
    std::vector<std::string> unknown;
};

/// Reads the switches with a leading '/' or '-' (or "--"), in any case:
/// RegServer, Register, Regserver; UnregServer, Unregister; Embedding; Automation.
/// Later switches win over earlier ones, as the Windows parser does.
StartupOptions parseStartupOptions(const std::vector<std::string>& arguments);

}  // namespace finder::app
