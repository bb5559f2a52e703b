#include "finder/app/qt/FinderApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "common/QtOptions.h"
#include "common/cli/Display.h"
#include "common/cli/ExitCodes.h"
#include "common/qt/QtDispatcher.h"
#include "common/qt/UserPrompts.h"
#include "finder/app/LoginPresenter.h"
#include "finder/app/MainTexts.h"
#include "finder/app/StartupOptions.h"
#include "finder/app/qt/AboutBox.h"
#include "finder/app/qt/KeyringStore.h"
#include "finder/app/qt/MainDialog.h"
#include "finder/app/qt/Registration.h"
#include "finder/app/qt/SingleInstance.h"
#include "finder/binding/ExportsBinding.h"
#include "finder/binding/LinkedExports.h"
#include "finder/qt/FinderFonts.h"
#include "finder/qt/LoginDialog.h"

namespace finder::app::qt {

namespace {

using common::cli::kUsage;

/// The finder's own arguments: Qt's standard options (-style, -platform, ...) are Qt's.
std::vector<std::string> arguments(int argc, char** argv) {
    return common::withoutQtOptions(argc, argv);
}

/// Register, unregister and the server start need no window and no display.
int runWithoutWindow(int& argc, char** argv, StartupAction action) {
    QCoreApplication application(argc, argv);
    Registration registration;
    switch (action) {
        case StartupAction::Register:
            if (registration.registerEntries()) return 0;
            std::cerr << "kovra: could not write the registration entries.\n";
            return 1;
        case StartupAction::Unregister:
            if (registration.unregisterEntries()) return 0;
            std::cerr << "kovra: could not remove the registration entries.\n";
            return 1;
        default:
            // Started by another program to serve it: stay up without a window
            // until stopped (SIGTERM or SIGINT end the process).
            return application.exec();
    }
}

}  // namespace

int runFinder(int& argc, char** argv, const StartupHooks& hooks) {
    const StartupOptions options = parseStartupOptions(arguments(argc, argv));
    if (options.action != StartupAction::Dialog)
        return runWithoutWindow(argc, argv, options.action);

    // Without a display Qt would abort with its own fatal message; say what to do instead.
    if (!common::cli::hasDisplay() && !common::namesQtPlatform(argc, argv)) {
        std::cerr << "kovra: no display to open the dialog on; use 'kovra search' or 'kovra "
                     "setup' (see 'kovra --help').\n";
        return kUsage;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovra"));
    // Ties the window to kovra.desktop: Wayland takes its icon and menu entry from it.
    QGuiApplication::setDesktopFileName(QStringLiteral("kovra"));
    // Qt has taken its own options (-platform, ...); anything left is not ours.
    const StartupOptions leftover = parseStartupOptions(arguments(argc, argv));
    if (!leftover.unknown.empty()) {
        std::cerr << "kovra: unknown argument '" << leftover.unknown.front()
                  << "' (see 'kovra --help')\n";
        return kUsage;
    }

    common::qt::DesktopPrompts prompts(
        [](QWidget* owner) {
            AboutBox about(owner);
            about.exec();
        },
        common::qt::DesktopPrompts::QuestionIcon::None);
    return runFinderWindow(hooks, prompts);
}

int runFinderWindow(const StartupHooks& hooks, common::qt::UserPrompts& prompts) {
    SingleInstance instance(hooks.instanceName.isEmpty() ? SingleInstance::defaultName()
                                                         : hooks.instanceName);
    if (!instance.claim()) return 0;  // the running copy has been asked to come forward

    if (!hooks.startSockets()) {
        prompts.message(nullptr, QString::fromUtf8(texts::kSocketLayerFailed), QString());
        return 1;
    }

    finder::qt::installFontSubstitutes();
    QObject dispatchContext;
    common::qt::QtDispatcher dispatcher(dispatchContext);
    binding::LinkedExports exports;
    binding::ExportsBinding library(exports, dispatcher);
    MainDialog dialog(library, prompts);
    // The login goes to the library before the first search, which the
    // window's first paint starts.
    KeyringStore keyring;
    finder::qt::LoginWindow loginWindow(dialog, prompts);
    LoginPresenter login(loginWindow, keyring, library);
    login.start();
    dialog.useLogin(login);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &dialog,
                     [&dialog] { raiseWithModal(&dialog); });
    dialog.show();
    dialog.exec();
    return 0;
}

}  // namespace finder::app::qt
