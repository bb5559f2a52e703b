#pragma once
// The address a device's web page is opened at.

#include <string>

#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::app {

/// "http://IP:PORT" with the record's address in dotted decimal and its HTTP port.
inline std::string webPageUrl(const kovra::RecordFields& record) {
    return "http://" + common::formatDotted(record.ip) + ":" + std::to_string(record.httpPort);
}

}  // namespace finder::app
