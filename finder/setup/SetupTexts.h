#pragma once
// Every text the Setup dialog shows, word for word. The command line prints the
// same texts, so scripts and users see one wording.

#include <cstdint>
#include <optional>
#include <string>

#include "Kovra.h"

namespace finder::setup::texts {

inline constexpr const char* kCaption = "Setup";
inline constexpr const char* kModify = "Modify";
inline constexpr const char* kExit = "Exit";

inline constexpr const char* kAuthenticationGroup = "Authentication";
inline constexpr const char* kBasicGroup = "Basic Information";
inline constexpr const char* kNetworkGroup = "Network Information";
inline constexpr const char* kDnsGroup = "DNS Information";
inline constexpr const char* kUserNameLabel = "User Name";
inline constexpr const char* kPasswordLabel = "Password";
inline constexpr const char* kDeviceNameLabel = "Device Name";
inline constexpr const char* kDeviceLocationLabel = "Device Location";
inline constexpr const char* kHttpPortLabel = "HTTP Port";
inline constexpr const char* kRtspPortLabel = "RTSP Port";
inline constexpr const char* kIpAddressLabel = "IP Address";
inline constexpr const char* kSubnetMaskLabel = "Subnet Mask";
inline constexpr const char* kGatewayLabel = "Default Gateway";
inline constexpr const char* kDns1Label = "Primary DNS address";
inline constexpr const char* kDns2Label = "Secondary DNS address";

// Validation, in the order the tests run. Three of them end with a blank.
inline constexpr const char* kInvalidHttpPort = "Invalid HTTP port ( 1 ~ 65535 ) ";
inline constexpr const char* kInvalidRtspPort = "Invalid RTSP port ( 1 ~ 65535 ) ";
inline constexpr const char* kDuplicatePorts = "Duplicate ports ";
inline constexpr const char* kNameEmpty = "Device name is empty.";
inline constexpr const char* kNameTooLong = "Device name length can not exceed 24 characters.";
inline constexpr const char* kLocationEmpty = "Device location is empty.";
inline constexpr const char* kLocationTooLong =
    "Device location length can not exceed 24 characters.";
inline constexpr const char* kGatewayZero = "Gateway can't be 0.0.0.0";

// The record keeps each of these texts in 48 bytes with a terminator. A text
// that needs more is refused with one of these rather than cut.
inline constexpr const char* kNameTooManyBytes =
    "Device name needs more than 47 bytes in UTF-8; please shorten it.";
inline constexpr const char* kLocationTooManyBytes =
    "Device location needs more than 47 bytes in UTF-8; please shorten it.";
inline constexpr const char* kUserNameTooManyBytes =
    "User name needs more than 47 bytes; please shorten it.";
inline constexpr const char* kPasswordTooManyBytes =
    "Password needs more than 47 bytes; please shorten it.";
/// The user name and password are stored in the system's character set; these
/// say which one could not hold them (the password itself is never shown).
std::string userNameNotEncodable(const std::string& codeset);
std::string passwordNotEncodable(const std::string& codeset);

// The library's answer to a setup request is one of Kovra.h's KOVRA_SETUP_* codes.

/// The message for a result code; nothing for a code the dialog does not know.
std::optional<std::string> resultMessage(std::uint32_t code);

inline constexpr const char* kProcessing = "Processing .....";

// A device whose settings the search could not read, and the login that reads them.
inline constexpr const char* kUnreadNotice = "Settings not read.";
inline constexpr const char* kUnreadNoticeTip =
    "The search could not read this device's network settings without a login: log in to "
    "see them. Blank fields are kept as the device has them unless you fill them in.";
inline constexpr const char* kLogIn = "Log in\u2026";
/// Why "Log in…" is disabled.
inline constexpr const char* kLogInUnavailable =
    "The search library in use cannot take a login (it has no IPT_SetCredentials).";

}  // namespace finder::setup::texts
