/*
 * Builds CLI11 validators that accept a value by returning an empty string and refuse it by
 * returning a plain message that quotes the value. The address checks reuse the strict parsers;
 * the port check reuses scanDecimal.
 */
#include "common/cli/OptionChecks.h"

#include "common/Decimal.h"
#include "common/Octets.h"

namespace common::cli {

CLI::Validator ipv4Address() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (parseDotted(value)) return {};
            return "'" + value +
                   "' is not an IPv4 address (expected four numbers 0-255, like 192.168.1.20)";
        },
        "");
}

CLI::Validator macAddress(const std::string& expectedForms) {
    return CLI::Validator(
        [expectedForms](std::string& value) -> std::string {
            if (parseMac(value)) return {};
            return "'" + value + "' is not a MAC address (expected " + expectedForms + ")";
        },
        "");
}

CLI::Validator decimalPort(std::uint16_t lowest) {
    const std::string range = "give a port from " + std::to_string(lowest) + " to 65535";
    return CLI::Validator(
        [lowest, range](std::string& value) -> std::string {
            const DecimalPrefix number = scanDecimal(value);
            // scanDecimal skips blanks and signs without counting them as digits, so " 80" or
            // "+80" give 2 digits for 3 characters and are refused. The empty check is needed
            // because an empty text has 0 digits for 0 characters.
            if (value.empty() || number.digits != value.size())
                return "'" + value + "' is not a number (" + range + ")";
            // Once the digits pass int's range the magnitude is held at kDecimalCap, so a very
            // long number still fails the upper bound.
            if (number.magnitude < lowest || number.magnitude > 65535)
                return "'" + value + "' is not in range: " + range;
            // value is a reference into CLI11's copy, so "0080" is handed on as "80" and its later
            // conversion reads plain decimal.
            value = std::to_string(number.magnitude);
            return {};
        },
        "");
}

void usePlainHelpWords(CLI::App& app) {
    app.get_formatter()->label("REQUIRED", "(required)");
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->label("Excludes", "not with");
}

}  // namespace common::cli
