#pragma once
// What the main dialog's presenter needs of the screen, and nothing more.
// The Qt dialog implements it; tests use a recording fake.

#include <optional>
#include <string>

#include "common/Octets.h"

namespace scanner::app {

enum class Control {
    ListTitle,
    ModeLabel,
    NameLabel,
    AddressLabel,
    MaskLabel,
    GatewayLabel,
    Dns1Label,
    Dns2Label,
    PortLabel,
    MacLabel,
    StaticRadio,
    DhcpRadio,
    SearchButton,
    ModifyButton,
    ExitButton,
    HelpPanel,
    DeviceName,
    MacAddress,
    HttpPort,
    IpAddress,
    SubnetMask,
    Gateway,
    Dns1,
    Dns2,
    DeviceList,
};

/// True for the five IPv4-address fields.
constexpr bool isAddressField(Control c) {
    return c == Control::IpAddress || c == Control::SubnetMask || c == Control::Gateway ||
           c == Control::Dns1 || c == Control::Dns2;
}

class MainView {
public:
    virtual ~MainView() = default;

    /// Text of a label, button, radio button, the help panel, or of the
    /// name, MAC and port fields.
    virtual void setText(Control control, const std::string& text) = 0;
    virtual std::string text(Control control) const = 0;
    /// Whether every character in a field fits the 8-bit text that text()
    /// returns (and that devices keep); text() cannot tell, as characters it
    /// cannot carry come back changed.
    virtual bool holdsEightBitText(Control field) const = 0;

    /// The IPv4-address fields: set all four parts, blank them, or read them
    /// (a blank part reads as 0).
    virtual void setAddress(Control field, const common::Ipv4& address) = 0;
    virtual void clearAddress(Control field) = 0;
    virtual common::Ipv4 address(Control field) const = 0;

    virtual void setEnabled(Control control, bool enabled) = 0;
    virtual void setVisible(Control control, bool visible) = 0;
    virtual void setChecked(Control radio, bool checked) = 0;
    virtual bool isChecked(Control radio) const = 0;

    /// Outer width of the device list in pixels, and its three column widths.
    virtual int listWidth() const = 0;
    virtual void setColumns(int width0, int width1, int width2) = 0;

    /// The platform's standard validation message for a field; the field gets the focus.
    virtual void showValidationError(Control field, const std::string& message) = 0;
    /// A message box owned by the dialog with one OK button.
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
    /// A question with OK and Cancel; true for OK.
    virtual bool askOkCancel(const std::string& text, const std::string& caption) = 0;
    virtual void showAbout() = 0;
    /// Asks where to save a file, suggesting a name; the chosen path as the
    /// file system spells it, or nullopt when the user cancelled.
    virtual std::optional<std::string> askSavePath(const std::string& suggestedName) = 0;
    /// Hands a URL to the default browser; the result is not examined.
    virtual void openUrl(const std::string& url) = 0;
    /// Ends the dialog (and with it the program).
    virtual void close() = 0;
};

}  // namespace scanner::app
