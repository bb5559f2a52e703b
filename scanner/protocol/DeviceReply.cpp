#include "scanner/protocol/DeviceReply.h"

#include <algorithm>
#include <cstring>

#include "common/ByteReader.h"
#include "scanner/protocol/DecimalField.h"

namespace scanner::protocol {

using namespace reply;

std::size_t DeviceReply::nameWidth() const {
    return family == Family::First ? kFirstNameWidth : kSecondNameWidth;
}

std::string DeviceReply::name() const {
    const auto begin = nameField.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(nameWidth());
    return std::string(begin, std::find(begin, end, std::uint8_t{0}));
}

namespace {

/// The 100-byte receive buffer as the engine sees it: the received bytes,
/// zeros after them. Lengths were checked by the caller.
std::array<std::uint8_t, kMaxLength> zeroFilled(std::span<const std::uint8_t> buffer, int length) {
    std::array<std::uint8_t, kMaxLength> image{};
    const std::size_t count =
        std::min({buffer.size(), static_cast<std::size_t>(length), kMaxLength});
    std::copy_n(buffer.begin(), count, image.begin());
    return image;
}

bool hasMagic(common::ByteReader& reader, std::string_view magic) {
    std::span<const std::uint8_t> field;
    reader.seek(0);
    return reader.readSpan(magic.size(), field) &&
           std::equal(field.begin(), field.end(), magic.begin(), [](std::uint8_t byte, char c) {
               return byte == static_cast<std::uint8_t>(c);
           });
}

/// Reads the fields both families keep at the same offsets.
void readCommonFields(common::ByteReader& reader, DeviceReply& out) {
    reader.seek(kFirstIp);
    reader.readBytes(out.ip);
    reader.readBytes(out.mac);
    reader.readBytes(out.mask);
    reader.seek(kFirstGateway);
    reader.readBytes(out.gateway);
}

int readPort(common::ByteReader& reader, std::size_t offset) {
    std::span<const std::uint8_t> field;
    reader.seek(offset);
    if (!reader.readSpan(kDecimalFieldWidth, field)) return 0;
    return readDecimalField(field.first<kDecimalFieldWidth>());
}

}  // namespace

std::optional<DeviceReply> decodeFirstFamily(std::span<const std::uint8_t> buffer, int length) {
    if (length < static_cast<int>(kFirstMinLength) || length > static_cast<int>(kMaxLength))
        return std::nullopt;
    const auto image = zeroFilled(buffer, length);
    common::ByteReader reader(image);
    if (!hasMagic(reader, kFirstMagicText)) return std::nullopt;
    std::uint8_t kind = 0;
    if (!reader.readByteAt(kFirstKind, kind) || kind > 1) return std::nullopt;

    DeviceReply out;
    out.family = Family::First;
    out.kind = kind == 0 ? ReplyKind::Status : ReplyKind::ShortUpdate;
    out.length = length;
    readCommonFields(reader, out);
    reader.seek(kFirstName);
    reader.readBytes(std::span(out.nameField).first(kFirstNameWidth));
    out.httpPortAsWritten = readPort(reader, kFirstPort);
    out.httpPort = length >= static_cast<int>(kFirstPortMinLength) ? out.httpPortAsWritten : 0;
    if (length >= static_cast<int>(kFirstDnsMinLength)) {
        out.dnsPresent = true;
        reader.seek(kFirstDns1);
        reader.readBytes(out.dns1);
        reader.readBytes(out.dns2);
    }
    if (length >= static_cast<int>(kFirstIpModeMinLength)) {
        std::uint8_t mode = 0;
        reader.readByteAt(kFirstIpMode, mode);
        out.ipModePresent = true;
        out.dhcpOn = mode != 0;
    }
    if (!reader.ok()) return std::nullopt;  // cannot happen over the 100-byte image
    return out;
}

std::optional<DeviceReply> decodeSecondFamily(std::span<const std::uint8_t> buffer, int length) {
    if (length < static_cast<int>(kSecondMinLength) || length > static_cast<int>(kMaxLength))
        return std::nullopt;
    const auto image = zeroFilled(buffer, length);
    common::ByteReader reader(image);
    if (!hasMagic(reader, kSecondMagicText)) return std::nullopt;

    DeviceReply out;
    out.family = Family::Second;
    out.kind = ReplyKind::Status;
    out.length = length;
    readCommonFields(reader, out);
    reader.seek(kSecondName);
    reader.readBytes(out.nameField);
    out.httpPort = readPort(reader, kSecondPort);
    out.httpPortAsWritten = out.httpPort;
    std::uint8_t mode = 0;
    reader.readByteAt(kSecondIpMode, mode);
    out.ipModePresent = mode == kSecondFamilyStaticMode || mode == kSecondFamilyDhcpMode;
    out.dhcpOn = mode == kSecondFamilyDhcpMode;
    if (!reader.ok()) return std::nullopt;
    return out;
}

}  // namespace scanner::protocol
