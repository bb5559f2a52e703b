#pragma once
// The recording half of a fake view, for any dialog's presenter tests: what
// the screen shows per control, what happened in order, and message-box
// answers from a script. A dialog's fake view derives from its view interface
// and from RecordingView<its control enum>, and forwards each call here.

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Octets.h"

namespace testing_support {

struct ShownMessage {
    std::string text;
    std::string caption;
    friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

template <typename Control>
class RecordingView {
public:
    // What the screen shows now.
    std::map<Control, std::string> texts;
    /// nullopt: blanked (or never set).
    std::map<Control, std::optional<common::Ipv4>> addresses;
    std::map<Control, bool> enabled;  ///< missing: enabled
    std::map<Control, bool> visible;  ///< missing: visible
    std::map<Control, bool> checked;  ///< missing: not set

    // What happened, in order.
    std::vector<std::pair<Control, std::string>> textHistory;
    std::vector<std::pair<Control, std::string>> validationErrors;
    std::vector<ShownMessage> messages;
    std::vector<ShownMessage> questions;
    std::vector<std::string> urls;
    std::vector<std::string> events;  ///< "message:...", "question:...", "validation", "url:..."
    int aboutShown = 0;
    int closed = 0;

    /// Answers to questions, first to last; an unscripted question gets false (Cancel).
    std::deque<bool> answers;
    /// Called while a message box is open (a notice, for instance).
    std::function<void(const ShownMessage&)> onMessage;

    bool isEnabled(Control c) const {
        auto it = enabled.find(c);
        return it == enabled.end() || it->second;
    }
    bool isVisible(Control c) const {
        auto it = visible.find(c);
        return it == visible.end() || it->second;
    }
    std::optional<common::Ipv4> shownAddress(Control c) const {
        auto it = addresses.find(c);
        return it == addresses.end() ? std::nullopt : it->second;
    }

protected:
    void recordText(Control control, const std::string& text) {
        texts[control] = text;
        textHistory.emplace_back(control, text);
    }
    std::string shownText(Control control) const {
        auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }
    bool shownChecked(Control control) const {
        auto it = checked.find(control);
        return it != checked.end() && it->second;
    }
    void recordValidation(Control field, const std::string& message) {
        validationErrors.emplace_back(field, message);
        events.push_back("validation");
    }
    void recordMessage(const std::string& text, const std::string& caption) {
        messages.push_back({text, caption});
        events.push_back("message:" + text);
        if (onMessage) onMessage(messages.back());
    }
    bool answerQuestion(const std::string& text, const std::string& caption) {
        questions.push_back({text, caption});
        events.push_back("question:" + text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void recordUrl(const std::string& url) {
        urls.push_back(url);
        events.push_back("url:" + url);
    }
};

}  // namespace testing_support
