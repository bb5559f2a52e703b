/*
 * Builds each column's text from one record. Name and location pass through repairUtf8, and the
 * firmware version through eightBitText and then upper-casing. The IP goes through formatDotted
 * and the MAC through hex formatting. rowTexts calls the five in header order.
 */
#include "finder/model/ColumnTexts.h"

#include <cstdio>

#include "common/text/Utf8.h"

namespace finder::model {

namespace {

// Both ranges map to capitals by subtracting 0x20: 'a' (0x61) becomes 'A' (0x41), and U+00E9
// becomes U+00C9. Every other code point is returned as it is.
char32_t upper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    // Latin-1 small letters à..þ except the division sign; ÿ's capital lies outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

}  // namespace

std::string eightBitText(std::string_view bytes) {
    return common::text::isValidUtf8(bytes) ? std::string(bytes)
                                            : common::text::latin1ToUtf8(bytes);
}

std::string deviceNameText(const kovra::RecordFields& record) {
    return common::text::repairUtf8(kovra::fieldText(record.deviceName));
}

std::string deviceLocationText(const kovra::RecordFields& record) {
    return common::text::repairUtf8(kovra::fieldText(record.deviceLocation));
}

std::string ipText(const kovra::RecordFields& record) {
    return common::formatDotted(record.ip);
}

std::string macText(const kovra::RecordFields& record) {
    // Six two-digit pairs and five dashes make 17 characters plus the terminator. %.2X pads each
    // byte to two digits, so 0x0A prints as "0A".
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", record.mac[0],
                  record.mac[1], record.mac[2], record.mac[3], record.mac[4], record.mac[5]);
    return buffer;
}

std::string firmwareText(const kovra::RecordFields& record) {
    // Decoding to code points before upper-casing lets a Latin-1 byte 0xE9 become U+00E9 and then
    // U+00C9, which is two bytes in the UTF-8 result.
    std::u32string text =
        common::text::decodeUtf8(eightBitText(kovra::fieldText(record.firmwareVersion)));
    for (char32_t& c : text) c = upper(c);
    return common::text::encodeUtf8(text);
}

RowTexts rowTexts(const kovra::RecordFields& record) {
    return {deviceNameText(record), deviceLocationText(record), ipText(record), macText(record),
            firmwareText(record)};
}

}  // namespace finder::model
