#pragma once
// The device's side of the same wire formats: building replies and reading the
// probes and modify commands a device receives. Used by the simulator and by
// tests that need well-formed replies.
//
// What malformed input gets: decodeCommand() returns std::nullopt for a
// datagram shorter than its family's command length or with the wrong magic;
// longer datagrams are read over their first 74 or 193 bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/Octets.h"
#include "scanner/protocol/DeviceReply.h"
#include "scanner/protocol/Family.h"

namespace scanner::protocol {

/// What a device reports about itself.
struct DeviceSettings {
    Family family = Family::First;
    common::Mac mac{};
    common::Ipv4 ip{};
    common::Ipv4 mask{};
    common::Ipv4 gateway{};
    std::string name;  ///< cut to the family's name width when encoded
    int httpPort = 80;
    common::Ipv4 dns1{};
    common::Ipv4 dns2{};
    bool dhcp = false;
};

/// A "DARuv" reply of the given length (50 to 100; clamped). Fields the length
/// does not reach are left out, as a device with older firmware would.
std::vector<std::uint8_t> encodeFirstFamilyReply(const DeviceSettings& device, ReplyKind kind,
                                                 std::size_t length = 70);
/// A "QZCam" reply (62 to 100 bytes; clamped). ipModeByte overrides the IP
/// mode byte (253/220 from dhcp by default), for devices that do not tell.
std::vector<std::uint8_t> encodeSecondFamilyReply(const DeviceSettings& device,
                                                  std::size_t length = 62,
                                                  std::optional<std::uint8_t> ipModeByte = {});
/// What a device answers a probe with on its family's port: a first-family
/// status reply or a second-family reply, each at its default length.
std::vector<std::uint8_t> encodeStatusReply(const DeviceSettings& device);

/// A probe or modify command as a device reads it.
struct ReceivedCommand {
    Family family = Family::First;
    bool probe = false;  ///< bytes 6 and 25 are both 2
    std::uint8_t addressFlag = 0;
    common::Ipv4 ip{};
    common::Mac mac{};
    common::Ipv4 mask{};
    std::uint8_t gatewayFlag = 0;
    common::Ipv4 gateway{};
    std::uint8_t nameFlag = 0;
    std::string name;  ///< up to the first zero, at most 18 characters
    std::uint8_t portFlag = 0;
    int port = 0;
    std::uint8_t dnsFlag = 0;  ///< first family
    common::Ipv4 dns1{};
    common::Ipv4 dns2{};
    std::uint8_t ipModeFlag = 0;  ///< first family
    bool ipModeDhcp = false;      ///< first family: byte 73; second family: byte 64 == 220
    std::uint8_t secondIpModeByte = 0;
};

std::optional<ReceivedCommand> decodeCommand(Family family, std::span<const std::uint8_t> bytes);

/// Applies a modify command to a device's settings as a device of that family
/// does: only the groups whose flags are 1; the second family always takes the
/// address group and its IP mode byte. Returns false (and changes nothing) for
/// a probe or a command addressed to another MAC.
bool applyCommand(const ReceivedCommand& command, DeviceSettings& device);

}  // namespace scanner::protocol
