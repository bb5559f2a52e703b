#pragma once
// The main dialog's view adapter: what the presenter sees of the dialog. Only
// the dialog's own files include it.

#include <optional>
#include <string>

#include "scanner/app/MainView.h"
#include "scanner/app/qt/MainDialog.h"

namespace scanner::app::qt {

/// The dialog as its presenter sees it. A separate object, so that the view's
/// setVisible, setEnabled and close never hide or clash with Qt's own.
class MainDialog::View final : public MainView {
public:
    explicit View(MainDialog& dialog) : m_dialog(dialog) {}

    void setText(Control control, const std::string& text) override;
    std::string text(Control control) const override;
    bool holdsEightBitText(Control field) const override;
    void setAddress(Control field, const common::Ipv4& address) override;
    void clearAddress(Control field) override;
    common::Ipv4 address(Control field) const override;
    void setEnabled(Control control, bool enabled) override;
    void setVisible(Control control, bool visible) override;
    void setChecked(Control radio, bool checked) override;
    bool isChecked(Control radio) const override;
    int listWidth() const override;
    void setColumns(int width0, int width1, int width2) override;
    void showValidationError(Control field, const std::string& message) override;
    void showMessage(const std::string& text, const std::string& caption) override;
    bool askOkCancel(const std::string& text, const std::string& caption) override;
    void showAbout() override;
    std::optional<std::string> askSavePath(const std::string& suggestedName) override;
    void openUrl(const std::string& url) override;
    void close() override;

private:
    MainDialog& m_dialog;
};

}  // namespace scanner::app::qt
