#pragma once
// Which of a record's values the search could not read. A library that cannot
// read a device's network settings (most cameras show them only after a login)
// still lists the device, with zeros where the settings would be. Those zeros
// are not the device's values: nothing may show them as values, check them as
// if typed, or send them back as changes.
//
// - A subnet mask of 0.0.0.0 is never a device's own: it marks a record whose
//   network settings were not read. Its gateway and DNS servers, when 0.0.0.0,
//   are unknown too (with the settings read, 0.0.0.0 there means "none").
// - A port outside 1 to 65535 is no port: unknown.
// - A MAC of all zeros is a device without a MAC of its own (or one the
//   library would not vouch for, such as one several devices share).
// - An empty firmware version or model was not read.

#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::model {

struct UnreadValues {
    /// The network settings as a whole could not be read.
    bool settings = false;
    bool mask = false;
    bool gateway = false;
    bool dns1 = false;
    bool dns2 = false;
    bool httpPort = false;
    bool rtspPort = false;
    bool mac = false;
    bool firmware = false;
    bool model = false;

    bool any() const {
        return settings || mask || gateway || dns1 || dns2 || httpPort || rtspPort || mac ||
               firmware || model;
    }
};

UnreadValues unreadValues(const kovra::RecordFields& record);

/// A port number a device can listen on.
inline bool isPortNumber(long long value) {
    return value >= 1 && value <= 65535;
}

}  // namespace finder::model
