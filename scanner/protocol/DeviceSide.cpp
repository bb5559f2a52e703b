/*
 * Produces the datagrams a device sends and reads the commands a device receives, using the same
 * offsets that the scanner's decoders read. The encoders fill a zeroed buffer field by field; the
 * first family then cuts the buffer to the requested length. decodeCommand reads one command over
 * its family's fixed length, and applyCommand folds the ReceivedCommand it returns into a device's
 * DeviceSettings.
 */
#include "scanner/protocol/DeviceSide.h"

#include <algorithm>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "scanner/protocol/DecimalField.h"
#include "scanner/protocol/ScanCommand.h"

namespace scanner::protocol {

namespace {

using common::putAt;
using common::putTextAt;

// The caller must leave five bytes at offset inside out. The first family's buffer is 100 bytes at
// this point, and the second family's port ends at 56, within its 62-byte minimum.
void putPort(std::vector<std::uint8_t>& out, std::size_t offset, int port) {
    writeDecimalField(
        port, std::span<std::uint8_t, kDecimalFieldWidth>(out.data() + offset, kDecimalFieldWidth));
}

void putCommon(std::vector<std::uint8_t>& out, const DeviceSettings& device) {
    putAt(out, reply::kFirstIp, device.ip);
    putAt(out, reply::kFirstMac, device.mac);
    putAt(out, reply::kFirstMask, device.mask);
    putAt(out, reply::kFirstGateway, device.gateway);
}

}  // namespace

std::vector<std::uint8_t> encodeFirstFamilyReply(const DeviceSettings& device, ReplyKind kind,
                                                 std::size_t length) {
    // A request of 40 bytes gives 50, and 120 gives 100.
    length = std::clamp(length, reply::kFirstMinLength, reply::kMaxLength);
    // Built at full size, then cut: fields beyond the length are simply not sent.
    std::vector<std::uint8_t> out(reply::kMaxLength, 0);
    putTextAt(out, reply::kFirstMagic, reply::kFirstMagicText, reply::kFirstMagicText.size());
    out[reply::kFirstKind] = kind == ReplyKind::Status ? 0 : 1;
    putCommon(out, device);
    putTextAt(out, reply::kFirstName, device.name, reply::kFirstNameWidth);
    putPort(out, reply::kFirstPort, device.httpPort);
    putAt(out, reply::kFirstDns1, device.dns1);
    putAt(out, reply::kFirstDns2, device.dns2);
    // The mode byte sits at 69, so any length of 69 or less drops it, while the default of 70
    // keeps it.
    out[reply::kFirstIpMode] = device.dhcp ? 1 : 0;
    // A 60-byte reply keeps the port at 50..54 but loses both DNS addresses and the mode byte, so
    // the decoder reports the port with no DNS.
    out.resize(length);
    return out;
}

std::vector<std::uint8_t> encodeSecondFamilyReply(const DeviceSettings& device, std::size_t length,
                                                  std::optional<std::uint8_t> ipModeByte) {
    length = std::clamp(length, reply::kSecondMinLength, reply::kMaxLength);
    // Built at its final size, since every second-family field ends by byte 62.
    std::vector<std::uint8_t> out(length, 0);
    putTextAt(out, reply::kSecondMagic, reply::kSecondMagicText, reply::kSecondMagicText.size());
    putCommon(out, device);
    putTextAt(out, reply::kSecondName, device.name, reply::kSecondNameWidth);
    putPort(out, reply::kSecondPort, device.httpPort);
    out[reply::kSecondIpMode] =
        ipModeByte.value_or(device.dhcp ? kSecondFamilyDhcpMode : kSecondFamilyStaticMode);
    return out;
}

std::vector<std::uint8_t> encodeStatusReply(const DeviceSettings& device) {
    return device.family == Family::First ? encodeFirstFamilyReply(device, ReplyKind::Status)
                                          : encodeSecondFamilyReply(device);
}

std::optional<ReceivedCommand> decodeCommand(Family family, std::span<const std::uint8_t> bytes) {
    using namespace command;
    const std::size_t length = datagramLength(family);
    if (bytes.size() < length) return std::nullopt;
    const std::string_view magic = family == Family::First ? kFirstMagic : kSecondMagic;
    // Every field lies inside the command's length, so the reads below cannot
    // fail; ok() still confirms it.
    common::ByteReader reader(bytes.first(length));
    std::span<const std::uint8_t> head;
    reader.readSpan(magic.size(), head);
    // The four-argument std::equal also compares lengths, so a short head read fails rather than
    // matching a prefix.
    if (!std::equal(head.begin(), head.end(), magic.begin(), magic.end(),
                    [](std::uint8_t byte, char c) { return byte == static_cast<std::uint8_t>(c); }))
        return std::nullopt;
    ReceivedCommand out;
    out.family = family;
    reader.readByteAt(kAddressFlag, out.addressFlag);
    reader.readByteAt(kGatewayFlag, out.gatewayFlag);
    // A probe needs both flags at kProbeFlag; one alone makes it a modify command.
    out.probe = out.addressFlag == kProbeFlag && out.gatewayFlag == kProbeFlag;
    // IP, MAC and mask are read back to back from kIpAddress; the gateway needs its own seek.
    reader.seek(kIpAddress);
    reader.readBytes(out.ip);
    reader.readBytes(out.mac);
    reader.readBytes(out.mask);
    reader.seek(kGateway);
    reader.readBytes(out.gateway);
    reader.readByteAt(kNameFlag, out.nameFlag);
    std::array<std::uint8_t, kNameWidth> name{};
    reader.readBytes(name);
    out.name.assign(name.begin(), std::find(name.begin(), name.end(), std::uint8_t{0}));
    reader.readByteAt(kPortFlag, out.portFlag);
    std::array<std::uint8_t, kDecimalFieldWidth> port{};
    // The port stays 0 unless all five bytes could be read.
    if (reader.readBytes(port)) out.port = readDecimalField(port);
    if (family == Family::First) {
        reader.readByteAt(kDnsFlag, out.dnsFlag);
        reader.readBytes(out.dns1);
        reader.readBytes(out.dns2);
        reader.readByteAt(kIpModeFlag, out.ipModeFlag);
        std::uint8_t dhcp = 0;
        reader.readByteAt(kIpModeDhcp, dhcp);
        // Only a byte of exactly 1 counts as DHCP.
        out.ipModeDhcp = dhcp == 1;
    } else {
        reader.readByteAt(kSecondIpMode, out.secondIpModeByte);
        out.ipModeDhcp = out.secondIpModeByte == kSecondFamilyDhcpMode;
    }
    // Any failed read along the way rejects the whole command.
    if (!reader.ok()) return std::nullopt;
    return out;
}

bool applyCommand(const ReceivedCommand& c, DeviceSettings& device) {
    using command::kChangeFlag;
    // Returns before any assignment, so a probe, another MAC or another family leaves device
    // untouched.
    if (c.probe || c.mac != device.mac || c.family != device.family) return false;
    const bool second = c.family == Family::Second;
    // The second family takes IP and mask even when the address flag is not kChangeFlag.
    if (second || c.addressFlag == kChangeFlag) {
        device.ip = c.ip;
        device.mask = c.mask;
    }
    if (c.gatewayFlag == kChangeFlag) device.gateway = c.gateway;
    if (c.nameFlag == kChangeFlag) device.name = c.name;
    if (c.portFlag == kChangeFlag) device.httpPort = c.port;
    if (!second && c.dnsFlag == kChangeFlag) {
        device.dns1 = c.dns1;
        device.dns2 = c.dns2;
    }
    if (second) {
        // A mode byte that is neither the static nor the DHCP value leaves dhcp as it was.
        if (c.secondIpModeByte == kSecondFamilyDhcpMode) device.dhcp = true;
        if (c.secondIpModeByte == kSecondFamilyStaticMode) device.dhcp = false;
    } else if (c.ipModeFlag == kChangeFlag) {
        device.dhcp = c.ipModeDhcp;
    }
    return true;
}

}  // namespace scanner::protocol
