/*
 * Implements the finder's prompts: message, error and okCancel share one helper that runs a modal
 * QMessageBox, about runs the About box modally, and openUrl hands the link to the desktop's URL
 * handler. Each box call blocks until the user closes it.
 */
#include "finder/app/qt/DesktopPrompts.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "finder/app/qt/AboutBox.h"

namespace finder::app::qt {

namespace {

int box(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& caption,
        QMessageBox::StandardButtons buttons) {
    QMessageBox message(icon, caption, text, buttons, owner);
    message.setObjectName(QStringLiteral("messageBox"));
    // OK is the default button even when Cancel is offered, so Enter confirms okCancel.
    message.setDefaultButton(QMessageBox::Ok);
    return message.exec();
}

}  // namespace

void DesktopPrompts::message(QWidget* owner, const QString& text, const QString& caption) {
    box(owner, QMessageBox::NoIcon, text, caption, QMessageBox::Ok);
}

void DesktopPrompts::error(QWidget* owner, const QString& text, const QString& caption) {
    box(owner, QMessageBox::Critical, text, caption, QMessageBox::Ok);
}

bool DesktopPrompts::okCancel(QWidget* owner, const QString& text, const QString& caption) {
    // Any answer other than OK, Cancel included, gives false.
    return box(owner, QMessageBox::NoIcon, text, caption, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

void DesktopPrompts::about(QWidget* owner) {
    AboutBox about(owner);
    about.exec();
}

void DesktopPrompts::openUrl(const QString& url) {
    // The default browser stands in for the one the original started; a failure
    // to start it is not reported.
    QDesktopServices::openUrl(QUrl(url));
}

}  // namespace finder::app::qt
