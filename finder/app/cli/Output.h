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
std::string formatCsv(const std::vector<kovra::RecordFields>& records);
/// The list's five columns, aligned, for a terminal.
std::string formatTable(const std::vector<kovra::RecordFields>& records);

/// Text from a device made safe for a terminal or a CSV cell: control
/// characters become \xNN, so nothing a device sends can move the cursor or
/// start a new row.
std::string escapeControls(const std::string& utf8);

}  // namespace finder::app::cli
