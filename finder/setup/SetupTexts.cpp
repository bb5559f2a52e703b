#include "finder/setup/SetupTexts.h"

namespace finder::setup::texts {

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
        case kResultSuccess:
            return "Success, device restarted.";
        case kResultFail:
            return "Fail.";
        case kResultNoPermission:
            return "No permission.";
        case kResultNoResponse:
            return "No response.";
        default:
            return std::nullopt;
    }
}

}  // namespace finder::setup::texts
