#pragma once
// Replies from devices: their layouts, the decoded form and the decoders.
//
// What malformed input gets: nothing. A decoder returns std::nullopt for a
// datagram that is shorter than its family's minimum, longer than the 100-byte
// receive buffer, carries the wrong magic or (first family) a reply kind
// other than 0 or 1. Otherwise it reads each field at its offset through
// ByteReader::readAt over the datagram and never outside it. A field the
// datagram does not reach reads as zeros, one it reaches in part as the bytes
// that arrived followed by zeros; whether an optional field counts as present
// follows the datagram's length alone.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/Octets.h"
#include "scanner/protocol/Family.h"

namespace scanner::protocol {

namespace reply {
inline constexpr std::size_t kMaxLength = 100;  // the receive buffer

// First family, "DARuv", port 4022.
inline constexpr std::size_t kFirstMinLength = 50;
inline constexpr std::size_t kFirstMagic = 0;     // 5: "DARuv"
inline constexpr std::size_t kFirstKind = 5;      // 1: 0 status, 1 short update
inline constexpr std::size_t kFirstIp = 10;       // 4
inline constexpr std::size_t kFirstMac = 14;      // 6
inline constexpr std::size_t kFirstMask = 20;     // 4
inline constexpr std::size_t kFirstGateway = 27;  // 4
inline constexpr std::size_t kFirstName = 32;     // 18
inline constexpr std::size_t kFirstNameWidth = 18;
inline constexpr std::size_t kFirstPort = 50;  // 5, decimal text
inline constexpr std::size_t kFirstPortMinLength = 60;
inline constexpr std::size_t kFirstDns1 = 61;  // 4
inline constexpr std::size_t kFirstDns2 = 65;  // 4
inline constexpr std::size_t kFirstDnsMinLength = 69;
inline constexpr std::size_t kFirstIpMode = 69;  // 1: 0 static, else DHCP
inline constexpr std::size_t kFirstIpModeMinLength = 70;
inline constexpr std::string_view kFirstMagicText{"DARuv", 5};

// Second family, "QZCam\0", port 4000.
inline constexpr std::size_t kSecondMinLength = 62;
inline constexpr std::size_t kSecondMagic = 0;  // 6: "QZCam" and a zero byte
// The address group (IP, MAC, mask, gateway) sits at the first family's offsets.
inline constexpr std::size_t kSecondName = 32;  // 19
inline constexpr std::size_t kSecondNameWidth = 19;
inline constexpr std::size_t kSecondPort = 51;    // 5, decimal text
inline constexpr std::size_t kSecondIpMode = 61;  // 1: 253 static, 220 DHCP, else not given
inline constexpr std::string_view kSecondMagicText{"QZCam\0", 6};

static_assert(kFirstName + kFirstNameWidth == kFirstPort);
static_assert(kFirstDns2 + 4 == kFirstIpMode);
static_assert(kFirstIpMode < kFirstIpModeMinLength);
static_assert(kSecondName + kSecondNameWidth == kSecondPort);
// Both families share the address group, which ends before either magic's
// neighbours and either name begin.
static_assert(kFirstMagicText.size() <= kFirstKind && kSecondMagicText.size() <= kFirstIp);
static_assert(kFirstGateway + 4 <= kFirstName && kFirstName == kSecondName);
static_assert(kSecondIpMode < kSecondMinLength);
}  // namespace reply

enum class ReplyKind { Status, ShortUpdate };

/// The decoded form of one reply.
struct DeviceReply {
    Family family = Family::First;
    ReplyKind kind = ReplyKind::Status;
    int length = 0;  ///< bytes received
    common::Ipv4 ip{};
    common::Mac mac{};
    common::Ipv4 mask{};
    common::Ipv4 gateway{};
    /// The name field as received: 18 bytes (first family) or 19 (second),
    /// the rest zero. Kept raw because a redraw compares it byte for byte.
    std::array<std::uint8_t, reply::kSecondNameWidth> nameField{};
    int httpPort = 0;           ///< first family: 0 below 60 bytes
    int httpPortAsWritten = 0;  ///< first family: bytes 50..54 whatever the length
    bool dnsPresent = false;
    common::Ipv4 dns1{};
    common::Ipv4 dns2{};
    bool ipModePresent = false;
    bool dhcpOn = false;

    /// Width of the name field for this family: 18 or 19.
    std::size_t nameWidth() const;
    /// The name up to its first zero byte, at most nameWidth() characters.
    std::string name() const;
};

/// A "DARuv" datagram from port 4022: the bytes received, no more.
std::optional<DeviceReply> decodeFirstFamily(std::span<const std::uint8_t> datagram);
/// A "QZCam" datagram from port 4000.
std::optional<DeviceReply> decodeSecondFamily(std::span<const std::uint8_t> datagram);

}  // namespace scanner::protocol
