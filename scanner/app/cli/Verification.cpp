/*
 * Works out what `set` can verify after a command. sentChanges is called with the entry as it was
 * before the command and records which groups the command changes. Later, differences compares a
 * fresh entry with the asked values and returns one readable line per mismatch. unverifiable lists
 * the changed groups the fresh entry does not report at all. Together the two lists separate what
 * was checked and found wrong from what could not be checked.
 */
#include "scanner/app/cli/Verification.h"

#include "scanner/app/TextOutput.h"

namespace scanner::app::cli {

SentChanges sentChanges(const ModifyValues& values, const net::DeviceEntry& before,
                        const ForcedGroups& forced) {
    SentChanges sent;
    // The address group counts as sent if any one of ip, mask or gateway differs.
    sent.address =
        values.ip != before.ip || values.mask != before.mask || values.gateway != before.gateway;
    sent.name = !sameName(values.name, before);
    // A forced group counts as sent even when its value is unchanged.
    sent.port = values.httpPort != before.httpPort || forced.port;
    // DNS is only counted for Family::First devices; for other families it is never flagged, even
    // when forced.
    sent.dns = before.family == protocol::Family::First &&
               (values.dns1 != before.dns1 || values.dns2 != before.dns2 || forced.dns);
    sent.ipMode = values.dhcp != before.dhcpOn || forced.ipMode;
    return sent;
}

namespace {

// A line is appended only on a mismatch, for example "http_port: asked 8080, the device reports
// 80".
void compare(std::vector<std::string>& out, const char* field, const std::string& asked,
             const std::string& seen) {
    if (asked != seen)
        out.push_back(std::string(field) + ": asked " + asked + ", the device reports " + seen);
}

std::string mode(bool dhcp) {
    return dhcp ? "dhcp" : "static";
}

}  // namespace

std::vector<std::string> differences(const net::DeviceEntry& seen, const ModifyValues& wanted) {
    std::vector<std::string> out;
    // A device on DHCP takes its address group from the server, not from us.
    if (!wanted.dhcp) {
        compare(out, "ip", common::formatDotted(wanted.ip), common::formatDotted(seen.ip));
        compare(out, "mask", common::formatDotted(wanted.mask), common::formatDotted(seen.mask));
        compare(out, "gateway", common::formatDotted(wanted.gateway),
                common::formatDotted(seen.gateway));
    }
    // The reported name is cut to kMaxNameLength before display. Both names pass through
    // displayName, so control bytes appear escaped inside the quotes.
    if (!sameName(wanted.name, seen))
        out.push_back("name: asked \"" + displayName(wanted.name) + "\", the device reports \"" +
                      displayName(seen.nameText().substr(0, kMaxNameLength)) + "\"");
    // Fields the device does not report are skipped here; unverifiable names them instead.
    if (seen.portPresent)
        compare(out, "http_port", std::to_string(wanted.httpPort), std::to_string(seen.httpPort));
    if (seen.family == protocol::Family::First && seen.dnsPresent) {
        compare(out, "dns1", common::formatDotted(wanted.dns1), common::formatDotted(seen.dns1));
        compare(out, "dns2", common::formatDotted(wanted.dns2), common::formatDotted(seen.dns2));
    }
    if (seen.ipModePresent) compare(out, "ip_mode", mode(wanted.dhcp), mode(seen.dhcpOn));
    return out;
}

std::vector<std::string> unverifiable(const net::DeviceEntry& seen, const SentChanges& sent) {
    std::vector<std::string> out;
    // Only groups that were both sent and not reported are listed. Address and name never appear
    // in this list.
    if (sent.port && !seen.portPresent) out.push_back("its HTTP port");
    if (sent.dns && !seen.dnsPresent) out.push_back("its DNS servers");
    if (sent.ipMode && !seen.ipModePresent) out.push_back("its IP mode");
    return out;
}

}  // namespace scanner::app::cli
