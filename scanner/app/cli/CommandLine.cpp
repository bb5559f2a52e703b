#include "scanner/app/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "common/text/Latin1.h"
#include "scanner/app/ModifyLogic.h"
#include "scanner/app/UiTexts.h"
#include "scanner/net/BroadcastSender.h"
#include "scanner/net/ReceiveEngine.h"

namespace scanner::app::cli {

using Clock = std::chrono::steady_clock;
using common::Ipv4;
using common::text::latin1ToUtf8;
using common::text::utf8ToLatin1;

namespace {

std::string ipMode(const net::DeviceEntry& e) {
    if (!e.ipModePresent) return {};
    return e.dhcpOn ? "dhcp" : "static";
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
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
    void messageBox(const std::string& text) override { m_err << text << '\n' << std::flush; }

private:
    std::ostream& m_err;
};

/// The engine for one command-line run: listening sockets, the table, and
/// the probes.
class Session {
public:
    Session(CliEnvironment& env, Ipv4 broadcast)
        : m_diagnostics(env.err),
          m_sender(env.sockets, m_diagnostics, broadcast),
          m_channel(m_sender),
          m_engine(env.sockets, m_diagnostics, m_channel, m_table) {
        m_table.setRowsListener(
            [this] { m_lastChange.store(Clock::now().time_since_epoch().count()); });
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
    net::CommandChannel& channel() { return m_channel; }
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
    Clock::time_point m_probeTime{};
    std::atomic<Clock::rep> m_lastChange{0};
};

void sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

/// A CLI11 validator for dotted IPv4 addresses.
CLI::Validator dottedAddress() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (common::parseDotted(value)) return {};
            return "'" + value +
                   "' is not an IPv4 address (expected four numbers 0-255, like 192.168.1.20)";
        },
        "ADDRESS");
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
    bool dhcp = false;
    bool staticMode = false;
    bool yes = false;
    double wait = 20.0;
    double scanWait = 3.0;
    std::string broadcast = "255.255.255.255";
};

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
    if (args.stats)
        env.err << "devices: " << entries.size() << ", probe to last entry: " << std::fixed
                << std::setprecision(1) << session.lastEntryMs() << " ms\n";
    return kDone;
}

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

int runSet(const SetArguments& args, CliEnvironment& env) {
    const auto mac = common::parseMac(args.mac);
    const Ipv4 broadcast = *common::parseDotted(args.broadcast);

    Session session(env, broadcast);
    if (!session.listen()) return kRefused;
    session.probe();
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
    if (!settingsChanged(values, entry)) {
        env.out << "No change: " << common::formatMacColon(entry.mac)
                << " already has these settings.\n";
        return kDone;
    }

    env.out << "Changing " << common::formatMacColon(entry.mac) << " (family "
            << protocol::familyNumber(entry.family) << "):\n";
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
    if (!session.channel().sendCurrent(family)) {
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

}  // namespace

bool isCommandLine(int argc, const char* const* argv) {
    // The dialog takes no arguments but --broadcast; anything else is a
    // command, so that a mistyped one gets an error rather than a window.
    return argc >= 2 && std::string(argv[1]) != "--broadcast";
}

std::optional<DialogArguments> parseDialogArguments(int argc, const char* const* argv,
                                                    std::ostream& err) {
    DialogArguments arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--broadcast") {
            err << "brevik: unknown argument '" << argv[i] << "' (see 'brevik --help')\n";
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            err << "brevik: --broadcast: missing ADDRESS\n";
            return std::nullopt;
        }
        const auto address = common::parseDotted(argv[++i]);
        if (!address) {
            err << "brevik: --broadcast: '" << argv[i] << "' is not an IPv4 address\n";
            return std::nullopt;
        }
        arguments.broadcast = *address;
    }
    return arguments;
}

int runCommandLine(int argc, const char* const* argv, CliEnvironment& env) {
    CLI::App app{
        "brevik: finds first-family (port 4022) and second-family (port 4000) IP "
        "cameras and recorders on the local network and changes their network "
        "settings. Without a command it opens the dialog.",
        "brevik"};
    app.set_version_flag("--version", "brevik " BREVIK_VERSION);
    app.require_subcommand(1);

    ScanArguments scan;
    auto* scanCommand = app.add_subcommand("scan", "Probe once and print the devices that answer.");
    scanCommand->add_option("--wait", scan.wait, "Seconds to listen for answers (default 3)")
        ->check(CLI::Range(0.0, 3600.0));
    auto* json = scanCommand->add_flag("--json", scan.json, "Print a JSON array");
    scanCommand->add_flag("--csv", scan.csv, "Print CSV with a header row")->excludes(json);
    scanCommand
        ->add_option("--broadcast", scan.broadcast,
                     "Destination of the probes (default 255.255.255.255)")
        ->check(dottedAddress());
    scanCommand->add_flag(
        "--stats", scan.stats,
        "Also print, on standard error, the count and the time from probe to last entry");

    SetArguments set;
    auto* setCommand = app.add_subcommand(
        "set", "Change one device's network settings, then check that it took them.");
    setCommand->add_option("MAC", set.mac, "The device's MAC address, e.g. 00:1a:2b:3c:4d:5e")
        ->required()
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                if (common::parseMac(value)) return {};
                return "'" + value +
                       "' is not a MAC address (expected six hex pairs like 00:1a:2b:3c:4d:5e)";
            },
            "MAC"));
    setCommand->add_option("--ip", set.ip, "New IP address")->check(dottedAddress());
    setCommand->add_option("--mask", set.mask, "New subnet mask")->check(dottedAddress());
    setCommand->add_option("--gateway", set.gateway, "New gateway")->check(dottedAddress());
    setCommand->add_option("--dns1", set.dns1, "New DNS 1 (first family only)")
        ->check(dottedAddress());
    setCommand->add_option("--dns2", set.dns2, "New DNS 2 (first family only)")
        ->check(dottedAddress());
    setCommand
        ->add_option("--name", set.name,
                     "New device name, at most " + std::to_string(kMaxNameLength) + " characters")
        ->transform(CLI::Validator(
            [](std::string& value) -> std::string {
                // Devices keep names as 8-bit text: what is typed (UTF-8) is
                // sent as Latin-1, so that a scan shows it back as typed.
                const auto name = utf8ToLatin1(value);
                if (!name)
                    return "name '" + value +
                           "' has characters a device name cannot hold (Latin-1 only)";
                if (name->size() > kMaxNameLength)
                    return "name '" + value + "' is longer than " + std::to_string(kMaxNameLength) +
                           " characters";
                value = *name;
                return {};
            },
            "TEXT"));
    setCommand->add_option("--http-port", set.httpPort, "New HTTP port, 0 to 65535")
        ->check(CLI::Range(0, kMaxHttpPort));
    auto* dhcp = setCommand->add_flag("--dhcp", set.dhcp, "Switch the device to DHCP");
    setCommand->add_flag("--static", set.staticMode, "Switch the device to a static address")
        ->excludes(dhcp);
    setCommand->add_flag("--yes", set.yes,
                         "Answer yes to the question asked when the gateway is outside the subnet");
    setCommand
        ->add_option("--wait", set.wait,
                     "Seconds to wait for the device to come back with the new settings "
                     "(default 20; 0 sends and returns)")
        ->check(CLI::Range(0.0, 3600.0));
    setCommand
        ->add_option("--scan-wait", set.scanWait,
                     "Seconds to wait for the device to answer the first probe (default 3)")
        ->check(CLI::Range(0.0, 3600.0));
    setCommand
        ->add_option("--broadcast", set.broadcast,
                     "Destination of probes and command (default 255.255.255.255)")
        ->check(dottedAddress());

    if (argc >= 2 && argv[1][0] != '-' && std::string(argv[1]) != "scan" &&
        std::string(argv[1]) != "set") {
        env.err << "brevik: unknown command '" << argv[1]
                << "' (expected scan or set)\nRun 'brevik --help' for usage.\n";
        return kUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        env.out << app.help();
        return kDone;
    } catch (const CLI::CallForAllHelp& e) {
        env.out << app.help("", CLI::AppFormatMode::All);
        return kDone;
    } catch (const CLI::CallForVersion& e) {
        env.out << "brevik " BREVIK_VERSION "\n";
        return kDone;
    } catch (const CLI::ParseError& e) {
        env.err << "brevik: " << e.what() << "\nRun 'brevik --help' for usage.\n";
        return kUsage;
    }

    if (scanCommand->parsed()) return runScan(scan, env);
    return runSet(set, env);
}

std::string formatJson(const std::vector<net::DeviceEntry>& entries) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& e : entries) {
        nlohmann::ordered_json device;
        device["family"] = protocol::familyNumber(e.family);
        device["mac"] = common::formatMacColon(e.mac);
        device["ip"] = common::formatDotted(e.ip);
        device["mask"] = common::formatDotted(e.mask);
        device["gateway"] = common::formatDotted(e.gateway);
        device["name"] = latin1ToUtf8(e.nameText());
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
        out << protocol::familyNumber(e.family) << ',' << common::formatMacColon(e.mac) << ','
            << common::formatDotted(e.ip) << ',' << common::formatDotted(e.mask) << ','
            << common::formatDotted(e.gateway) << ',' << csvField(latin1ToUtf8(e.nameText())) << ','
            << e.httpPort << ',' << dns << ',' << ipMode(e) << "\r\n";
    }
    return out.str();
}

std::string formatTable(const std::vector<net::DeviceEntry>& entries) {
    std::ostringstream out;
    out << std::left << std::setw(3) << "F" << std::setw(19) << "MAC" << std::setw(16) << "IP"
        << std::setw(16) << "Mask" << std::setw(16) << "Gateway" << std::setw(20) << "Name"
        << std::setw(6) << "Port" << std::setw(8) << "Mode"
        << "DNS\n";
    for (const auto& e : entries) {
        const std::string mode = ipMode(e);
        out << std::setw(3) << protocol::familyNumber(e.family) << std::setw(19)
            << common::formatMacColon(e.mac) << std::setw(16) << common::formatDotted(e.ip)
            << std::setw(16) << common::formatDotted(e.mask) << std::setw(16)
            << common::formatDotted(e.gateway) << std::setw(20) << latin1ToUtf8(e.nameText())
            << std::setw(6) << e.httpPort << std::setw(8) << (mode.empty() ? "-" : mode)
            << (e.dnsPresent ? common::formatDotted(e.dns1) + " " + common::formatDotted(e.dns2)
                             : "-")
            << '\n';
    }
    out << entries.size() << (entries.size() == 1 ? " device\n" : " devices\n");
    return out.str();
}

}  // namespace scanner::app::cli
