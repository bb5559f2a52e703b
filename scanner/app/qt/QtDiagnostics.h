#pragma once
// The engine's diagnostics in the windowed program: lines to standard output,
// and message boxes put on screen by the GUI thread. The receive thread waits
// for its box to be closed (it ends the process afterwards), unless the
// program is shutting down.

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "scanner/net/Diagnostics.h"

namespace scanner::app::qt {

class QtDiagnostics final : public QObject, public net::Diagnostics {
    Q_OBJECT
public:
    /// show puts one box on screen and returns when it is closed; the default
    /// is a QMessageBox without owner and with the platform's default caption.
    explicit QtDiagnostics(std::function<void(const QString&)> show = {});

    void print(const std::string& text) override;
    void messageBox(const std::string& text) override;

    /// Releases every thread waiting for a box; later boxes are not waited for.
    void shutdown();

private:
    std::function<void(const QString&)> m_show;
    std::mutex m_mutex;
    std::condition_variable m_closed;
    bool m_shuttingDown = false;
};

}  // namespace scanner::app::qt
