#include "scanner/app/DeviceUrl.h"

namespace scanner::app {

std::string deviceUrl(const net::DeviceEntry& entry) {
    std::string url = "http://";
    for (std::size_t i = 0; i < entry.ip.size(); ++i) {
        if (i > 0) url += '.';
        url += std::to_string(entry.ip[i]);
    }
    const int port = entry.httpPort;
    // 80 is the browser's default; a port outside 1..65535 cannot be meant.
    if (port != 80 && port > 0 && port < 65536) url += ':' + std::to_string(port);
    return url;
}

}  // namespace scanner::app
