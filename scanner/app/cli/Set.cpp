// brevik set: find the device, show the change, send it, and verify only
// what the device reports.

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>

#include "scanner/app/AddressConflicts.h"
#include "scanner/app/ModifyLogic.h"
#include "scanner/app/TextOutput.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/cli/Commands.h"
#include "scanner/app/cli/Session.h"
#include "scanner/app/cli/Verification.h"

namespace scanner::app::cli {

using common::Ipv4;

namespace {

/// How often a wait looks at the table again.
constexpr std::chrono::milliseconds kPoll{20};

std::string familyWords(protocol::Family family) {
    return family == protocol::Family::Second ? "second family, port 4000"
                                              : "first family, port 4022";
}

std::string describe(const net::DeviceEntry& e) {
    std::string text = common::formatDotted(e.ip) + " \"" + displayName(e.nameText()) + "\" (" +
                       familyWords(e.family);
    if (!e.interfaceName.empty()) text += ", on " + e.interfaceName;
    return text + ")";
}

/// Says that more than one device answers with mac, naming each, and which
/// options tell them apart.
void refuseAmbiguous(std::ostream& err, const common::Mac& mac,
                     const std::vector<net::DeviceEntry>& devices) {
    std::vector<std::string> described, familyOptions, interfaceOptions;
    for (const auto& device : devices) {
        described.push_back(describe(device));
        const std::string family =
            "--family " + std::to_string(protocol::familyNumber(device.family));
        if (std::find(familyOptions.begin(), familyOptions.end(), family) == familyOptions.end())
            familyOptions.push_back(family);
        const std::string interface = "--interface " + device.interfaceName;
        if (!device.interfaceName.empty() &&
            std::find(interfaceOptions.begin(), interfaceOptions.end(), interface) ==
                interfaceOptions.end())
            interfaceOptions.push_back(interface);
    }
    std::string give;
    if (familyOptions.size() > 1) give = joinWords(familyOptions, "or");
    if (interfaceOptions.size() > 1)
        give += (give.empty() ? "" : ", ") + joinWords(interfaceOptions, "or") +
                (give.empty() ? "" : ", or both,");
    err << (devices.size() == 2 ? std::string("Two") : std::to_string(devices.size()))
        << " devices answer with MAC " << common::formatMacColon(mac) << ": "
        << joinWords(described) << ". Give " << give
        << " to say which one to change; nothing sent.\n";
}

/// The device to change: the only one that answers with this MAC address (of
/// the asked family, when one was asked). Prints why when there is none, or
/// when more than one does: devices that share a MAC on the two ports or on
/// two links.
std::optional<net::DeviceEntry> findDevice(Session& session, const SetArguments& args,
                                           const common::Mac& mac, std::ostream& err,
                                           WaitClock& clock) {
    const auto deadline = clock.after(args.scanWait);
    // Another device with this MAC may answer on another link, from another
    // switch: with several links, every device gets the whole scan wait to
    // answer before one is taken as the only one (--interface narrows the
    // scan to one link and makes this quick).
    const double settleSeconds = session.probedInterfaceCount() > 1 ? args.scanWait : 0.3;
    std::optional<WaitClock::Clock::time_point> settleUntil;
    for (;;) {
        std::vector<net::DeviceEntry> devices;
        for (const auto family : {protocol::Family::First, protocol::Family::Second}) {
            if (args.family && *args.family != family) continue;
            for (auto& device : session.families().findAll(mac, family))
                devices.push_back(std::move(device));
        }
        if (devices.size() > 1) {
            refuseAmbiguous(err, mac, devices);
            return std::nullopt;
        }
        if (devices.size() == 1) {
            // Give a device that shares the MAC on the other port or on
            // another link its time to answer too, so that the wrong one is
            // never changed unasked.
            if (!settleUntil) settleUntil = std::min(deadline, clock.after(settleSeconds));
            if (clock.now() >= *settleUntil) return devices.front();
        }
        if (clock.now() >= deadline) {
            err << "No "
                << (args.family ? (*args.family == protocol::Family::First ? "first-family "
                                                                           : "second-family ")
                                : "")
                << "device with MAC " << common::formatMacColon(mac) << " answered within "
                << args.scanWait << " s.\n";
            return std::nullopt;
        }
        clock.sleepFor(kPoll);
    }
}

/// Another device that answers with ip. Every device of the scan must have
/// had its chance to answer, so this listens until the scan wait is over
/// after the probe, and returns as soon as such a device is heard.
std::optional<net::DeviceEntry> waitForOwner(Session& session, const Ipv4& ip,
                                             const common::Mac& mac, double seconds,
                                             WaitClock& clock) {
    const auto deadline =
        session.probeTime() + std::chrono::duration_cast<WaitClock::Clock::duration>(
                                  std::chrono::duration<double>(seconds));
    for (;;) {
        if (auto owner = otherDeviceWithAddress(session.table().entries(), ip, mac)) return owner;
        if (clock.now() >= deadline) return std::nullopt;
        clock.sleepFor(kPoll);
    }
}

/// Why the asked settings cannot be sent as they are; empty when they can.
std::string refusal(const SetArguments& args, const net::DeviceEntry& entry,
                    const ModifyValues& values) {
    if (entry.family == protocol::Family::Second && (args.dns1 || args.dns2))
        return "--dns1/--dns2: this device (second family, port 4000) does not take DNS "
               "servers.";
    if (entry.family == protocol::Family::First && !entry.dnsPresent &&
        (args.dns1.has_value() != args.dns2.has_value()))
        return std::string(
                   "this device does not report its DNS servers, and a command always "
                   "sets both: give ") +
               (args.dns1 ? "--dns2" : "--dns1") +
               " as well, or the device's other DNS server would be overwritten with 0.0.0.0.";
    if (entry.family == protocol::Family::Second && !entry.ipModePresent && !args.dhcp &&
        !args.staticMode)
        return "this device does not report its IP mode, and every command to it sets one: "
               "give "
               "--static or --dhcp as well.";
    if (hasUnusableLastOctet(values.ip))
        return "--ip: " + common::formatDotted(values.ip) + " ends in ." +
               std::to_string(values.ip[3]) +
               ", and brevik never sends an address ending in .0 or .255 (on a /24 network "
               "they are the network and broadcast addresses).";
    if (const auto problem = cutOffProblem(values, entry))
        return std::string(problem->field == CutOff::Field::Mask ? "--mask: " : "--ip: ") +
               problem->reason + ", so the device would no longer be reachable.";
    return {};
}

/// The value before, as the summary shows it: "unknown" when the device does
/// not report it.
std::string before(bool known, const std::string& value) {
    return known ? value : "unknown";
}

/// One line of the summary when the value changes or its group is sent anyway.
void printChange(std::ostream& out, const char* what, const std::string& before,
                 const std::string& after, bool sent) {
    if (sent) out << "  " << what << ": " << before << " -> " << after << '\n';
}

void printSummary(std::ostream& out, const net::DeviceEntry& entry, const ModifyValues& values,
                  const SentChanges& sent) {
    out << "Changing " << common::formatMacColon(entry.mac) << " (" << familyWords(entry.family);
    if (!entry.interfaceName.empty()) out << ", on " << entry.interfaceName;
    out << "):\n";
    const ModifyValues was = valuesOf(entry);
    printChange(out, "ip", common::formatDotted(was.ip), common::formatDotted(values.ip),
                was.ip != values.ip);
    printChange(out, "mask", common::formatDotted(was.mask), common::formatDotted(values.mask),
                was.mask != values.mask);
    printChange(out, "gateway", common::formatDotted(was.gateway),
                common::formatDotted(values.gateway), was.gateway != values.gateway);
    printChange(out, "name", displayName(was.name), displayName(values.name), sent.name);
    printChange(out, "http_port", before(entry.portPresent, std::to_string(was.httpPort)),
                std::to_string(values.httpPort), sent.port);
    printChange(out, "dns1", before(entry.dnsPresent, common::formatDotted(was.dns1)),
                common::formatDotted(values.dns1),
                sent.dns && (was.dns1 != values.dns1 || !entry.dnsPresent));
    printChange(out, "dns2", before(entry.dnsPresent, common::formatDotted(was.dns2)),
                common::formatDotted(values.dns2),
                sent.dns && (was.dns2 != values.dns2 || !entry.dnsPresent));
    printChange(out, "ip_mode", before(entry.ipModePresent, was.dhcp ? "dhcp" : "static"),
                values.dhcp ? "dhcp" : "static", sent.ipMode);
    out << std::flush;
}

/// The changed device as it answers now: of its family, on its interface
/// (another device may share the MAC on another link); or, when a segment
/// both links reach let it be heard on another interface first this time,
/// the one that answers with the address asked for.
std::optional<net::DeviceEntry> changedDevice(Session& session, const net::DeviceEntry& entry,
                                              const ModifyValues& values) {
    const auto devices = session.families().findAll(entry.mac, entry.family);
    for (const auto& device : devices)
        if (entry.interfaceIndex == 0 || device.interfaceIndex == entry.interfaceIndex)
            return device;
    for (const auto& device : devices)
        if (device.ip == values.ip) return device;
    return std::nullopt;
}

/// Probes once a second until the device answers with what was asked, or the
/// wait ends; returns the exit code.
int verify(Session& session, const net::DeviceEntry& entry, const ModifyValues& values,
           const SentChanges& sent, double wait, CliEnvironment& env) {
    env.out << "Sent. Waiting up to " << wait << " s for the device to come back...\n"
            << std::flush;
    WaitClock& clock = env.clock;
    const auto deadline = clock.after(wait);
    std::optional<net::DeviceEntry> lastSeen;
    int round = 0;
    while (clock.now() < deadline) {
        // One probe a second; a dot each round shows the wait is alive.
        if (round++ > 0) env.err << '.' << std::flush;
        session.forget();
        session.probe();
        const auto roundEnd = std::min(deadline, clock.after(1.0));
        while (clock.now() < roundEnd) {
            const auto now = changedDevice(session, entry, values);
            if (now) lastSeen = now;
            if (now && differences(*now, values).empty()) {
                if (round > 1) env.err << '\n';
                const auto unchecked = unverifiable(*now, sent);
                if (unchecked.empty()) {
                    env.out << "Verified: the device answers with the new settings.\n";
                    return kDone;
                }
                env.out << "Sent; the device answers, but it does not report "
                        << joinWords(unchecked) << ", so "
                        << (unchecked.size() == 1 ? "that change" : "those changes")
                        << " could not be verified.\n";
                return kUnverified;
            }
            clock.sleepFor(kPoll);
        }
    }
    if (!lastSeen) {
        env.err << "\nNot verified: the device did not answer within " << wait << " s.\n";
        return kRefused;
    }
    env.err << "\nNot verified: after " << wait << " s the device still answers with other "
            << "values:\n";
    for (const auto& difference : differences(*lastSeen, values))
        env.err << "  " << difference << '\n';
    return kRefused;
}

}  // namespace

int runSet(const SetArguments& args, CliEnvironment& env) {
    const auto mac = common::parseMac(args.mac);
    const Ipv4 broadcast = *common::parseDotted(args.broadcast);

    if (const int code = checkInterfaces(args.interfaces, env)) return code;
    Session session(env, broadcast, args.interfaces, true);
    if (!session.listen()) return kRefused;
    if (session.probe() == 0) {
        env.err << "The probes could not be sent; nothing changed.\n";
        return kRefused;
    }
    const auto found = findDevice(session, args, *mac, env.err, env.clock);
    if (!found) return kRefused;
    net::DeviceEntry entry = *found;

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

    if (const std::string why = refusal(args, entry, values); !why.empty()) {
        env.err << why << " Nothing sent.\n";
        return kRefused;
    }
    if (needsGatewayQuestion(values) && !args.yes) {
        env.out << uiTexts().gatewayQuestion << '\n'
                << "(gateway " << common::formatDotted(values.gateway) << " is outside "
                << common::formatDotted(values.ip) << "/" << common::formatDotted(values.mask)
                << "; pass --yes to send anyway)\n";
        return kRefused;
    }
    if (values.ip != entry.ip && !args.yes) {
        // The PC itself: the device and the PC would answer for one address.
        const auto pcAddresses = env.sockets.localAddresses();
        if (const auto* own = common::net::findLocalAddress(pcAddresses, values.ip)) {
            env.out << "--ip: " << common::formatDotted(values.ip)
                    << " is this PC's own address (on " << own->interfaceName
                    << "); the device and the PC would both be hard to reach.\n"
                    << "(pass --yes to send anyway)\n";
            return kRefused;
        }
    }
    if (values.ip != entry.ip) {
        if (const auto owner =
                waitForOwner(session, values.ip, entry.mac, args.scanWait, env.clock);
            owner && !args.yes) {
            env.out << "--ip: " << common::formatDotted(values.ip) << " is the address of "
                    << common::formatMacColon(owner->mac) << " (\""
                    << displayName(owner->nameText()) << "\", family "
                    << protocol::familyNumber(owner->family)
                    << ") in this scan; two devices with one address are both hard to reach.\n"
                    << "(pass --yes to send anyway)\n";
            return kRefused;
        }
    }

    // What the user asks for explicitly is sent even when the device does not
    // report that field: comparing with a value it never told would drop it.
    ForcedGroups forced;
    forced.port = args.httpPort && !entry.portPresent;
    forced.dns =
        entry.family == protocol::Family::First && (args.dns1 || args.dns2) && !entry.dnsPresent;
    forced.ipMode = (args.dhcp || args.staticMode) && !entry.ipModePresent;
    if (!settingsChanged(values, entry, forced)) {
        env.out << "No change: " << common::formatMacColon(entry.mac)
                << " already has these settings.\n";
        return kDone;
    }
    const SentChanges sent = sentChanges(values, entry, forced);
    printSummary(env.out, entry, values, sent);

    protocol::Family family = protocol::Family::First;
    net::DeviceEntry built = entry;
    session.channel().edit([&](protocol::ScanCommand& command) {
        command.clear();
        family = buildModify(values, built, command, forced);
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
    return verify(session, entry, values, sent, args.wait, env);
}

}  // namespace scanner::app::cli
