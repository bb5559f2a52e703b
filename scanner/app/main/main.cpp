// brevik: the dialog by default; `brevik scan` / `brevik set` without a display.

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/net/PosixSocketLayer.h"
#include "scanner/app/cli/CommandLine.h"

#ifdef BREVIK_WITH_GUI
#include "scanner/app/qt/DialogApp.h"
#endif

int main(int argc, char** argv) {
    if (scanner::app::cli::isCommandLine(argc, argv)) {
        common::net::PosixSocketLayer sockets;
        scanner::app::cli::CliEnvironment environment{sockets, std::cout, std::cerr};
        return scanner::app::cli::runCommandLine(argc, argv, environment);
    }
#ifdef BREVIK_WITH_GUI
    scanner::app::qt::DialogOptions options;
    // The dialog takes one option; anything else is refused rather than ignored,
    // so that a mistyped destination never turns into a broadcast on every network.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--broadcast") != 0) {
            std::cerr << "brevik: unknown argument '" << argv[i] << "' (see 'brevik --help')\n";
            return scanner::app::cli::kUsage;
        }
        if (i + 1 >= argc) {
            std::cerr << "brevik: --broadcast: missing ADDRESS\n";
            return scanner::app::cli::kUsage;
        }
        const auto address = common::parseDotted(argv[++i]);
        if (!address) {
            std::cerr << "brevik: --broadcast: '" << argv[i] << "' is not an IPv4 address\n";
            return scanner::app::cli::kUsage;
        }
        options.broadcast = *address;
    }
    // Without a display Qt would abort with its own fatal message; say what to do instead.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        std::cerr << "brevik: no display to open the dialog on; use 'brevik scan' or 'brevik set' "
                     "(see 'brevik --help').\n";
        return scanner::app::cli::kUsage;
    }
    return scanner::app::qt::runDialog(argc, argv, options);
#else
    std::cerr << "brevik: built without the dialog; use 'brevik scan' or 'brevik set' "
                 "(see 'brevik --help').\n";
    return scanner::app::cli::kUsage;
#endif
}
