#pragma once
// What `brevik set` may claim after a command went out: it compares only what
// the device reports of itself, and names what it could not check.

#include <string>
#include <vector>

#include "scanner/app/ModifyLogic.h"
#include "scanner/net/DeviceTable.h"

namespace scanner::app::cli {

/// The groups a command changes, as far as a later answer could show them.
struct SentChanges {
    bool address = false;  ///< IP address, mask or gateway
    bool name = false;
    bool port = false;
    bool dns = false;
    bool ipMode = false;
};

SentChanges sentChanges(const ModifyValues& values, const net::DeviceEntry& before,
                        const ForcedGroups& forced);

/// Each reported field that differs from what was asked, as
/// "http_port: asked 8080, the device reports 80". Fields the device does not
/// report are not compared; after a switch to DHCP neither is the address
/// group, which the server assigns.
std::vector<std::string> differences(const net::DeviceEntry& seen, const ModifyValues& wanted);

/// What was changed but the device does not report, as "its DNS servers".
std::vector<std::string> unverifiable(const net::DeviceEntry& seen, const SentChanges& sent);

}  // namespace scanner::app::cli
