#include "scanner/app/DeviceUrl.h"

#include "common/Octets.h"
#include "scanner/app/ModifyLogic.h"

namespace scanner::app {

std::string deviceUrl(const net::DeviceEntry& entry) {
    std::string url = "http://" + common::formatDotted(entry.ip);
    const int port = entry.httpPort;
    // 80 is the browser's default; a port outside 1..65535 cannot be meant.
    if (port != 80 && port > 0 && port <= kMaxHttpPort) url += ':' + std::to_string(port);
    return url;
}

}  // namespace scanner::app
