#pragma once
// xs:dateTime texts as ONVIF peers exchange them (UsernameToken Created,
// clock readings): always UTC on our side, any offset accepted when read.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace onvif {

using SystemTime = std::chrono::system_clock::time_point;

/// "2014-12-24T16:29:56.117Z", "2014-12-24T16:29:56Z", "...+01:00"; a time
/// without zone is taken as UTC. Fractions beyond milliseconds are dropped.
/// Nullopt for anything else, including out-of-range fields.
std::optional<SystemTime> parseDateTime(std::string_view text);
/// UTC with a Z, milliseconds when asked: "2014-12-24T16:29:56.117Z".
std::string formatDateTime(SystemTime time, bool milliseconds = false);

}  // namespace onvif
