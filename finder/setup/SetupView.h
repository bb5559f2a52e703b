#pragma once
// What the Setup dialog's presenter needs of the screen.

#include <optional>
#include <string>

#include "common/Octets.h"

namespace finder::setup {

enum class SetupField {
    UserName,
    Password,
    DeviceName,
    DeviceLocation,
    HttpPort,
    RtspPort,
    IpAddress,
    SubnetMask,
    Gateway,
    Dns1,
    Dns2,
};

class SetupView {
public:
    virtual ~SetupView() = default;

    /// The edits' texts, in UTF-8.
    virtual void setText(SetupField field, const std::string& text) = 0;
    virtual std::string text(SetupField field) const = 0;
    /// The address fields: show an address, blank the field, or read it (a blank part reads 0).
    virtual void setAddress(SetupField field, const common::Ipv4& address) = 0;
    virtual void clearAddress(SetupField field) = 0;
    virtual common::Ipv4 address(SetupField field) const = 0;

    virtual void setModifyEnabled(bool enabled) = 0;
    /// The one line that says the search could not read this device's
    /// settings, with its "Log in…" button; hidden when they were read. With
    /// loginWhyNot the button is disabled and its tooltip says why.
    virtual void showUnreadNotice(bool shown, const std::optional<std::string>& loginWhyNot) = 0;
    /// A message box owned by the dialog: empty caption, one OK button, no icon.
    virtual void showMessage(const std::string& text) = 0;
    /// Shows the dialog modally, centred over the main window; returns when it has ended.
    virtual void runModal() = 0;
    /// Ends the dialog with the cancel result.
    virtual void end() = 0;
};

}  // namespace finder::setup
