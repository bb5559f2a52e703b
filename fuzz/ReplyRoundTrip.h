#pragma once
// Properties every received datagram must keep, shared by the fuzz targets and
// by the unit test that replays their corpus and regression inputs:
//
// - the decoder accepts exactly the datagrams a plain reading of the layout
//   accepts (length window, magic, first-family kind), and the fields it
//   yields are the bytes at their offsets;
// - an accepted reply, built again by the device-side encoder at the same
//   length, decodes to the same fields.
//
// Each check returns a description of the first broken property, or an empty
// string.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "scanner/protocol/DeviceReply.h"
#include "scanner/protocol/DeviceSide.h"

namespace fuzz_checks {

namespace detail {

using scanner::protocol::DeviceReply;

template <std::size_t N>
bool sameBytes(std::span<const std::uint8_t> data, std::size_t offset,
               const std::array<std::uint8_t, N>& field) {
    for (std::size_t i = 0; i < N; ++i) {
        const std::uint8_t expected = offset + i < data.size() ? data[offset + i] : 0;
        if (field[i] != expected) return false;
    }
    return true;
}

inline std::string compareStable(const DeviceReply& a, const DeviceReply& b, bool portComparable) {
    if (a.family != b.family) return "family changed";
    if (a.kind != b.kind) return "kind changed";
    if (a.length != b.length) return "length changed";
    if (a.ip != b.ip) return "IP address changed";
    if (a.mac != b.mac) return "MAC address changed";
    if (a.mask != b.mask) return "subnet mask changed";
    if (a.gateway != b.gateway) return "gateway changed";
    if (a.name() != b.name()) return "name changed";
    if (portComparable && a.httpPort != b.httpPort) return "HTTP port changed";
    if (portComparable && a.httpPortAsWritten != b.httpPortAsWritten)
        return "port as written changed";
    if (a.dnsPresent != b.dnsPresent) return "DNS presence changed";
    if (a.dnsPresent && (a.dns1 != b.dns1 || a.dns2 != b.dns2)) return "DNS servers changed";
    if (a.ipModePresent != b.ipModePresent) return "IP mode presence changed";
    if (a.ipModePresent && a.dhcpOn != b.dhcpOn) return "DHCP changed";
    return {};
}

inline std::string checkName(const DeviceReply& reply) {
    const std::string name = reply.name();
    if (name.size() > reply.nameWidth()) return "name longer than its field";
    if (name.find('\0') != std::string::npos) return "name holds a zero byte";
    return {};
}

inline std::string checkCommonFields(std::span<const std::uint8_t> data, const DeviceReply& reply) {
    if (!sameBytes(data, 10, reply.ip)) return "IP address not taken from bytes 10..13";
    if (!sameBytes(data, 14, reply.mac)) return "MAC address not taken from bytes 14..19";
    if (!sameBytes(data, 20, reply.mask)) return "subnet mask not taken from bytes 20..23";
    if (!sameBytes(data, 27, reply.gateway)) return "gateway not taken from bytes 27..30";
    return checkName(reply);
}

/// What a device must hold to send this reply again. The port is the one the
/// reply wrote, even where its length hides it; a second-family reply carries
/// no DNS, and its encoder writes none.
inline scanner::protocol::DeviceSettings settingsToResend(const DeviceReply& reply) {
    return {.family = reply.family,
            .mac = reply.mac,
            .ip = reply.ip,
            .mask = reply.mask,
            .gateway = reply.gateway,
            .name = reply.name(),
            .httpPort = reply.httpPortAsWritten,
            .dns1 = reply.dns1,
            .dns2 = reply.dns2,
            .dhcp = reply.dhcpOn};
}

}  // namespace detail

inline std::string checkFirstFamily(std::span<const std::uint8_t> data) {
    using namespace scanner::protocol;
    const int length = static_cast<int>(data.size());
    const auto reply = decodeFirstFamily(data);
    const bool acceptable = data.size() >= 50 && data.size() <= 100 &&
                            std::memcmp(data.data(), "DARuv", 5) == 0 && data[5] <= 1;
    if (reply.has_value() != acceptable)
        return acceptable ? "valid reply ignored" : "invalid reply accepted";
    if (!reply) return {};

    if (auto problem = detail::checkCommonFields(data, *reply); !problem.empty()) return problem;
    if (reply->kind != (data[5] == 0 ? ReplyKind::Status : ReplyKind::ShortUpdate))
        return "wrong kind";
    if (reply->dnsPresent != (length >= 69)) return "DNS presence does not follow the length";
    if (reply->ipModePresent != (length >= 70))
        return "IP mode presence does not follow the length";
    if (reply->ipModePresent && reply->dhcpOn != (data[69] != 0)) return "DHCP not from byte 69";
    if (length < 60 && reply->httpPort != 0) return "port taken from a reply under 60 bytes";

    const auto again =
        encodeFirstFamilyReply(detail::settingsToResend(*reply), reply->kind, data.size());
    if (again.size() != data.size()) return "re-encoded length differs";
    const auto decoded = decodeFirstFamily(again);
    if (!decoded) return "re-encoded reply ignored";
    // A signed port ("-12") cannot be written back: the encoder writes ports unsigned.
    return detail::compareStable(*reply, *decoded, reply->httpPortAsWritten >= 0);
}

inline std::string checkSecondFamily(std::span<const std::uint8_t> data) {
    using namespace scanner::protocol;
    const auto reply = decodeSecondFamily(data);
    const bool acceptable =
        data.size() >= 62 && data.size() <= 100 && std::memcmp(data.data(), "QZCam\0", 6) == 0;
    if (reply.has_value() != acceptable)
        return acceptable ? "valid reply ignored" : "invalid reply accepted";
    if (!reply) return {};

    if (auto problem = detail::checkCommonFields(data, *reply); !problem.empty()) return problem;
    if (reply->kind != ReplyKind::Status) return "second-family reply not a status reply";
    if (reply->dnsPresent) return "second-family reply with DNS";
    if (reply->ipModePresent != (data[61] == 220 || data[61] == 253))
        return "IP mode presence not from byte 61";
    if (reply->dhcpOn != (data[61] == 220)) return "DHCP not from byte 61";

    const std::optional<std::uint8_t> modeByte =
        reply->ipModePresent ? std::nullopt : std::optional<std::uint8_t>(0);
    const auto again =
        encodeSecondFamilyReply(detail::settingsToResend(*reply), data.size(), modeByte);
    if (again.size() != data.size()) return "re-encoded length differs";
    const auto decoded = decodeSecondFamily(again);
    if (!decoded) return "re-encoded reply ignored";
    return detail::compareStable(*reply, *decoded, reply->httpPort >= 0);
}

}  // namespace fuzz_checks
