#pragma once
// The 258-byte device record that the finder and the search library exchange,
// read and written byte for byte.
//
// RecordFields keeps every text field as its full raw width, bytes after the
// terminator included, so decoding and encoding again gives back the very
// bytes the library wrote. Text is read through fieldText(), which stops at
// the first zero byte or at the end of the field when there is none, and is
// written through writeText(), which refuses (and leaves the field as it was)
// any text that would not fit with its terminator.
//
// What malformed input gets: decodeRecord() takes exactly 258 bytes and
// returns std::nullopt for any other length; every 258-byte input decodes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/Octets.h"
#include "searchlib/include/Kovra.h"

namespace kovra {

namespace record {
inline constexpr std::size_t kSize = KOVRA_RECORD_SIZE;
inline constexpr std::size_t kLongTextWidth = KOVRA_LONG_TEXT_WIDTH;
inline constexpr std::size_t kShortTextWidth = KOVRA_SHORT_TEXT_WIDTH;

inline constexpr std::size_t kMac = 0;                // 6, written order
inline constexpr std::size_t kIp = 6;                 // 4, first octet first
inline constexpr std::size_t kSubnetMask = 10;        // 4
inline constexpr std::size_t kGateway = 14;           // 4
inline constexpr std::size_t kDns1 = 18;              // 4
inline constexpr std::size_t kDns2 = 22;              // 4
inline constexpr std::size_t kHttpPort = 26;          // 4, signed little-endian
inline constexpr std::size_t kRtspPort = 30;          // 4, signed little-endian
inline constexpr std::size_t kDeviceName = 34;        // 48, UTF-8
inline constexpr std::size_t kDeviceLocation = 82;    // 48, UTF-8
inline constexpr std::size_t kFirmwareVersion = 130;  // 16, 8-bit text
inline constexpr std::size_t kModel = 146;            // 16, 8-bit text
inline constexpr std::size_t kUserName = 162;         // 48, 8-bit text
inline constexpr std::size_t kPassword = 210;         // 48, 8-bit text

static_assert(kMac + 6 == kIp);
static_assert(kIp + 4 == kSubnetMask);
static_assert(kSubnetMask + 4 == kGateway);
static_assert(kGateway + 4 == kDns1);
static_assert(kDns1 + 4 == kDns2);
static_assert(kDns2 + 4 == kHttpPort);
static_assert(kHttpPort + 4 == kRtspPort);
static_assert(kRtspPort + 4 == kDeviceName);
static_assert(kDeviceName + kLongTextWidth == kDeviceLocation);
static_assert(kDeviceLocation + kLongTextWidth == kFirmwareVersion);
static_assert(kFirmwareVersion + kShortTextWidth == kModel);
static_assert(kModel + kShortTextWidth == kUserName);
static_assert(kUserName + kLongTextWidth == kPassword);
static_assert(kPassword + kLongTextWidth == kSize);
}  // namespace record

using LongText = std::array<std::uint8_t, record::kLongTextWidth>;
using ShortText = std::array<std::uint8_t, record::kShortTextWidth>;
using RecordBytes = std::array<std::uint8_t, record::kSize>;

/// One record, field by field; text fields as their raw bytes.
struct RecordFields {
    common::Mac mac{};
    common::Ipv4 ip{};
    common::Ipv4 subnetMask{};
    common::Ipv4 gateway{};
    common::Ipv4 dns1{};
    common::Ipv4 dns2{};
    std::int32_t httpPort = 0;
    std::int32_t rtspPort = 0;
    LongText deviceName{};
    LongText deviceLocation{};
    ShortText firmwareVersion{};
    ShortText model{};
    LongText userName{};
    LongText password{};

    bool operator==(const RecordFields&) const = default;
};

/// Exactly 258 bytes, or std::nullopt.
std::optional<RecordFields> decodeRecord(std::span<const std::uint8_t> bytes);
RecordBytes encodeRecord(const RecordFields& fields);

/// The C struct and the codec's form, through the bytes (so the ports stay
/// little-endian whatever the host).
RecordFields fromC(const DeviceRecord& record);
DeviceRecord toC(const RecordFields& fields);

/// The bytes of a text field up to its first zero byte, or the whole field
/// when the writer left no terminator in it. Never reads past the field.
std::string_view fieldText(std::span<const std::uint8_t> field);

enum class TextFit {
    Fits,      // text and terminator fit the field
    TooLong,   // more than width - 1 bytes
    HoldsZero  // a zero byte inside would cut the text short
};

/// Whether text can be stored in a field of the given width.
TextFit checkText(std::string_view text, std::size_t fieldWidth);

/// The longest start of text that a field of fieldWidth bytes holds with its
/// terminator: at most fieldWidth - 1 bytes, never cut inside a UTF-8
/// sequence. What a finder shows of a longer name ("V1.7.79 build 2").
std::string fittedText(std::string_view text, std::size_t fieldWidth);

/// Stores text, its terminator and zeros to the end of the field when it fits;
/// otherwise leaves the field untouched and says why. Never cuts text short.
TextFit writeText(std::span<std::uint8_t> field, std::string_view text);

}  // namespace kovra
