#pragma once
// The text of an ONVIF scope URI, written by a device and read by a client:
// the common prefix, and the percent-escapes that let a name with blanks or
// non-ASCII letters stand in one URI.

#include <string>
#include <string_view>

namespace onvif::scope {

/// What every scope of the onvif scheme starts with ("…/name/Door%201").
inline constexpr std::string_view kPrefix = "onvif://www.onvif.org/";

/// Escapes every byte but the unreserved ASCII characters (and '/' when
/// keepSlash), as %XX with upper-case hex digits.
std::string percentEncode(std::string_view text, bool keepSlash = false);

/// Decodes %XX escapes into bytes; a malformed or cut-off escape is kept as
/// written. The bytes are returned as they are, control characters included.
std::string percentDecode(std::string_view text);

}  // namespace onvif::scope
