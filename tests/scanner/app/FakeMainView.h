#pragma once
// A MainView that records everything shown and answers questions from a script.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scanner/app/MainView.h"

namespace scanner::app::testing {

struct Message {
    std::string text;
    std::string caption;
    friend bool operator==(const Message&, const Message&) = default;
};

class FakeMainView final : public MainView {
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
    std::vector<Message> messages;
    std::vector<Message> questions;
    std::vector<std::string> urls;
    std::vector<std::string> events;  ///< "message:...", "question:...", "validation", "url:..."
    int aboutShown = 0;
    int closed = 0;
    std::optional<std::array<int, 3>> columns;

    int width = 400;
    /// Answers to askOkCancel, first to last; an unscripted question gets Cancel.
    std::deque<bool> answers;
    /// Called while a message box is open (the notice, for instance).
    std::function<void(const Message&)> onMessage;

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

    // MainView
    void setText(Control control, const std::string& text) override {
        texts[control] = text;
        textHistory.emplace_back(control, text);
    }
    std::string text(Control control) const override {
        auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }
    /// Fields holding characters beyond 8-bit text, as if typed by the user.
    std::map<Control, bool> beyondEightBit;
    bool holdsEightBitText(Control field) const override {
        auto it = beyondEightBit.find(field);
        return it == beyondEightBit.end() || !it->second;
    }
    void setAddress(Control field, const common::Ipv4& address) override {
        addresses[field] = address;
    }
    void clearAddress(Control field) override { addresses[field] = std::nullopt; }
    common::Ipv4 address(Control field) const override {
        return shownAddress(field).value_or(common::Ipv4{});
    }
    void setEnabled(Control control, bool on) override { enabled[control] = on; }
    void setVisible(Control control, bool on) override { visible[control] = on; }
    void setChecked(Control radio, bool on) override { checked[radio] = on; }
    bool isChecked(Control radio) const override {
        auto it = checked.find(radio);
        return it != checked.end() && it->second;
    }
    int listWidth() const override { return width; }
    void setColumns(int w0, int w1, int w2) override { columns = std::array<int, 3>{w0, w1, w2}; }
    void showValidationError(Control field, const std::string& message) override {
        validationErrors.emplace_back(field, message);
        events.push_back("validation");
    }
    void showMessage(const std::string& text, const std::string& caption) override {
        messages.push_back({text, caption});
        events.push_back("message:" + text);
        if (onMessage) onMessage(messages.back());
    }
    bool askOkCancel(const std::string& text, const std::string& caption) override {
        questions.push_back({text, caption});
        events.push_back("question:" + text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showAbout() override { ++aboutShown; }
    void openUrl(const std::string& url) override {
        urls.push_back(url);
        events.push_back("url:" + url);
    }
    void close() override { ++closed; }
};

}  // namespace scanner::app::testing
