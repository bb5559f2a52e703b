#include "scanner/app/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "scanner/app/ModifyLogic.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/cli/TextOutput.h"
#include "scanner/app/cli/Verification.h"
#include "scanner/net/BroadcastSender.h"
#include "scanner/net/ReceiveEngine.h"

namespace scanner::app::cli {

using Clock = std::chrono::steady_clock;
using common::Ipv4;

namespace {

std::string ipMode(const net::DeviceEntry& e) {
    if (!e.ipModePresent) return {};
    return e.dhcpOn ? "dhcp" : "static";
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

/// Output of the diagnostics during a command-line run: all to standard error,
/// so that standard output carries only the device table.
class StderrDiagnostics final : public net::Diagnostics {
public:
    explicit StderrDiagnostics(std::ostream& err) : m_err(err) {}
    void print(const std::string& text) override { m_err << text << std::flush; }
    void messageBox(const std::string& text) override {
        m_err << withPortInUseAdvice(text) << '\n' << std::flush;
    }

private:
    std::ostream& m_err;
};

/// The device table merges the two ports by MAC address, so a first-family
/// and a second-family device that share one MAC show as one entry whose
/// family follows the latest reply. This keeps each family apart, so that a
/// command only ever goes to the device that was found.
class FamilyWatch {
public:
    explicit FamilyWatch(bool keepEntries) : m_keepEntries(keepEntries) {}

    /// Receive thread: one accepted reply.
    void observe(const protocol::DeviceReply& reply) {
        const int family = reply.family == protocol::Family::Second ? 2 : 1;
        {
            std::lock_guard lock(m_mutex);
            m_families[reply.mac] |= family;
        }
        if (m_keepEntries) m_tables[static_cast<std::size_t>(family - 1)].apply(reply);
    }
    /// MAC addresses heard on both ports, in MAC order.
    std::vector<common::Mac> heardOnBoth() const {
        std::lock_guard lock(m_mutex);
        std::vector<common::Mac> out;
        for (const auto& [mac, families] : m_families)
            if (families == 3) out.push_back(mac);
        return out;
    }
    /// The device of one family with this MAC address (only with keepEntries).
    std::optional<net::DeviceEntry> find(const common::Mac& mac, int family) const {
        return m_tables[static_cast<std::size_t>(family - 1)].findByMac(mac);
    }
    void clear() {
        {
            std::lock_guard lock(m_mutex);
            m_families.clear();
        }
        for (auto& table : m_tables) table.clear();
    }

private:
    const bool m_keepEntries;
    mutable std::mutex m_mutex;
    std::map<common::Mac, int> m_families;  // bit 1: first family, bit 2: second
    std::array<net::DeviceTable, 2> m_tables;
};

/// The engine for one command-line run: listening sockets, the table, and
/// the probes.
class Session {
public:
    Session(CliEnvironment& env, Ipv4 broadcast, bool keepFamilyEntries = false)
        : m_diagnostics(env.err),
          m_sender(env.sockets, m_diagnostics, broadcast),
          m_channel(m_sender),
          m_engine(env.sockets, m_diagnostics, m_channel, m_table),
          m_families(keepFamilyEntries) {
        m_table.setRowsListener(
            [this] { m_lastChange.store(Clock::now().time_since_epoch().count()); });
        m_table.setReplyObserver(
            [this](const protocol::DeviceReply& reply) { m_families.observe(reply); });
    }
    ~Session() { m_engine.stop(); }

    /// Binds the two ports and starts receiving; false after a set-up failure
    /// (the reason is already on standard error).
    bool listen() {
        m_channel.markStart();
        if (m_engine.setUp()) return false;
        return m_engine.startLoop();
    }
    void probe() {
        m_probeTime = Clock::now();
        m_channel.sendProbes();
    }
    net::DeviceTable& table() { return m_table; }
    FamilyWatch& families() { return m_families; }
    net::CommandChannel& channel() { return m_channel; }
    /// Forgets every device heard, before a new probe.
    void forget() {
        m_table.clear();
        m_families.clear();
    }
    /// Milliseconds from the last probe to the last change of the table.
    double lastEntryMs() const {
        const auto last = Clock::time_point(Clock::duration(m_lastChange.load()));
        if (last < m_probeTime) return 0;
        return std::chrono::duration<double, std::milli>(last - m_probeTime).count();
    }

private:
    StderrDiagnostics m_diagnostics;
    net::BroadcastSender m_sender;
    net::CommandChannel m_channel;
    net::DeviceTable m_table;
    net::ReceiveEngine m_engine;
    FamilyWatch m_families;
    Clock::time_point m_probeTime{};
    std::atomic<Clock::rep> m_lastChange{0};
};

void sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Clock::time_point after(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

/// A CLI11 validator for dotted IPv4 addresses.
CLI::Validator dottedAddress() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (common::parseDotted(value)) return {};
            return "'" + value +
                   "' is not an IPv4 address (expected four numbers 0-255, like 192.168.1.20)";
        },
        "");
}

/// Ports are decimal, as addresses are: "010" is 10, never octal 8. The value
/// is rewritten without leading zeros before CLI11 converts it.
CLI::Validator decimalPort() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
                return "'" + value + "' is not a number (give a port from 0 to 65535)";
            const std::size_t first = std::min(value.find_first_not_of('0'), value.size() - 1);
            const std::string digits = value.substr(first);
            if (digits.size() > 5 || std::stoi(digits) > kMaxHttpPort)
                return "'" + value + "' is not in range: give a port from 0 to 65535";
            value = digits;
            return {};
        },
        "");
}

/// Seconds from 0 to 3600; NaN and infinities are refused like any value
/// outside the range (a NaN wait would end at once).
CLI::Validator seconds() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            const char* begin = value.c_str();
            char* end = nullptr;
            const double number = std::strtod(begin, &end);
            if (value.empty() || end != begin + value.size())
                return "'" + value + "' is not a number of seconds";
            if (!std::isfinite(number) || number < 0 || number > 3600)
                return "'" + value + "' is not in range: give 0 to 3600 seconds";
            return {};
        },
        "");
}

CLI::Validator family() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (value == "1" || value == "2") return {};
            return "'" + value + "' is not a family: give 1 (port 4022) or 2 (port 4000)";
        },
        "");
}

struct ScanArguments {
    double wait = 3.0;
    bool json = false;
    bool csv = false;
    bool stats = false;
    std::string broadcast = "255.255.255.255";
};

struct SetArguments {
    std::string mac;
    std::optional<std::string> ip, mask, gateway, dns1, dns2, name;
    std::optional<int> httpPort;
    std::optional<int> family;
    bool dhcp = false;
    bool staticMode = false;
    bool yes = false;
    double wait = 20.0;
    double scanWait = 3.0;
    std::string broadcast = "255.255.255.255";

    bool asksForAChange() const {
        return ip || mask || gateway || dns1 || dns2 || name || httpPort || dhcp || staticMode;
    }
};

std::string familyWords(int family) {
    return family == 2 ? "second family, port 4000" : "first family, port 4022";
}

std::string describe(const net::DeviceEntry& e) {
    return common::formatDotted(e.ip) + " \"" + displayName(e.nameText()) + "\" (" +
           familyWords(e.family) + ")";
}

int runScan(const ScanArguments& args, CliEnvironment& env) {
    Session session(env, *common::parseDotted(args.broadcast));
    if (!session.listen()) return kRefused;
    session.probe();
    sleepFor(args.wait);
    const auto entries = session.table().entries();
    if (args.json)
        env.out << formatJson(entries);
    else if (args.csv)
        env.out << formatCsv(entries);
    else
        env.out << formatTable(entries);
    env.out << std::flush;
    for (const auto& mac : session.families().heardOnBoth())
        env.err << "Note: " << common::formatMacColon(mac)
                << " answered on both ports (4022 and 4000): two devices share this MAC "
                   "address, and the list shows the one heard last. 'brevik set' needs "
                   "--family 1 or --family 2 for it.\n";
    if (entries.empty())
        env.err << "No device answered within " << args.wait
                << " s. Check that the firewall lets UDP ports 4022 and 4000 in, that the "
                   "network cable is plugged in, and, on a PC with several networks, give the "
                   "subnet's broadcast address with --broadcast (for example --broadcast "
                   "192.168.1.255).\n";
    if (args.stats)
        env.err << "devices: " << entries.size() << ", probe to last entry: " << std::fixed
                << std::setprecision(1) << session.lastEntryMs() << " ms\n";
    return kDone;
}

/// The device to change: the one of the asked family, or the only one that
/// answers with this MAC address. Prints why when there is none.
std::optional<net::DeviceEntry> findDevice(Session& session, const SetArguments& args,
                                           const common::Mac& mac, std::ostream& err) {
    const auto deadline = after(args.scanWait);
    std::optional<Clock::time_point> settleUntil;
    for (;;) {
        auto first = session.families().find(mac, 1);
        auto second = session.families().find(mac, 2);
        if (args.family) {
            auto& wanted = *args.family == 1 ? first : second;
            if (wanted) return wanted;
        } else if (first && second) {
            err << "Two devices answer with MAC " << common::formatMacColon(mac) << ": "
                << describe(*first) << " and " << describe(*second)
                << ". Give --family 1 or --family 2 to say which one to change; nothing "
                   "sent.\n";
            return std::nullopt;
        } else if (first || second) {
            // Give a device that shares the MAC on the other port a moment to
            // answer too, so that the wrong one is never changed unasked.
            if (!settleUntil) settleUntil = std::min(deadline, after(0.3));
            if (Clock::now() >= *settleUntil) return first ? first : second;
        }
        if (Clock::now() >= deadline) {
            err << "No "
                << (args.family ? (*args.family == 1 ? "first-family " : "second-family ") : "")
                << "device with MAC " << common::formatMacColon(mac) << " answered within "
                << args.scanWait << " s.\n";
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

/// Why the asked settings cannot be sent as they are; empty when they can.
std::string refusal(const SetArguments& args, const net::DeviceEntry& entry,
                    const ModifyValues& values) {
    if (entry.family == 2 && (args.dns1 || args.dns2))
        return "--dns1/--dns2: this device (second family, port 4000) does not take DNS "
               "servers.";
    if (entry.family == 1 && !entry.dnsPresent && (args.dns1.has_value() != args.dns2.has_value()))
        return std::string(
                   "this device does not report its DNS servers, and a command always "
                   "sets both: give ") +
               (args.dns1 ? "--dns2" : "--dns1") +
               " as well, or the device's other DNS server would be overwritten with 0.0.0.0.";
    if (entry.family == 2 && !entry.ipModePresent && !args.dhcp && !args.staticMode)
        return "this device does not report its IP mode, and every command to it sets one: give "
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
    out << "Changing " << common::formatMacColon(entry.mac) << " (" << familyWords(entry.family)
        << "):\n";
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

/// Probes once a second until the device answers with what was asked, or the
/// wait ends; returns the exit code.
int verify(Session& session, const net::DeviceEntry& entry, const ModifyValues& values,
           const SentChanges& sent, double wait, CliEnvironment& env) {
    env.out << "Sent. Waiting up to " << wait << " s for the device to come back...\n"
            << std::flush;
    const Clock::time_point deadline = after(wait);
    std::optional<net::DeviceEntry> lastSeen;
    int round = 0;
    while (Clock::now() < deadline) {
        // One probe a second; a dot each round shows the wait is alive.
        if (round++ > 0) env.err << '.' << std::flush;
        session.forget();
        session.probe();
        const Clock::time_point roundEnd =
            std::min(deadline, Clock::time_point(Clock::now() + std::chrono::seconds(1)));
        while (Clock::now() < roundEnd) {
            // Only the device of the family that was changed counts.
            const auto now = session.families().find(entry.mac, entry.family);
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
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

int runSet(const SetArguments& args, CliEnvironment& env) {
    const auto mac = common::parseMac(args.mac);
    const Ipv4 broadcast = *common::parseDotted(args.broadcast);

    Session session(env, broadcast, true);
    if (!session.listen()) return kRefused;
    session.probe();
    const auto found = findDevice(session, args, *mac, env.err);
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

    // What the user asks for explicitly is sent even when the device does not
    // report that field: comparing with a value it never told would drop it.
    ForcedGroups forced;
    forced.port = args.httpPort && !entry.portPresent;
    forced.dns = entry.family == 1 && (args.dns1 || args.dns2) && !entry.dnsPresent;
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
    if (!session.channel().sendCurrent(family)) {
        env.err << "The command could not be sent.\n";
        return kRefused;
    }
    if (args.wait <= 0) {
        env.out << "Sent; not waiting for the device.\n";
        return kDone;
    }
    return verify(session, entry, values, sent, args.wait, env);
}

/// Where a parse error's help lives: the subcommand's own page when the
/// error is in one.
std::string helpHint(int argc, const char* const* argv) {
    if (argc >= 2 && (std::string(argv[1]) == "scan" || std::string(argv[1]) == "set"))
        return "Run 'brevik " + std::string(argv[1]) + " --help' for usage.";
    return "Run 'brevik --help' for usage.";
}

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0  done (set: the device answers with the new settings)\n"
    "  1  refused, failed, or not verified (the device did not come back with them)\n"
    "  2  bad usage\n"
    "  3  set: sent, and the device answers, but it does not report a field that was\n"
    "     changed (DNS servers, IP mode or HTTP port), so that part could not be verified\n";

}  // namespace

bool isCommandLine(int argc, const char* const* argv) {
    // The dialog takes no arguments but --broadcast; anything else is a
    // command, so that a mistyped one gets an error rather than a window.
    return argc >= 2 && std::string(argv[1]) != "--broadcast";
}

int runCommandLine(int argc, const char* const* argv, CliEnvironment& env) {
    CLI::App app{
        "brevik: finds first-family (port 4022) and second-family (port 4000) IP "
        "cameras and recorders on the local network and changes their network "
        "settings. Without a command it opens the dialog.",
        "brevik"};
    app.set_version_flag("--version", "brevik 2.5");
    app.require_subcommand(1);
    // Plain words in the help pages rather than the parser's type tags.
    app.get_formatter()->label("REQUIRED", "(required)");
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->label("Excludes", "not with");
    app.footer(
        std::string("The dialog: brevik [--broadcast ADDRESS]\n"
                    "  Opens the dialog. --broadcast sends its probes and commands to ADDRESS\n"
                    "  instead of 255.255.255.255, for example the subnet's broadcast address\n"
                    "  (192.168.1.255) on a PC with several networks.\n\n") +
        kExitCodes);

    ScanArguments scan;
    auto* scanCommand = app.add_subcommand("scan", "Probe once and print the devices that answer.");
    scanCommand
        ->add_option("--wait", scan.wait, "Seconds to listen for answers, 0 to 3600 (default 3)")
        ->check(seconds())
        ->type_name("SECONDS");
    auto* json = scanCommand->add_flag("--json", scan.json, "Print a JSON array");
    scanCommand->add_flag("--csv", scan.csv, "Print CSV with a header row")->excludes(json);
    scanCommand
        ->add_option("--broadcast", scan.broadcast,
                     "Destination of the probes (default 255.255.255.255)")
        ->check(dottedAddress())
        ->type_name("ADDRESS");
    scanCommand->add_flag(
        "--stats", scan.stats,
        "Also print, on standard error, the count and the time from probe to last entry");
    scanCommand->group("Commands");
    scanCommand->footer(
        "Names are printed as UTF-8; control characters in them appear as \\xNN and a\n"
        "backslash as \\\\. CSV lines end in CR LF.\n\n"
        "Exit codes: 0 done (also when nothing answered), 1 the ports could not be\n"
        "opened, 2 bad usage.");

    SetArguments set;
    auto* setCommand = app.add_subcommand(
        "set", "Change one device's network settings, then check that it took them.");
    setCommand->add_option("MAC", set.mac, "The device's MAC address")
        ->required()
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                if (common::parseMac(value)) return {};
                return "'" + value +
                       "' is not a MAC address (expected six hex pairs like 00:1a:2b:3c:4d:5e)";
            },
            ""))
        ->type_name("");
    setCommand->add_option("--ip", set.ip, "New IP address")
        ->check(dottedAddress())
        ->type_name("ADDRESS");
    setCommand->add_option("--mask", set.mask, "New subnet mask")
        ->check(dottedAddress())
        ->type_name("ADDRESS");
    setCommand->add_option("--gateway", set.gateway, "New gateway")
        ->check(dottedAddress())
        ->type_name("ADDRESS");
    setCommand->add_option("--dns1", set.dns1, "New DNS 1 (first family only)")
        ->check(dottedAddress())
        ->type_name("ADDRESS");
    setCommand->add_option("--dns2", set.dns2, "New DNS 2 (first family only)")
        ->check(dottedAddress())
        ->type_name("ADDRESS");
    setCommand->add_option("--name", set.name, "New device name, at most 18 characters")
        ->transform(CLI::Validator(
            [](std::string& value) -> std::string {
                // Devices keep names as 8-bit text: what is typed (UTF-8) is
                // sent as Latin-1, so that a scan shows it back as typed.
                const auto name = utf8ToLatin1(value);
                if (!name)
                    return "name '" + value +
                           "' has characters a device name cannot hold (Latin-1 only)";
                if (name->size() > kMaxNameLength)
                    return "name '" + value + "' is longer than 18 characters";
                if (const auto problem = nameProblem(*name))
                    return "name '" + displayName(*name) + "': " + *problem;
                value = *name;
                return {};
            },
            ""))
        ->type_name("NAME");
    setCommand->add_option("--http-port", set.httpPort, "New HTTP port, 0 to 65535 (decimal)")
        ->transform(decimalPort())
        ->type_name("PORT");
    auto* dhcp = setCommand->add_flag("--dhcp", set.dhcp, "Switch the device to DHCP");
    setCommand->add_flag("--static", set.staticMode, "Switch the device to a static address")
        ->excludes(dhcp);
    setCommand
        ->add_option("--family", set.family,
                     "Which device to change when two answer with this MAC address: 1 "
                     "(port 4022) or 2 (port 4000)")
        ->check(family())
        ->type_name("1|2");
    setCommand->add_flag("--yes", set.yes,
                         "Answer yes to the question asked when the gateway is outside the subnet");
    setCommand
        ->add_option("--wait", set.wait,
                     "Seconds to wait for the device to come back with the new settings, "
                     "0 to 3600 (default 20; 0 sends and returns)")
        ->check(seconds())
        ->type_name("SECONDS");
    setCommand
        ->add_option("--scan-wait", set.scanWait,
                     "Seconds to wait for the device to answer the first probe, 0 to 3600 "
                     "(default 3)")
        ->check(seconds())
        ->type_name("SECONDS");
    setCommand
        ->add_option("--broadcast", set.broadcast,
                     "Destination of probes and command (default 255.255.255.255)")
        ->check(dottedAddress())
        ->type_name("ADDRESS");
    setCommand->group("Commands");
    setCommand->footer(
        std::string("MAC is written as six hex pairs with colons or dashes, or as twelve "
                    "hex digits,\nin either case: 00:1a:2b:3c:4d:5e, 00-1A-2B-3C-4D-5E, "
                    "001a2b3c4d5e.\n\n"
                    "Names are stored as 8-bit Latin-1 text: Western European letters "
                    "(é, ß, ñ) are\nfine; other characters and control characters are "
                    "refused. 18 characters at most.\n\n"
                    "Only what the device reports is verified. A field it does not "
                    "report (DNS servers\nand IP mode in short replies) is sent when "
                    "given, and the result says it could not be\nchecked.\n\n") +
        kExitCodes);

    if (argc >= 2 && argv[1][0] != '-' && std::string(argv[1]) != "scan" &&
        std::string(argv[1]) != "set") {
        env.err << "brevik: unknown command '" << argv[1]
                << "' (expected scan or set)\nRun 'brevik --help' for usage.\n";
        return kUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        if (scanCommand->parsed())
            env.out << scanCommand->help();
        else if (setCommand->parsed())
            env.out << setCommand->help();
        else
            env.out << app.help();
        return kDone;
    } catch (const CLI::CallForAllHelp& e) {
        env.out << app.help("", CLI::AppFormatMode::All);
        return kDone;
    } catch (const CLI::CallForVersion& e) {
        env.out << "brevik 2.5\n";
        return kDone;
    } catch (const CLI::ParseError& e) {
        env.err << "brevik: " << e.what() << '\n' << helpHint(argc, argv) << '\n';
        return kUsage;
    }

    if (scanCommand->parsed()) return runScan(scan, env);
    if (!set.asksForAChange()) {
        env.err << "brevik set: give at least one setting to change (--ip, --mask, --gateway, "
                   "--dns1, --dns2, --name, --http-port, --dhcp or --static).\n"
                << helpHint(argc, argv) << '\n';
        return kUsage;
    }
    return runSet(set, env);
}

std::string formatJson(const std::vector<net::DeviceEntry>& entries) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& e : entries) {
        nlohmann::ordered_json device;
        device["family"] = e.family;
        device["mac"] = common::formatMacColon(e.mac);
        device["ip"] = common::formatDotted(e.ip);
        device["mask"] = common::formatDotted(e.mask);
        device["gateway"] = common::formatDotted(e.gateway);
        device["name"] = latin1ToUtf8(e.nameText());  // JSON escapes control characters itself
        device["http_port"] = e.httpPort;
        if (e.dnsPresent)
            device["dns"] = {common::formatDotted(e.dns1), common::formatDotted(e.dns2)};
        else
            device["dns"] = nullptr;
        const std::string mode = ipMode(e);
        if (mode.empty())
            device["ip_mode"] = nullptr;
        else
            device["ip_mode"] = mode;
        array.push_back(std::move(device));
    }
    return array.dump(2) + "\n";
}

std::string formatCsv(const std::vector<net::DeviceEntry>& entries) {
    std::ostringstream out;
    out << "family,mac,ip,mask,gateway,name,http_port,dns,ip_mode\r\n";
    for (const auto& e : entries) {
        const std::string dns =
            e.dnsPresent ? common::formatDotted(e.dns1) + " " + common::formatDotted(e.dns2) : "";
        out << e.family << ',' << common::formatMacColon(e.mac) << ',' << common::formatDotted(e.ip)
            << ',' << common::formatDotted(e.mask) << ',' << common::formatDotted(e.gateway) << ','
            << csvField(displayName(e.nameText())) << ',' << e.httpPort << ',' << dns << ','
            << ipMode(e) << "\r\n";
    }
    return out.str();
}

std::string formatTable(const std::vector<net::DeviceEntry>& entries) {
    // Widths count displayed characters, not bytes, so that accented names
    // keep the columns straight.
    std::ostringstream out;
    out << padColumn("F", 3) << padColumn("MAC", 19) << padColumn("IP", 16) << padColumn("Mask", 16)
        << padColumn("Gateway", 16) << padColumn("Name", 20) << padColumn("Port", 6)
        << padColumn("Mode", 8) << "DNS\n";
    for (const auto& e : entries) {
        const std::string mode = ipMode(e);
        out << padColumn(std::to_string(e.family), 3)
            << padColumn(common::formatMacColon(e.mac), 19)
            << padColumn(common::formatDotted(e.ip), 16)
            << padColumn(common::formatDotted(e.mask), 16)
            << padColumn(common::formatDotted(e.gateway), 16)
            << padColumn(displayName(e.nameText()), 20)
            << padColumn(e.portPresent ? std::to_string(e.httpPort) : "-", 6)
            << padColumn(mode.empty() ? "-" : mode, 8)
            << (e.dnsPresent ? common::formatDotted(e.dns1) + " " + common::formatDotted(e.dns2)
                             : "-")
            << '\n';
    }
    out << entries.size() << (entries.size() == 1 ? " device\n" : " devices\n");
    return out.str();
}

}  // namespace scanner::app::cli
