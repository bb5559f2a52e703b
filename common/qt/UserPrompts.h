#pragma once
// Everything the dialog hands to the user or the desktop and waits for:
// message boxes, the About box and the browser. Behind an interface so that
// tests answer from a script and never block or start a browser.

#include <QString>
#include <functional>

class QWidget;

namespace common::qt {

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    /// One OK button, no icon; owner may be null (the box stands on its own).
    virtual void message(QWidget* owner, const QString& text, const QString& caption) = 0;
    /// A refused field value: OK with a warning icon.
    virtual void warning(QWidget* owner, const QString& text, const QString& caption) = 0;
    /// OK and Cancel with a question icon; true for OK.
    virtual bool okCancel(QWidget* owner, const QString& text, const QString& caption) = 0;
    /// The program's own About box.
    virtual void about(QWidget* owner) = 0;
    virtual void openUrl(const QString& url) = 0;
};

/// The real thing: modal QMessageBoxes, the program's About box, the default browser.
class DesktopPrompts final : public UserPrompts {
public:
    /// showAbout puts the program's About box on screen and returns when it is closed.
    explicit DesktopPrompts(std::function<void(QWidget* owner)> showAbout);

    void message(QWidget* owner, const QString& text, const QString& caption) override;
    void warning(QWidget* owner, const QString& text, const QString& caption) override;
    bool okCancel(QWidget* owner, const QString& text, const QString& caption) override;
    void about(QWidget* owner) override;
    void openUrl(const QString& url) override;

private:
    std::function<void(QWidget*)> m_showAbout;
};

}  // namespace common::qt
