/*
 * A MainView test double. Every setter stores its value in maps and lists inherited from
 * RecordingView, and every getter answers from them, so a test can drive the presenter and then
 * read back what it showed. Questions are answered through answerQuestion and the save dialog from
 * savePath. listWidth reports width. The save request also lands in events, together with the
 * suggested name.
 */
#pragma once
// A MainView that records everything shown and answers questions from a script.

#include <array>
#include <optional>
#include <string>

#include "scanner/app/MainView.h"
#include "tests/support/RecordingView.h"

namespace scanner::app::testing {

using Message = testing_support::ShownMessage;

class FakeMainView final : public MainView, public testing_support::RecordingView<Control> {
public:
    // The last widths passed to setColumns; stays empty until the presenter lays out the list.
    std::optional<std::array<int, 3>> columns;
    // The reported list width that the presenter turns into column widths. The default of 400
    // gives 0, 222 and 155.
    int width = 400;
    /// What askSavePath answers; nullopt: the user cancels.
    std::optional<std::string> savePath;

    // MainView
    void setText(Control control, const std::string& text) override { recordText(control, text); }
    std::string text(Control control) const override { return shownText(control); }
    /// Fields holding characters beyond 8-bit text, as if typed by the user.
    std::map<Control, bool> beyondEightBit;
    // A field that has no entry counts as 8-bit text, so the check fails only for fields a test
    // has marked true.
    bool holdsEightBitText(Control field) const override {
        auto it = beyondEightBit.find(field);
        return it == beyondEightBit.end() || !it->second;
    }
    void setAddress(Control field, const common::Ipv4& address) override {
        addresses[field] = address;
    }
    void clearAddress(Control field) override { addresses[field] = std::nullopt; }
    // A field that was never set, or was cleared, reads back as a default-constructed Ipv4 instead
    // of failing.
    common::Ipv4 address(Control field) const override {
        return shownAddress(field).value_or(common::Ipv4{});
    }
    void setEnabled(Control control, bool on) override { enabled[control] = on; }
    void setVisible(Control control, bool on) override { visible[control] = on; }
    void setChecked(Control radio, bool on) override { checked[radio] = on; }
    bool isChecked(Control radio) const override { return shownChecked(radio); }
    int listWidth() const override { return width; }
    void setColumns(int w0, int w1, int w2) override { columns = std::array<int, 3>{w0, w1, w2}; }
    void showValidationError(Control field, const std::string& message) override {
        recordValidation(field, message);
    }
    void showMessage(const std::string& text, const std::string& caption) override {
        recordMessage(text, caption);
    }
    bool askOkCancel(const std::string& text, const std::string& caption) override {
        return answerQuestion(text, caption);
    }
    void showAbout() override { ++aboutShown; }
    // Logs "save:" plus the suggested name so tests can check the offered file name, then returns
    // the scripted answer. Leaving savePath empty acts as Cancel.
    std::optional<std::string> askSavePath(const std::string& suggestedName) override {
        events.push_back("save:" + suggestedName);
        return savePath;
    }
    void openUrl(const std::string& url) override { recordUrl(url); }
    void close() override { ++closed; }
};

}  // namespace scanner::app::testing
