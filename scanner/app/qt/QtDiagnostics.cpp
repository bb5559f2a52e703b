/*
 * Carries the engine's diagnostics: print writes the bytes to standard output and flushes at once,
 * and messageBox shows a box directly when called on the GUI thread. From any other thread it
 * posts the box to the GUI dispatcher and blocks until the box is closed or shutdown is called,
 * whichever comes first.
 */
#include "scanner/app/qt/QtDiagnostics.h"

#include <QMessageBox>
#include <QThread>
#include <cstdio>
#include <memory>

#include "scanner/app/UiTexts.h"

namespace scanner::app::qt {

namespace {
void showDefaultBox(const QString& engineText) {
    // The engine's own line stays first; a taken port also says what to do.
    const QString text =
        QString::fromLocal8Bit(withPortInUseAdvice(engineText.toLocal8Bit().toStdString()));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
}  // namespace

QtDiagnostics::QtDiagnostics(common::Dispatcher& gui, std::function<void(const QString&)> show)
    : m_gui(gui),
      m_guiThread(QThread::currentThread()),
      m_show(show ? std::move(show) : showDefaultBox) {}

void QtDiagnostics::print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void QtDiagnostics::messageBox(const std::string& text) {
    const QString message =
        QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    if (QThread::currentThread() == m_guiThread) {
        m_show(message);
        return;
    }
    {
        // After shutdown nothing is posted: the post would run after this
        // object is gone.
        std::lock_guard lock(m_mutex);
        if (m_shuttingDown) return;
    }
    // Shared so that the flag outlives this call: after shutdown releases the waiter, the posted
    // box may still run and set it.
    auto done = std::make_shared<bool>(false);
    m_gui.post([this, message, done] {
        m_show(message);
        std::lock_guard lock(m_mutex);
        *done = true;
        m_closed.notify_all();
    });
    std::unique_lock lock(m_mutex);
    // The predicate covers a box closed before the wait starts and a shutdown arriving while
    // waiting.
    m_closed.wait(lock, [&] { return *done || m_shuttingDown; });
}

void QtDiagnostics::shutdown() {
    std::lock_guard lock(m_mutex);
    m_shuttingDown = true;
    m_closed.notify_all();
}

}  // namespace scanner::app::qt
