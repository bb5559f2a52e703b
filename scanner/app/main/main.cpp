// brevik: the dialog by default; `brevik scan` / `brevik set` without a display.

#include <iostream>

#include "common/QtOptions.h"
#include "common/cli/Display.h"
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
    const auto arguments = scanner::app::cli::parseDialogArguments(argc, argv, std::cerr);
    if (!arguments) return scanner::app::cli::kUsage;
    scanner::app::qt::DialogOptions options;
    options.broadcast = arguments->broadcast;
    options.interfaces = arguments->interfaces;
    if (!options.interfaces.empty()) {
        // Checked before any window opens: a mistyped name is a usage error.
        common::net::PosixSocketLayer sockets;
        const auto choice = common::net::chooseInterfaces(sockets.interfaces(), options.interfaces);
        for (const auto& line : choice.refused) std::cerr << "brevik: --interface " << line << '\n';
        if (!choice.refused.empty()) return scanner::app::cli::kUsage;
    }
    // Without a display Qt would abort with its own fatal message; say what to do instead.
    if (!common::cli::hasDisplay() && !common::namesQtPlatform(argc, argv)) {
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
