/*
 * Flags a record's unread values from zero addresses, an all-zero MAC, out-of-range ports and
 * empty texts.
 */
#include "finder/model/UnreadValues.h"

namespace finder::model {

UnreadValues unreadValues(const kovra::RecordFields& record) {
    constexpr common::Ipv4 kZero{};
    UnreadValues unread;
    unread.mask = record.subnetMask == kZero;
    unread.settings = unread.mask;
    unread.gateway = unread.settings && record.gateway == kZero;
    unread.dns1 = unread.settings && record.dns1 == kZero;
    unread.dns2 = unread.settings && record.dns2 == kZero;
    // A port of 0 or 70000 is flagged, while 1 and 65535 are not.
    unread.httpPort = !isPortNumber(record.httpPort);
    unread.rtspPort = !isPortNumber(record.rtspPort);
    unread.mac = record.mac == common::Mac{};
    unread.firmware = kovra::fieldText(record.firmwareVersion).empty();
    unread.model = kovra::fieldText(record.model).empty();
    return unread;
}

}  // namespace finder::model
