#pragma once
// The device list as text for scripts and terminals, in the list's order.

#include <string>
#include <vector>

#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::app::cli {

/// One JSON array; keys in the order name, location, ip, mac, mask, gateway,
/// dns, http_port, rtsp_port, firmware, model.
std::string formatJson(const std::vector<kovra::RecordFields>& records);
/// The same columns with a header row, rows ended by CRLF; dns as "DNS1 DNS2".
/// Device texts are escaped as in the table (control, bidi and format
/// characters as \xNN) and cells that would start a formula get a leading '.
std::string formatCsv(const std::vector<kovra::RecordFields>& records);
/// The list's five columns, aligned by displayed width, for a terminal;
/// device texts escaped.
std::string formatTable(const std::vector<kovra::RecordFields>& records);

}  // namespace finder::app::cli
