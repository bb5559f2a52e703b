#pragma once
// Everything the finder's dialogs hand to the user or the desktop and wait
// for: message boxes, the About box and the browser. Behind an interface so
// that tests answer from a script and never block or start a browser.

#include <QString>

class QWidget;

namespace finder::qt {

class FinderPrompts {
public:
    virtual ~FinderPrompts() = default;
    /// One OK button, no icon.
    virtual void message(QWidget* owner, const QString& text, const QString& caption) = 0;
    /// One OK button with the error icon.
    virtual void error(QWidget* owner, const QString& text, const QString& caption) = 0;
    /// OK and Cancel, no icon; true for OK.
    virtual bool okCancel(QWidget* owner, const QString& text, const QString& caption) = 0;
    virtual void about(QWidget* owner) = 0;
    virtual void openUrl(const QString& url) = 0;
};

}  // namespace finder::qt
