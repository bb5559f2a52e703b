#pragma once
// The device list as CSV: one writer for `brevik scan --csv` and the dialog's
// "Save list as CSV…", so that both give the same columns.

#include <string>
#include <vector>

#include "scanner/net/DeviceTable.h"

namespace scanner::app {

/// A header row, then one row per entry in table order, lines ending in CRLF.
/// Columns: family, mac, ip, mask, gateway, name, http_port, dns (both
/// servers, space-separated), ip_mode, interface (where the device answered),
/// conflict (the MACs of other devices with the same IP, space-separated).
/// Names are escaped as on the terminal, and a text cell that would start a
/// formula gets a leading '.
std::string formatDeviceCsv(const std::vector<net::DeviceEntry>& entries);

/// "static", "dhcp", or empty when the device did not tell.
std::string ipModeText(const net::DeviceEntry& entry);

}  // namespace scanner::app
