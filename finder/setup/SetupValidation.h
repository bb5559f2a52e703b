#pragma once
// The Setup dialog's checks over the texts of its fields, in the order the
// user meets their messages. Shared by the dialog and `kovra setup`, so both
// refuse the same input with the same words.

#include <optional>
#include <string>

#include "common/Octets.h"
#include "finder/setup/Codeset.h"

namespace finder::setup {

/// The fields as the user left them. Texts are UTF-8; an address field reads
/// a blank part as 0.
struct SetupForm {
    std::string userName;
    std::string password;
    std::string deviceName;
    std::string deviceLocation;
    std::string httpPort;
    std::string rtspPort;
    common::Ipv4 ip{};
    common::Ipv4 mask{};
    common::Ipv4 gateway{};
    common::Ipv4 dns1{};
    common::Ipv4 dns2{};
};

struct ValidationResult {
    /// The first failing test's message; nullopt when every test passed.
    std::optional<std::string> message;
    /// Set once both port tests and the duplicate test passed: the port fields
    /// are then rewritten with these values, even if a later test fails.
    std::optional<std::pair<int, int>> ports;
    /// The gateway was 0.0.0.0: its field goes back to what it showed at opening.
    bool resetGateway = false;

    bool passed() const { return !message; }
};

/// Length of UTF-8 text in UTF-16 code units (a character beyond U+FFFF counts two),
/// which is how the dialog counts the 24 characters of a name.
std::size_t utf16Length(const std::string& utf8);

/// The fields whose tests run. A field left out is not going to the device:
/// the dialog leaves out a value the search could not read and the user left
/// alone, the command line every field it was not given.
struct CheckedFields {
    bool httpPort = true;
    bool rtspPort = true;
    bool deviceName = true;
    bool deviceLocation = true;
    bool gateway = true;
};

/// Runs the tests in order and stops at the first failure. userCodeset is the
/// character set the user name and password will be stored in. The duplicate
/// port test runs when either port is checked and both are port numbers, so a
/// port that was given is still compared with the device's other one.
ValidationResult validate(const SetupForm& form, const Codeset& userCodeset,
                          const CheckedFields& checked = {});

/// The widest text a 48-byte record field holds next to its terminator.
inline constexpr std::size_t kMaxTextBytes = 47;

}  // namespace finder::setup
