// brevik set: find the device, show and confirm the change, send it, verify.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <ostream>
#include <thread>

#include "common/text/Utf8.h"
#include "scanner/app/AddressConflicts.h"
#include "scanner/app/ModifyLogic.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/cli/Commands.h"
#include "scanner/app/cli/Session.h"

namespace scanner::app::cli {

using common::Ipv4;
using common::text::latin1ToUtf8;

namespace {

/// Waits until the device with mac is in the table, at most seconds.
std::optional<net::DeviceEntry> waitForDevice(net::DeviceTable& table, const common::Mac& mac,
                                              double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    for (;;) {
        if (auto entry = table.findByMac(mac)) return entry;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

/// Another device that answers with ip. Every device of the scan must have
/// had its chance to answer, so this listens until the scan wait is over
/// after the probe, and returns as soon as such a device is heard.
std::optional<net::DeviceEntry> waitForOwner(Session& session, const Ipv4& ip,
                                             const common::Mac& mac, double seconds) {
    const auto deadline = session.probeTime() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(seconds));
    for (;;) {
        if (auto owner = otherDeviceWithAddress(session.table().entries(), ip, mac)) return owner;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

/// Whether the device now reports what was asked for.
bool reportsValues(const net::DeviceEntry& e, const ModifyValues& wanted, protocol::Family family) {
    // A device on DHCP takes its address group from the server, not from us.
    if (!wanted.dhcp && (e.ip != wanted.ip || e.mask != wanted.mask || e.gateway != wanted.gateway))
        return false;
    if (!sameName(wanted.name, e) || e.httpPort != wanted.httpPort) return false;
    if (family == protocol::Family::First && e.dnsPresent &&
        (e.dns1 != wanted.dns1 || e.dns2 != wanted.dns2))
        return false;
    if (e.ipModePresent && e.dhcpOn != wanted.dhcp) return false;
    return true;
}

void printChange(std::ostream& out, const char* what, const std::string& before,
                 const std::string& after) {
    if (before != after) out << "  " << what << ": " << before << " -> " << after << '\n';
}

}  // namespace

int runSet(const SetArguments& args, CliEnvironment& env) {
    const auto mac = common::parseMac(args.mac);
    const Ipv4 broadcast = *common::parseDotted(args.broadcast);

    if (const int code = checkInterfaces(args.interfaces, env)) return code;
    Session session(env, broadcast, args.interfaces);
    if (!session.listen()) return kRefused;
    if (session.probe() == 0) {
        env.err << "The probes could not be sent; nothing changed.\n";
        return kRefused;
    }
    const auto found = waitForDevice(session.table(), *mac, args.scanWait);
    if (!found) {
        env.err << "No device with MAC " << common::formatMacColon(*mac) << " answered within "
                << args.scanWait << " s.\n";
        return kRefused;
    }
    net::DeviceEntry entry = *found;
    if (entry.family == protocol::Family::Second && (args.dns1 || args.dns2)) {
        env.err
            << "--dns1/--dns2: this device (second family, port 4000) does not take DNS servers.\n";
        return kRefused;
    }

    ModifyValues values = valuesOf(entry);
    if (args.ip) values.ip = *common::parseDotted(*args.ip);
    if (args.mask) values.mask = *common::parseDotted(*args.mask);
    if (args.gateway) values.gateway = *common::parseDotted(*args.gateway);
    if (args.dns1) values.dns1 = *common::parseDotted(*args.dns1);
    if (args.dns2) values.dns2 = *common::parseDotted(*args.dns2);
    if (args.name) values.name = *args.name;
    if (args.httpPort) values.httpPort = *args.httpPort;
    if (args.dhcp) values.dhcp = true;
    if (args.staticMode) values.dhcp = false;

    if (hasUnusableLastOctet(values.ip)) {
        env.err << "--ip: " << common::formatDotted(values.ip)
                << " ends in 0 or 255 (a network or broadcast address); nothing sent.\n";
        return kRefused;
    }
    if (needsGatewayQuestion(values) && !args.yes) {
        env.out << uiTexts().gatewayQuestion << '\n'
                << "(gateway " << common::formatDotted(values.gateway) << " is outside "
                << common::formatDotted(values.ip) << "/" << common::formatDotted(values.mask)
                << "; pass --yes to send anyway)\n";
        return kRefused;
    }
    if (values.ip != entry.ip) {
        if (const auto owner = waitForOwner(session, values.ip, entry.mac, args.scanWait);
            owner && !args.yes) {
            env.out << "--ip: " << common::formatDotted(values.ip) << " is the address of "
                    << common::formatMacColon(owner->mac) << " (\""
                    << latin1ToUtf8(owner->nameText()) << "\", family "
                    << protocol::familyNumber(owner->family)
                    << ") in this scan; two devices with one address are both hard to reach.\n"
                    << "(pass --yes to send anyway)\n";
            return kRefused;
        }
    }
    if (!settingsChanged(values, entry)) {
        env.out << "No change: " << common::formatMacColon(entry.mac)
                << " already has these settings.\n";
        return kDone;
    }

    env.out << "Changing " << common::formatMacColon(entry.mac) << " (family "
            << protocol::familyNumber(entry.family);
    if (!entry.interfaceName.empty()) env.out << ", on " << entry.interfaceName;
    env.out << "):\n";
    const ModifyValues before = valuesOf(entry);
    printChange(env.out, "ip", common::formatDotted(before.ip), common::formatDotted(values.ip));
    printChange(env.out, "mask", common::formatDotted(before.mask),
                common::formatDotted(values.mask));
    printChange(env.out, "gateway", common::formatDotted(before.gateway),
                common::formatDotted(values.gateway));
    printChange(env.out, "name", latin1ToUtf8(before.name), latin1ToUtf8(values.name));
    printChange(env.out, "http_port", std::to_string(before.httpPort),
                std::to_string(values.httpPort));
    printChange(env.out, "dns1", common::formatDotted(before.dns1),
                common::formatDotted(values.dns1));
    printChange(env.out, "dns2", common::formatDotted(before.dns2),
                common::formatDotted(values.dns2));
    printChange(env.out, "ip_mode", before.dhcp ? "dhcp" : "static",
                values.dhcp ? "dhcp" : "static");
    env.out << std::flush;

    protocol::Family family = protocol::Family::First;
    session.channel().edit([&](protocol::ScanCommand& command) {
        command.clear();
        family = buildModify(values, entry, command);
    });
    // The command goes out where the device answered.
    if (!session.channel().sendCurrent(family, entry.interfaceIndex)) {
        env.err << "The command could not be sent.\n";
        return kRefused;
    }
    if (args.wait <= 0) {
        env.out << "Sent; not waiting for the device.\n";
        return kDone;
    }

    env.out << "Sent. Waiting up to " << args.wait << " s for the device to come back...\n"
            << std::flush;
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(args.wait));
    int round = 0;
    while (Clock::now() < deadline) {
        // One probe a second; a dot each round shows the wait is alive.
        if (round++ > 0) env.err << '.' << std::flush;
        session.table().clear();
        session.probe();
        const Clock::time_point roundEnd =
            std::min(deadline, Clock::time_point(Clock::now() + std::chrono::seconds(1)));
        while (Clock::now() < roundEnd) {
            const auto now = session.table().findByMac(entry.mac);
            if (now && reportsValues(*now, values, entry.family)) {
                if (round > 1) env.err << '\n';
                env.out << "Verified: the device answers with the new settings.\n";
                return kDone;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    env.err << "\nNot verified: the device did not answer with the new settings within "
            << args.wait << " s.\n";
    return kRefused;
}

}  // namespace scanner::app::cli
