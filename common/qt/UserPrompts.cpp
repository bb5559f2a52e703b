/*
 * Shows the dialog's message boxes modally through one shared helper, which names the box, makes
 * OK the default, and returns the button pressed. It also opens the program's About box, opens
 * URLs in the desktop's handler, and opens the save-file dialog.
 */
#include "common/qt/UserPrompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace common::qt {

namespace {

QMessageBox::StandardButton ask(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                const QString& caption, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, owner);
    // The name lets a driver find the box among the application's windows.
    box.setObjectName(QStringLiteral("messageBox"));
    // Enter answers OK in every box, including the OK/Cancel questions.
    box.setDefaultButton(QMessageBox::Ok);
    // With no owner, the box still blocks every window of the application until it is closed.
    if (!owner) box.setWindowModality(Qt::ApplicationModal);
    // exec() returns the StandardButton value that closed the box.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

DesktopPrompts::DesktopPrompts(std::function<void(QWidget*)> showAbout, QuestionIcon questionIcon)
    : m_showAbout(std::move(showAbout)), m_questionIcon(questionIcon) {}

void DesktopPrompts::message(QWidget* owner, const QString& text, const QString& caption) {
    ask(owner, QMessageBox::NoIcon, text, caption, QMessageBox::Ok);
}

void DesktopPrompts::warning(QWidget* owner, const QString& text, const QString& caption) {
    ask(owner, QMessageBox::Warning, text, caption, QMessageBox::Ok);
}

void DesktopPrompts::error(QWidget* owner, const QString& text, const QString& caption) {
    ask(owner, QMessageBox::Critical, text, caption, QMessageBox::Ok);
}

bool DesktopPrompts::okCancel(QWidget* owner, const QString& text, const QString& caption) {
    // The question icon is chosen when the prompts are constructed, not per call.
    const auto icon =
        m_questionIcon == QuestionIcon::Shown ? QMessageBox::Question : QMessageBox::NoIcon;
    return ask(owner, icon, text, caption, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

void DesktopPrompts::about(QWidget* owner) {
    // Without a showAbout callback, About does nothing.
    if (m_showAbout) m_showAbout(owner);
}

void DesktopPrompts::openUrl(const QString& url) {
    // The result is not looked at: a missing browser shows nothing.
    QDesktopServices::openUrl(QUrl(url));
}

QString DesktopPrompts::saveFileName(QWidget* owner, const QString& caption,
                                     const QString& suggested) {
    // The suggested name starts out in the user's home directory. The filter lists CSV files first
    // and then everything; a cancel returns an empty string.
    return QFileDialog::getSaveFileName(owner, caption, QDir::home().filePath(suggested),
                                        QStringLiteral("CSV files (*.csv);;All files (*)"));
}

}  // namespace common::qt
