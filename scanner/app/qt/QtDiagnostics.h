#pragma once
// The engine's diagnostics in the windowed program: lines to standard output,
// and message boxes put on screen by the GUI thread. The receive thread waits
// for its box to be closed (it ends the process afterwards), unless the
// program is shutting down.

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "common/Dispatcher.h"
#include "scanner/net/Diagnostics.h"

class QThread;

namespace scanner::app::qt {

class QtDiagnostics final : public net::Diagnostics {
public:
    /// Construct on the GUI thread; gui runs work there. show puts one box on
    /// screen and returns when it is closed; the default is a QMessageBox
    /// without owner and with the platform's default caption.
    explicit QtDiagnostics(common::Dispatcher& gui, std::function<void(const QString&)> show = {});

    void print(const std::string& text) override;
    void messageBox(const std::string& text) override;

    /// Releases every thread waiting for a box; later boxes are not waited for.
    void shutdown();

private:
    common::Dispatcher& m_gui;
    QThread* m_guiThread;
    std::function<void(const QString&)> m_show;
    std::mutex m_mutex;
    std::condition_variable m_closed;
    bool m_shuttingDown = false;
};

}  // namespace scanner::app::qt
