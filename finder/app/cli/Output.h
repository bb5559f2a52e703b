#pragma once
// The device list as text for scripts and terminals, in the list's order.

#include <optional>
#include <string>
#include <vector>

#include "finder/app/cli/CommandLine.h"
#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::app::cli {

/// "model", "ip", "name", "mac" or "arrival"; nullopt for anything else.
std::optional<PrintOrder> printOrderNamed(const std::string& name);
/// Records in the list's order put in another: ip, name (ASCII case aside)
/// and mac sort here; model and arrival come as the search gave them.
void sortForOutput(std::vector<kovra::RecordFields>& records, PrintOrder order);

/// Text from a device made safe for a terminal or a CSV cell: control, bidi
/// and format characters become \xNN, so nothing a device sends can move the
/// cursor, turn the line around or start a new row.
std::string escapeControls(const std::string& utf8);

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
