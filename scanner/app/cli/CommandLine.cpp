#include "scanner/app/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>

#include "common/text/Utf8.h"
#include "scanner/app/ModifyLogic.h"
#include "scanner/app/cli/Commands.h"

namespace scanner::app::cli {

using common::text::utf8ToLatin1;

namespace {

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

constexpr const char* kInterfaceHelp =
    "Send and listen on this network interface only; repeat for more (default: every "
    "interface that is up, has an IPv4 address and can broadcast, loopback excepted)";

}  // namespace

bool isCommandLine(int argc, const char* const* argv) {
    // The dialog takes no arguments but --broadcast and --interface; anything
    // else is a command, so that a mistyped one gets an error rather than a window.
    return argc >= 2 && std::string(argv[1]) != "--broadcast" &&
           std::string(argv[1]) != "--interface";
}

std::optional<DialogArguments> parseDialogArguments(int argc, const char* const* argv,
                                                    std::ostream& err) {
    DialogArguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option(argv[i]);
        const bool broadcast = option == "--broadcast";
        if (!broadcast && option != "--interface") {
            err << "brevik: unknown argument '" << argv[i] << "' (see 'brevik --help')\n";
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            err << "brevik: " << option << ": missing " << (broadcast ? "ADDRESS" : "NAME") << "\n";
            return std::nullopt;
        }
        if (!broadcast) {
            arguments.interfaces.emplace_back(argv[++i]);
            continue;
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
    scanCommand->add_option("--interface", scan.interfaces, kInterfaceHelp)
        ->type_name("NAME")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->expected(1)
        ->allow_extra_args(false);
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
                         "Send even when the gateway is outside the subnet, or when the new IP "
                         "address is another device's in the same scan");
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
    setCommand->add_option("--interface", set.interfaces, kInterfaceHelp)
        ->type_name("NAME")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->expected(1)
        ->allow_extra_args(false);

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

}  // namespace scanner::app::cli
