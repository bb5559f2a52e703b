#pragma once
// The five texts of a list row, as valid UTF-8 whatever the record holds.
//
// - Device name and location: decoded as UTF-8; ill-formed bytes show as
//   U+FFFD, so a broken name is visible and never crashes the list.
// - F/W Version: valid UTF-8 is kept; otherwise every byte is taken as
//   ISO 8859-1 (the usual 8-bit text of such firmware strings), so 0x80 and
//   above still show one character each instead of a run of U+FFFD. Then
//   upper-cased (ASCII and the Latin-1 letters).
// - IP Address in dotted decimal, MAC Address as "00-1A-2B-3C-4D-5E".

#include <array>
#include <string>
#include <string_view>

#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::model {

inline constexpr int kColumnCount = 5;
inline constexpr std::array<std::string_view, kColumnCount> kColumnHeaders{
    "Device Name", "Device Location", "IP Address", "MAC Address", "F/W Version"};

using RowTexts = std::array<std::string, kColumnCount>;

RowTexts rowTexts(const kovra::RecordFields& record);

std::string deviceNameText(const kovra::RecordFields& record);
std::string deviceLocationText(const kovra::RecordFields& record);
std::string ipText(const kovra::RecordFields& record);
std::string macText(const kovra::RecordFields& record);
std::string firmwareText(const kovra::RecordFields& record);

/// 8-bit text for display: kept when valid UTF-8, else one Latin-1 character per byte.
std::string eightBitText(std::string_view bytes);

}  // namespace finder::model
