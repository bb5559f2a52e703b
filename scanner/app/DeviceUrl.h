#pragma once
// The web page of a device, as handed to the browser on a double-click.

#include <string>

#include "scanner/net/DeviceTable.h"

namespace scanner::app {

/// "http://a.b.c.d", with ":port" unless the port is 80 or no usable port
/// (0 or less, 65536 or more).
std::string deviceUrl(const net::DeviceEntry& entry);

}  // namespace scanner::app
