/*
 * Checks the Setup form in a fixed order, returning the first failing message; unchecked fields
 * skip their tests, but user name and password are always checked. Once ports pass, their parsed
 * values go back for display, and a zero gateway also requests a gateway reset.
 */
#include "finder/setup/SetupValidation.h"

#include "common/Decimal.h"
#include "finder/setup/SetupTexts.h"

namespace finder::setup {

namespace {

bool validPort(int value) {
    return value >= 1 && value <= 65535;
}

/// The empty and length tests shared by name and location, then the byte test
/// that keeps the text inside its record field.
std::optional<std::string> checkLabelText(const std::string& text, const char* empty,
                                          const char* tooLong, const char* tooManyBytes) {
    if (text.empty()) return empty;
    // Length counts UTF-16 units, so a character outside the BMP counts as two toward the 24
    // limit.
    if (utf16Length(text) > 24) return tooLong;
    // Passing the 24-unit test does not bound bytes: 24 three-byte characters are 72 bytes.
    if (text.size() > kMaxTextBytes) return tooManyBytes;
    return std::nullopt;
}

std::optional<std::string> checkCredential(const std::string& text, const Codeset& codeset,
                                           std::string (*notEncodable)(const std::string&),
                                           const char* tooManyBytes) {
    const auto encoded = codeset.encode(text);
    if (!encoded) return notEncodable(codeset.name());
    if (encoded->size() > kMaxTextBytes) return tooManyBytes;
    return std::nullopt;
}

}  // namespace

std::size_t utf16Length(const std::string& utf8) {
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        // For example "é" is C3 A9: C3 counts one, A9 is skipped; a four-byte lead (F0 and up)
        // counts two.
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += (c >= 0xF0) ? 2 : 1;
    }
    return units;
}

ValidationResult validate(const SetupForm& form, const Codeset& userCodeset,
                          const CheckedFields& checked) {
    ValidationResult result;
    const int http = common::leadingDecimal(form.httpPort);
    const int rtsp = common::leadingDecimal(form.rtspPort);
    if (checked.httpPort && !validPort(http)) {
        result.message = texts::kInvalidHttpPort;
        return result;
    }
    if (checked.rtspPort && !validPort(rtsp)) {
        result.message = texts::kInvalidRtspPort;
        return result;
    }
    // Ports are compared only when at least one was checked, so two unread, unchanged ports are
    // never called duplicates.
    if ((checked.httpPort || checked.rtspPort) && validPort(http) && http == rtsp) {
        result.message = texts::kDuplicatePorts;
        return result;
    }
    // Set before the later tests, so onModify rewrites the checked port fields with the parsed
    // numbers even when a later test fails.
    result.ports = std::pair{http, rtsp};

    if (checked.deviceName &&
        (result.message = checkLabelText(form.deviceName, texts::kNameEmpty, texts::kNameTooLong,
                                         texts::kNameTooManyBytes)))
        return result;
    if (checked.deviceLocation &&
        (result.message = checkLabelText(form.deviceLocation, texts::kLocationEmpty,
                                         texts::kLocationTooLong, texts::kLocationTooManyBytes)))
        return result;
    if (checked.gateway && form.gateway == common::Ipv4{}) {
        // resetGateway lets the caller put back the gateway shown at opening, or blank it.
        result.resetGateway = true;
        result.message = texts::kGatewayZero;
        return result;
    }
    if ((result.message = checkCredential(form.userName, userCodeset, texts::userNameNotEncodable,
                                          texts::kUserNameTooManyBytes)))
        return result;
    result.message = checkCredential(form.password, userCodeset, texts::passwordNotEncodable,
                                     texts::kPasswordTooManyBytes);
    return result;
}

}  // namespace finder::setup
