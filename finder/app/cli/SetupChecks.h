#pragma once
// What `kovra setup` refuses before anything reaches the library: port texts
// that are not plain numbers, names a terminal or a device would mangle, the
// choice among devices that share a MAC, and settings that would lose the
// device. Each answer names the option and says why, so the user can fix it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Octets.h"
#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::app::cli {

/// The port when text is decimal digits alone ("8080"): no sign, blank,
/// exponent or suffix, so "1e3", "8081abc", "5540/tcp" and " +8082" are not
/// taken for numbers they merely start with. The range is the dialog's test.
std::optional<long long> portDigits(std::string_view text);

/// Why a name or location cannot be sent (control characters, or nothing but
/// blanks); nullopt when it can. option is the option's name for the message.
std::optional<std::string> labelProblem(std::string_view option, const std::string& utf8);

/// The settings a setup would leave the device with, as far as they are known.
struct AddressPlan {
    common::Ipv4 ip{};
    std::optional<common::Ipv4> mask;     ///< nullopt: not read and not given
    std::optional<common::Ipv4> gateway;  ///< nullopt: not read and not given
    bool ipGiven = false;
    bool maskGiven = false;
    bool gatewayGiven = false;
};

/// Why the plan would lose the device ("--ip: ..."), judged only where an
/// address option was given; nullopt when nothing is wrong.
std::optional<std::string> addressRefusal(const AddressPlan& plan);

/// True when the gateway is known, an address option was given, and the
/// gateway lies outside the device's subnet (the user must confirm).
bool gatewayOutsideSubnet(const AddressPlan& plan);

/// How a device is named in messages: `10.0.0.9 "Door"`.
std::string describeDevice(const kovra::RecordFields& record);

}  // namespace finder::app::cli
