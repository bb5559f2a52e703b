#include "scanner/app/qt/DialogApp.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "common/net/PosixSocketLayer.h"
#include "common/qt/EightBitText.h"
#include "common/qt/QtDispatcher.h"
#include "common/qt/UserPrompts.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/qt/AboutBox.h"
#include "scanner/app/qt/Fonts.h"
#include "scanner/app/qt/MainDialog.h"
#include "scanner/app/qt/QtDiagnostics.h"
#include "scanner/net/Scanner.h"

namespace scanner::app::qt {

int runDialog(int& argc, char** argv, const DialogOptions& options) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(common::qt::fromEightBit(uiTexts().appName));
    // Ties the window to brevik.desktop: Wayland takes its icon and menu entry from it.
    QGuiApplication::setDesktopFileName(QStringLiteral("brevik"));
    installFontSubstitutes();

    common::net::PosixSocketLayer sockets;
    common::qt::QtDispatcher gui(application);
    QtDiagnostics diagnostics(gui);
    net::Scanner scanner(sockets, diagnostics, options.broadcast, options.interfaces);
    net::ReceiveEngine& engine = scanner.engine;
    common::qt::DesktopPrompts prompts([](QWidget* owner) {
        AboutBox box(owner);
        box.exec();
    });
    {
        MainDialog dialog(
            scanner.table, scanner.channel,
            [&engine] {
                // After a set-up failure the receive thread ends the process while the GUI
                // thread still runs: no static destructors may race it, so _Exit, after
                // flushing what was printed.
                return engine.start(net::ReceiveEngine::StartPlan::dialog([](int status) {
                    std::fflush(nullptr);
                    std::_Exit(status);
                }));
            },
            prompts);
        dialog.exec();
        // The engine goes first: its thread calls into the dialog's list model.
        diagnostics.shutdown();
        engine.stop();
    }
    return 0;
}

}  // namespace scanner::app::qt
