/*
 * Builds the Setup dialog's messages that depend on a value: the character set's name in
 * credential errors and the text for a library result code.
 */
#include "finder/setup/SetupTexts.h"

namespace finder::setup::texts {

// Only the set's name goes in, never the rejected text.
std::string userNameNotEncodable(const std::string& codeset) {
    return "User name holds characters that the system's character set (" + codeset +
           ") cannot store.";
}

std::string passwordNotEncodable(const std::string& codeset) {
    return "Password holds characters that the system's character set (" + codeset +
           ") cannot store.";
}

std::optional<std::string> resultMessage(std::uint32_t code) {
    switch (code) {
        case KOVRA_SETUP_SUCCESS:
            return "Success, device restarted.";
        case KOVRA_SETUP_FAILED:
            return "Fail.";
        case KOVRA_SETUP_NO_PERMISSION:
            return "No permission.";
        case KOVRA_SETUP_NO_RESPONSE:
            return "No response.";
        // Any other code yields no message, so onSetupDone shows nothing for it.
        default:
            return std::nullopt;
    }
}

}  // namespace finder::setup::texts
