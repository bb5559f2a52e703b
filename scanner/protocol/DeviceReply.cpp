/*
 * Turns a received datagram into a DeviceReply for one of the two families, and gives the width
 * and text of its name. Each decoder rejects a datagram on its length bounds and magic, then reads
 * the address group shared by both families and its own fields at fixed offsets. Which optional
 * fields count as present follows the datagram's length for the first family, but the IP mode
 * byte's value for the second.
 */
#include "scanner/protocol/DeviceReply.h"

#include <algorithm>

#include "common/ByteReader.h"
#include "scanner/protocol/DecimalField.h"

namespace scanner::protocol {

using namespace reply;

std::size_t DeviceReply::nameWidth() const {
    return family == Family::First ? kFirstNameWidth : kSecondNameWidth;
}

std::string DeviceReply::name() const {
    const auto begin = nameField.begin();
    // The first family stops at 18 bytes, so the 19th byte of nameField never joins its name.
    const auto end = begin + static_cast<std::ptrdiff_t>(nameWidth());
    return std::string(begin, std::find(begin, end, std::uint8_t{0}));
}

namespace {

bool hasMagic(const common::ByteReader& reader, std::string_view magic) {
    static_assert(kFirstMagicText.size() <= 8 && kSecondMagicText.size() <= 8);
    // Only the first magic.size() bytes are compared. The second family's magic includes its zero
    // byte, so "QZCam" followed by any other byte fails.
    std::array<std::uint8_t, 8> field{};
    const auto bytes = std::span(field).first(magic.size());
    return reader.readAt(0, bytes) &&
           std::equal(bytes.begin(), bytes.end(), magic.begin(), [](std::uint8_t byte, char c) {
               return byte == static_cast<std::uint8_t>(c);
           });
}

/// Reads the fields both families keep at the same offsets.
void readCommonFields(const common::ByteReader& reader, DeviceReply& out) {
    reader.readAt(kFirstIp, out.ip);
    reader.readAt(kFirstMac, out.mac);
    reader.readAt(kFirstMask, out.mask);
    reader.readAt(kFirstGateway, out.gateway);
}

/// A port cut short by the end of the datagram reads as its digits that
/// arrived: the zeros after them end the number.
int readPort(const common::ByteReader& reader, std::size_t offset) {
    // Zeroed first, so a port the datagram cuts short parses as the digits that arrived: a 53-byte
    // reply carrying "8080" reads 808.
    std::array<std::uint8_t, kDecimalFieldWidth> field{};
    reader.readAt(offset, field);
    return readDecimalField(field);
}

}  // namespace

std::optional<DeviceReply> decodeFirstFamily(std::span<const std::uint8_t> datagram) {
    // With kFirstPort at 50, a 50-byte reply carries no port bytes at all and reads port 0.
    if (datagram.size() < kFirstMinLength || datagram.size() > kMaxLength) return std::nullopt;
    const int length = static_cast<int>(datagram.size());
    const common::ByteReader reader(datagram);
    if (!hasMagic(reader, kFirstMagicText)) return std::nullopt;
    std::uint8_t kind = 0;
    reader.readAt(kFirstKind, kind);
    if (kind > 1) return std::nullopt;

    DeviceReply out;
    out.family = Family::First;
    out.kind = kind == 0 ? ReplyKind::Status : ReplyKind::ShortUpdate;
    out.length = length;
    readCommonFields(reader, out);
    reader.readAt(kFirstName, std::span(out.nameField).first(kFirstNameWidth));
    out.httpPortAsWritten = readPort(reader, kFirstPort);
    // Both ports come from the same bytes, but httpPort needs a 60-byte datagram: a 55-byte reply
    // with "80" gives httpPortAsWritten 80 and httpPort 0.
    out.httpPort = length >= static_cast<int>(kFirstPortMinLength) ? out.httpPortAsWritten : 0;
    // Both DNS addresses end at byte 69, so a 69-byte datagram is the shortest that holds them.
    if (length >= static_cast<int>(kFirstDnsMinLength)) {
        out.dnsPresent = true;
        reader.readAt(kFirstDns1, out.dns1);
        reader.readAt(kFirstDns2, out.dns2);
    }
    if (length >= static_cast<int>(kFirstIpModeMinLength)) {
        std::uint8_t mode = 0;
        reader.readAt(kFirstIpMode, mode);
        out.ipModePresent = true;
        // Any nonzero mode byte means DHCP.
        out.dhcpOn = mode != 0;
    }
    return out;
}

std::optional<DeviceReply> decodeSecondFamily(std::span<const std::uint8_t> datagram) {
    // The 62-byte minimum reaches the IP mode byte at 61 and the port at 51..55, so both are
    // always read.
    if (datagram.size() < kSecondMinLength || datagram.size() > kMaxLength) return std::nullopt;
    const int length = static_cast<int>(datagram.size());
    const common::ByteReader reader(datagram);
    if (!hasMagic(reader, kSecondMagicText)) return std::nullopt;

    DeviceReply out;
    out.family = Family::Second;
    out.kind = ReplyKind::Status;
    out.length = length;
    readCommonFields(reader, out);
    reader.readAt(kSecondName, out.nameField);
    out.httpPort = readPort(reader, kSecondPort);
    out.httpPortAsWritten = out.httpPort;
    std::uint8_t mode = 0;
    reader.readAt(kSecondIpMode, mode);
    // Any byte other than the static or DHCP value leaves both ipModePresent and dhcpOn false.
    out.ipModePresent = mode == kSecondFamilyStaticMode || mode == kSecondFamilyDhcpMode;
    out.dhcpOn = mode == kSecondFamilyDhcpMode;
    return out;
}

}  // namespace scanner::protocol
