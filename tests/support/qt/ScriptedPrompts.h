#pragma once
// Message boxes, the About box, the save dialog and the browser answered from a
// script, for both programs' dialog tests: nothing blocks and no browser starts.
// Each call is kept twice: by kind with its owner, and in one ordered list of
// events ("message:TEXT|CAPTION", "warning:...", "error:...", "ask:...",
// "about", "url:URL") for tests about the order of several prompts.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "common/qt/UserPrompts.h"

namespace qt_testing {

struct Shown {
    QString text;
    QString caption;
    friend bool operator==(const Shown&, const Shown&) = default;
};

class ScriptedPrompts final : public common::qt::UserPrompts {
public:
    void message(QWidget*, const QString& text, const QString& caption) override {
        messages.push_back({text, caption});
        record(QStringLiteral("message:"), text, caption);
        if (onMessage) onMessage();
    }
    void warning(QWidget*, const QString& text, const QString& caption) override {
        warnings.push_back({text, caption});
        record(QStringLiteral("warning:"), text, caption);
    }
    void error(QWidget*, const QString& text, const QString& caption) override {
        errors.push_back({text, caption});
        record(QStringLiteral("error:"), text, caption);
    }
    bool okCancel(QWidget* owner, const QString& text, const QString& caption) override {
        questions.push_back({text, caption});
        questionOwners.push_back(owner);
        record(QStringLiteral("ask:"), text, caption);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void about(QWidget*) override {
        ++abouts;
        events << QStringLiteral("about");
    }
    void openUrl(const QString& url) override {
        urls.push_back(url);
        events << QStringLiteral("url:") + url;
    }
    QString saveFileName(QWidget*, const QString&, const QString& suggested) override {
        suggestedNames.push_back(suggested);
        return savePath;
    }

    std::deque<bool> answers;         ///< okCancel answers; unscripted: Cancel
    QString savePath;                 ///< empty: the user cancels
    std::function<void()> onMessage;  ///< runs inside each message, as a modal box would

    std::vector<QString> suggestedNames;
    std::vector<Shown> messages, warnings, errors, questions;
    std::vector<QWidget*> questionOwners;
    int abouts = 0;
    std::vector<QString> urls;
    QStringList events;

private:
    void record(const QString& kind, const QString& text, const QString& caption) {
        events << kind + text + QStringLiteral("|") + caption;
    }
};

}  // namespace qt_testing
