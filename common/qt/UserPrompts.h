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
    /// A failure the user cannot fix in a field: OK with the error icon.
    virtual void error(QWidget* owner, const QString& text, const QString& caption) = 0;
    /// OK and Cancel (with the question icon where the program shows one); true for OK.
    virtual bool okCancel(QWidget* owner, const QString& text, const QString& caption) = 0;
    /// The program's own About box.
    virtual void about(QWidget* owner) = 0;
    virtual void openUrl(const QString& url) = 0;
    /// Where to save a file; an empty text when the user cancels (which is
    /// also what a prompter that never saves answers).
    virtual QString saveFileName(QWidget* owner, const QString& caption, const QString& suggested) {
        (void)owner, (void)caption, (void)suggested;
        return {};
    }
};

/// The real thing: modal QMessageBoxes, the program's About box, the default browser.
class DesktopPrompts final : public UserPrompts {
public:
    /// Whether OK/Cancel questions carry the question icon: the two programs differ.
    enum class QuestionIcon { Shown, None };

    /// showAbout puts the program's About box on screen and returns when it is closed.
    explicit DesktopPrompts(std::function<void(QWidget* owner)> showAbout,
                            QuestionIcon questionIcon = QuestionIcon::Shown);

    void message(QWidget* owner, const QString& text, const QString& caption) override;
    void warning(QWidget* owner, const QString& text, const QString& caption) override;
    void error(QWidget* owner, const QString& text, const QString& caption) override;
    bool okCancel(QWidget* owner, const QString& text, const QString& caption) override;
    void about(QWidget* owner) override;
    void openUrl(const QString& url) override;
    QString saveFileName(QWidget* owner, const QString& caption, const QString& suggested) override;

private:
    std::function<void(QWidget*)> m_showAbout;
    QuestionIcon m_questionIcon;
};

/// Shows nothing and answers every question with Cancel: for programs that put
/// a dialog on screen with nobody at it (pictures of the dialogs, timings).
class SilentPrompts final : public UserPrompts {
public:
    void message(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    void error(QWidget*, const QString&, const QString&) override {}
    bool okCancel(QWidget*, const QString&, const QString&) override { return false; }
    void about(QWidget*) override {}
    void openUrl(const QString&) override {}
};

}  // namespace common::qt
