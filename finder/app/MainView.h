#pragma once
// What the main window's presenter needs of the screen, and nothing more.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace finder::app {

enum class Button { Search, Connect, Setup };

class MainView {
public:
    virtual ~MainView() = default;

    virtual void setEnabled(Button button, bool enabled) = 0;
    virtual void deleteAllRows() = 0;
    /// Appends a row below the others with the five column texts.
    virtual void addRow(const std::array<std::string, 5>& texts) = 0;
    /// The selected row, top row 0; nullopt without a selection.
    virtual std::optional<std::size_t> selectedRow() const = 0;

    /// A message box with the error icon and one OK button.
    virtual void showError(const std::string& text, const std::string& caption) = 0;
    /// A question with OK and Cancel and no icon; true for OK.
    virtual bool askOkCancel(const std::string& text, const std::string& caption) = 0;
    virtual void showAbout() = 0;
    /// The menu's "Log in…": enabled, or disabled with a tooltip saying whyNot.
    virtual void setLogInAvailable(bool available, const std::string& whyNot) = 0;
    /// Hands a URL to the default browser; a failure is not reported.
    virtual void openUrl(const std::string& url) = 0;
    /// Ends the window, and with it the program.
    virtual void close() = 0;
};

}  // namespace finder::app
