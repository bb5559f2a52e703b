#include "common/qt/UserPrompts.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace common::qt {

namespace {

QMessageBox::StandardButton ask(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                const QString& caption, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, owner);
    if (!owner) box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

DesktopPrompts::DesktopPrompts(std::function<void(QWidget*)> showAbout)
    : m_showAbout(std::move(showAbout)) {}

void DesktopPrompts::message(QWidget* owner, const QString& text, const QString& caption) {
    ask(owner, QMessageBox::NoIcon, text, caption, QMessageBox::Ok);
}

void DesktopPrompts::warning(QWidget* owner, const QString& text, const QString& caption) {
    ask(owner, QMessageBox::Warning, text, caption, QMessageBox::Ok);
}

bool DesktopPrompts::okCancel(QWidget* owner, const QString& text, const QString& caption) {
    return ask(owner, QMessageBox::Question, text, caption,
               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void DesktopPrompts::about(QWidget* owner) {
    if (m_showAbout) m_showAbout(owner);
}

void DesktopPrompts::openUrl(const QString& url) {
    // The result is not looked at: a missing browser shows nothing.
    QDesktopServices::openUrl(QUrl(url));
}

}  // namespace common::qt
