/*
 * Converts the 258-byte device record between raw bytes, the packed C struct and the
 * field-by-field RecordFields, and checks, reads, writes and trims its fixed-width text fields.
 * decodeRecord and encodeRecord walk the fields in layout order, and fromC and toC pass through a
 * byte copy so both forms share the one codec. The static_asserts tie the struct's layout to the
 * named offsets at compile time.
 */
#include "searchlib/include/DeviceRecordCodec.h"

#include <cstddef>
#include <cstring>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

namespace kovra {

// The C struct and the named offsets describe the same layout.
static_assert(sizeof(DeviceRecord) == record::kSize);
static_assert(offsetof(DeviceRecord, mac) == record::kMac);
static_assert(offsetof(DeviceRecord, ip) == record::kIp);
static_assert(offsetof(DeviceRecord, subnetMask) == record::kSubnetMask);
static_assert(offsetof(DeviceRecord, gateway) == record::kGateway);
static_assert(offsetof(DeviceRecord, dns1) == record::kDns1);
static_assert(offsetof(DeviceRecord, dns2) == record::kDns2);
static_assert(offsetof(DeviceRecord, httpPort) == record::kHttpPort);
static_assert(offsetof(DeviceRecord, rtspPort) == record::kRtspPort);
static_assert(offsetof(DeviceRecord, deviceName) == record::kDeviceName);
static_assert(offsetof(DeviceRecord, deviceLocation) == record::kDeviceLocation);
static_assert(offsetof(DeviceRecord, firmwareVersion) == record::kFirmwareVersion);
static_assert(offsetof(DeviceRecord, model) == record::kModel);
static_assert(offsetof(DeviceRecord, userName) == record::kUserName);
static_assert(offsetof(DeviceRecord, password) == record::kPassword);

std::optional<RecordFields> decodeRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != record::kSize) return std::nullopt;
    RecordFields fields;
    common::ByteReader reader(bytes);
    // The fields sit back to back with no gaps, so one seek to the start lets the reads follow
    // each other in order.
    reader.seek(record::kMac);
    reader.readBytes(fields.mac);
    reader.readBytes(fields.ip);
    reader.readBytes(fields.subnetMask);
    reader.readBytes(fields.gateway);
    reader.readBytes(fields.dns1);
    reader.readBytes(fields.dns2);
    // Ports are read little-endian on any host: the bytes 0x50, 0, 0, 0 give 80.
    reader.readI32Le(fields.httpPort);
    reader.readI32Le(fields.rtspPort);
    reader.readBytes(fields.deviceName);
    reader.readBytes(fields.deviceLocation);
    reader.readBytes(fields.firmwareVersion);
    reader.readBytes(fields.model);
    reader.readBytes(fields.userName);
    reader.readBytes(fields.password);
    if (!reader.ok()) return std::nullopt;
    return fields;
}

RecordBytes encodeRecord(const RecordFields& fields) {
    // Starts from zeros, so any byte the writer does not reach stays zero.
    RecordBytes bytes{};
    common::ByteWriter writer(bytes);
    writer.writeBytes(fields.mac);
    writer.writeBytes(fields.ip);
    writer.writeBytes(fields.subnetMask);
    writer.writeBytes(fields.gateway);
    writer.writeBytes(fields.dns1);
    writer.writeBytes(fields.dns2);
    writer.writeI32Le(fields.httpPort);
    writer.writeI32Le(fields.rtspPort);
    writer.writeBytes(fields.deviceName);
    writer.writeBytes(fields.deviceLocation);
    writer.writeBytes(fields.firmwareVersion);
    writer.writeBytes(fields.model);
    writer.writeBytes(fields.userName);
    writer.writeBytes(fields.password);
    return bytes;
}

RecordFields fromC(const DeviceRecord& record) {
    RecordBytes bytes;
    // The struct is packed to exactly kSize bytes, and RecordBytes always has that length, which
    // is the one length decodeRecord accepts.
    std::memcpy(bytes.data(), &record, bytes.size());
    return *decodeRecord(bytes);
}

DeviceRecord toC(const RecordFields& fields) {
    const RecordBytes bytes = encodeRecord(fields);
    DeviceRecord record;
    std::memcpy(&record, bytes.data(), bytes.size());
    return record;
}

std::string_view fieldText(std::span<const std::uint8_t> field) {
    const char* begin = reinterpret_cast<const char*>(field.data());
    // memchr searches only within the field, so a field with no zero byte gives its full width,
    // for example all 16 bytes of a full model field.
    const void* zero = std::memchr(begin, 0, field.size());
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : field.size();
    return {begin, length};
}

TextFit checkText(std::string_view text, std::size_t fieldWidth) {
    if (text.find('\0') != std::string_view::npos) return TextFit::HoldsZero;
    // A 48-byte field holds at most 47 bytes of text plus the terminator; width 0 holds nothing,
    // and testing it first avoids the unsigned wrap of 0 - 1.
    if (fieldWidth == 0 || text.size() > fieldWidth - 1) return TextFit::TooLong;
    return TextFit::Fits;
}

TextFit writeText(std::span<std::uint8_t> field, std::string_view text) {
    const TextFit fit = checkText(text, field.size());
    if (fit != TextFit::Fits) return fit;
    common::ByteWriter writer(field);
    writer.writeBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // The zeros after the text form the terminator and erase any longer value that was there
    // before.
    writer.fill(writer.remaining(), 0);
    return TextFit::Fits;
}

std::string fittedText(std::string_view text, std::size_t fieldWidth) {
    // Text shorter than the width already fits with its terminator, for example 15 bytes in a
    // 16-byte field.
    if (text.size() < fieldWidth) return std::string(text);
    std::size_t cut = fieldWidth == 0 ? 0 : fieldWidth - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

}  // namespace kovra
