#pragma once
// Option checks and the help page's wording for the command lines (CLI11).
// Each check's message names the value and what was expected, in plain words.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace common::cli {

/// A dotted IPv4 address: "'10.0.0' is not an IPv4 address (expected four
/// numbers 0-255, like 192.168.1.20)".
CLI::Validator ipv4Address();
/// A MAC address in any form common::parseMac takes; the message names the
/// forms the tool's help shows: "'x' is not a MAC address (expected FORMS)".
CLI::Validator macAddress(const std::string& expectedForms);
/// A port from lowest to 65535 in decimal digits alone: no blanks, no sign,
/// and "010" is 10, never octal 8. The value is rewritten without leading
/// zeros before CLI11 converts it.
CLI::Validator decimalPort(std::uint16_t lowest = 0);

/// Plain words in the help pages in place of the parser's tags: "(required)",
/// "COMMAND", "not with". Every tool's pages read the same way.
void usePlainHelpWords(CLI::App& app);

}  // namespace common::cli
