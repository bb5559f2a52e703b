// kovra: the dialog by default; `kovra search` / `kovra setup` without a display.

#include <clocale>
#include <iostream>

#include "common/ManualDispatcher.h"
#include "common/net/PosixSocketLayer.h"
#include "finder/app/cli/CommandLine.h"
#include "finder/binding/ExportsBinding.h"
#include "finder/binding/LinkedExports.h"

#ifdef KOVRA_WITH_GUI
#include "finder/app/qt/FinderApp.h"
#endif

int main(int argc, char** argv) {
    if (finder::app::cli::isCommandLine(argc, argv)) {
        // User names and passwords are stored in the locale's character set.
        std::setlocale(LC_ALL, "");
        common::ManualDispatcher dispatcher;
        finder::binding::LinkedExports exports;
        int code = 0;
        {
            // Ends the library (no completion after) before the dispatcher goes.
            finder::binding::ExportsBinding library(exports, dispatcher);
            finder::app::cli::CliEnvironment environment{library, dispatcher, std::cout, std::cerr,
                                                         std::cin};
            environment.interfaces = [] { return common::net::PosixSocketLayer().interfaces(); };
            environment.catchInterrupts = true;
            code = finder::app::cli::runCommandLine(argc, argv, environment);
        }
        return code;
    }
#ifdef KOVRA_WITH_GUI
    return finder::app::qt::runFinder(argc, argv);
#else
    std::cerr << "kovra: built without the dialog; use 'kovra search' or 'kovra setup' "
                 "(see 'kovra --help').\n";
    return finder::app::cli::kUsage;
#endif
}
