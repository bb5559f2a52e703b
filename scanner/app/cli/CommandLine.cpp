/*
 * Decides between dialog and command line and parses the command line. isCommandLine checks
 * whether the arguments left after Qt's own options name a command. parseDialogArguments reads the
 * dialog's two options by hand. runCommandLine describes scan and set to CLI11, parses, answers
 * help and version itself, and passes the filled ScanArguments or SetArguments to runScan or
 * runSet, whose result is the exit code.
 */
#include "scanner/app/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "common/Decimal.h"
#include "common/QtOptions.h"
#include "common/cli/OptionChecks.h"
#include "common/text/Utf8.h"
#include "scanner/app/ModifyLogic.h"
#include "scanner/app/TextOutput.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/cli/Commands.h"

namespace scanner::app::cli {

using common::text::utf8ToLatin1;

namespace {

using common::cli::decimalPort;
using common::cli::ipv4Address;

// Shared by scan and set, so that both help pages describe --interface in the same words.
constexpr const char* kInterfaceHelp =
    "Send and listen on this network interface only; repeat for more (default: every "
    "interface that is up, has an IPv4 address and can broadcast, loopback excepted)";
/// Seconds from 0 to 3600; NaN and infinities are refused like any value
/// outside the range (a NaN wait would end at once).
CLI::Validator seconds() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            const char* begin = value.c_str();
            char* end = nullptr;
            // strtod must use up the whole text. "3s" and "" are refused as not numbers, "1e3"
            // reads as 1000 and passes, and "inf" or "nan" parse but fail the isfinite test.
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
            // Only the exact texts "1" and "2" pass; "01" or " 1" are refused.
            if (value == "1" || value == "2") return {};
            return "'" + value + "' is not a family: give 1 (port 4022) or 2 (port 4000)";
        },
        "");
}

CLI::Validator scanOrder() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            // The same lookup that the --sort callback uses, so only names that it knows pass.
            if (scanOrderNamed(value)) return {};
            return "'" + value + "' is not an order: give ip, name, mac or arrival";
        },
        "");
}

/// Where a parse error's help lives: the subcommand's own page when the
/// error is in one.
std::string helpHint(int argc, const char* const* argv) {
    // Only an exact first argument of scan or set selects that command's page. Options placed
    // before the command give the general hint.
    if (argc >= 2 && (std::string(argv[1]) == "scan" || std::string(argv[1]) == "set"))
        return "Run 'brevik " + std::string(argv[1]) + " --help' for usage.";
    return "Run 'brevik --help' for usage.";
}

// Appended to the footers of both the main page and set's page, so the two list the same codes.
constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0  done (set: the device answers with the new settings)\n"
    "  1  refused, failed, or not verified (the device did not come back with them)\n"
    "  2  bad usage\n"
    "  3  set: sent, and the device answers, but it does not report a field that was\n"
    "     changed (DNS servers, IP mode or HTTP port), so that part could not be verified\n";

}  // namespace

bool isCommandLine(int argc, const char* const* argv) {
    // The dialog takes no arguments but --broadcast, --interface and Qt's own
    // options; anything else is a command, so that a mistyped one gets an
    // error rather than a window.
    const auto own = common::withoutQtOptions(argc, argv);
    // No arguments at all, or a first remaining argument of --broadcast or --interface, opens the
    // dialog. Any other remaining first argument, even a mistyped option, goes to the command
    // line.
    return !own.empty() && own.front() != "--broadcast" && own.front() != "--interface";
}

std::optional<DialogArguments> parseDialogArguments(int argc, const char* const* argv,
                                                    std::ostream& err) {
    DialogArguments arguments;
    for (int i = 1; i < argc; ++i) {
        // Qt's own options (-style Fusion, ...) are the application object's.
        if (const int length = common::qtOptionLength(argc, argv, i)) {
            // A non-zero length is how many arguments the Qt option takes up. Adding length - 1,
            // plus the loop's own ++i, moves past all of them.
            i += length - 1;
            continue;
        }
        const std::string_view option(argv[i]);
        const bool broadcast = option == "--broadcast";
        if (!broadcast && option != "--interface") {
            err << "brevik: unknown argument '" << argv[i] << "' (see 'brevik --help')\n";
            return std::nullopt;
        }
        // Both options need a following value. A trailing option is refused here rather than read
        // past argc.
        if (i + 1 >= argc) {
            err << "brevik: " << option << ": missing " << (broadcast ? "ADDRESS" : "NAME") << "\n";
            return std::nullopt;
        }
        if (!broadcast) {
            // Each --interface adds one name, and the names are not checked here.
            arguments.interfaces.emplace_back(argv[++i]);
            continue;
        }
        const auto address = common::parseDotted(argv[++i]);
        if (!address) {
            err << "brevik: --broadcast: '" << argv[i] << "' is not an IPv4 address\n";
            return std::nullopt;
        }
        // A repeated --broadcast overwrites the earlier one, so the last address wins.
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
    app.set_version_flag("--version", std::string("brevik ") + brevikVersion());
    // Exactly one command must be given; options with no command are a parse error and give
    // kUsage.
    app.require_subcommand(1);
    common::cli::usePlainHelpWords(app);
    app.footer(
        std::string("The dialog: brevik [--broadcast ADDRESS]\n"
                    "  Opens the dialog. --broadcast sends its probes and commands to ADDRESS\n"
                    "  instead of 255.255.255.255, for example the subnet's broadcast address\n"
                    "  (192.168.1.255) on a PC with several networks.\n\n") +
        kExitCodes);

    // The options write straight into scan. After a successful parse it holds the given values,
    // and the options not given keep its defaults.
    ScanArguments scan;
    auto* scanCommand = app.add_subcommand("scan", "Probe once and print the devices that answer.");
    scanCommand
        ->add_option("--wait", scan.wait, "Seconds to listen for answers, 0 to 3600 (default 3)")
        ->check(seconds())
        ->type_name("SECONDS");
    auto* json = scanCommand->add_flag("--json", scan.json, "Print a JSON array");
    // --csv and --json cannot be given together.
    scanCommand->add_flag("--csv", scan.csv, "Print CSV with a header row")->excludes(json);
    scanCommand
        ->add_option("--broadcast", scan.broadcast,
                     "Destination of the probes (default 255.255.255.255)")
        ->check(ipv4Address())
        ->type_name("ADDRESS");
    // Each --interface takes exactly one name, and repeats are all collected into scan.interfaces.
    // allow_extra_args(false) keeps a following argument from being read as a second name.
    scanCommand->add_option("--interface", scan.interfaces, kInterfaceHelp)
        ->type_name("NAME")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->expected(1)
        ->allow_extra_args(false);
    // The check below refuses unknown names, so the callback dereferences only a result that
    // scanOrderNamed found.
    scanCommand
        ->add_option_function<std::string>(
            "--sort", [&scan](const std::string& name) { scan.order = *scanOrderNamed(name); },
            "Order of the lines: ip (default), name, mac, or arrival (the order the answers "
            "came in)")
        ->check(scanOrder())
        ->type_name("ORDER");
    scanCommand->add_flag(
        "--stats", scan.stats,
        "Also print, on standard error, the count and the time from probe to last entry");
    scanCommand->group("Commands");
    scanCommand->footer(
        "Names are printed as UTF-8; control characters in them appear as \\xNN and a\n"
        "backslash as \\\\. CSV lines end in CR LF.\n\n"
        "Exit codes: 0 done (also when nothing answered); 1 the ports could not be\n"
        "opened, a named --interface is down or has no IPv4 address, or no probe could\n"
        "be sent; 2 bad usage (also an --interface name that does not exist or is\n"
        "loopback).");

    SetArguments set;
    auto* setCommand = app.add_subcommand(
        "set", "Change one device's network settings, then check that it took them.");
    // The MAC is set's one required positional argument. The empty type name shows no type label
    // after it in the help.
    setCommand->add_option("MAC", set.mac, "The device's MAC address")
        ->required()
        ->check(common::cli::macAddress("six hex pairs like 00:1a:2b:3c:4d:5e"))
        ->type_name("");
    setCommand->add_option("--ip", set.ip, "New IP address")
        ->check(ipv4Address())
        ->type_name("ADDRESS");
    setCommand->add_option("--mask", set.mask, "New subnet mask")
        ->check(ipv4Address())
        ->type_name("ADDRESS");
    setCommand->add_option("--gateway", set.gateway, "New gateway")
        ->check(ipv4Address())
        ->type_name("ADDRESS");
    setCommand->add_option("--dns1", set.dns1, "New DNS 1 (first family only)")
        ->check(ipv4Address())
        ->type_name("ADDRESS");
    setCommand->add_option("--dns2", set.dns2, "New DNS 2 (first family only)")
        ->check(ipv4Address())
        ->type_name("ADDRESS");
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
                // The name in this message goes through displayName, so the refused control
                // characters appear escaped on the terminal.
                if (const auto problem = nameProblem(*name))
                    return "name '" + displayName(*name) + "': " + *problem;
                // On success the option's text is replaced by its Latin-1 bytes, and those are
                // what set.name receives.
                value = *name;
                return {};
            },
            ""))
        ->type_name("NAME");
    setCommand
        ->add_option("--http-port", set.httpPort, "New HTTP port, 0 to 65535 (decimal)")
        // Digits alone: no blanks and no sign, unlike the dialog's field.
        ->transform(decimalPort())
        ->type_name("PORT");
    auto* dhcp = setCommand->add_flag("--dhcp", set.dhcp, "Switch the device to DHCP");
    // --static and --dhcp cannot be given together.
    setCommand->add_flag("--static", set.staticMode, "Switch the device to a static address")
        ->excludes(dhcp);
    setCommand
        ->add_option("--family", set.family,
                     "Which device to change when two answer with this MAC address: 1 "
                     "(port 4022) or 2 (port 4000)")
        ->check(family())
        ->type_name("1|2");
    // --yes is a plain flag stored in set.yes.
    setCommand->add_flag("--yes", set.yes,
                         "Send even when the gateway is outside the subnet, or when the new IP "
                         "address is another device's in the same scan or this PC's own");
    setCommand
        ->add_option("--wait", set.wait,
                     "Seconds to wait for the device to come back with the new settings, "
                     "0 to 3600 (default 20; 0 sends and returns)")
        ->check(seconds())
        ->type_name("SECONDS");
    setCommand
        ->add_option("--scan-wait", set.scanWait,
                     "Seconds to wait for the device to answer the first probe, 0 to 3600 "
                     "(default 3); on several interfaces every device gets all of it, so that "
                     "another one with the same MAC is not missed")
        ->check(seconds())
        ->type_name("SECONDS");
    setCommand
        ->add_option("--broadcast", set.broadcast,
                     "Destination of probes and command (default 255.255.255.255)")
        ->check(ipv4Address())
        ->type_name("ADDRESS");
    // Collected the same way as scan's --interface: one name per occurrence, all occurrences kept.
    setCommand->add_option("--interface", set.interfaces, kInterfaceHelp)
        ->type_name("NAME")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->expected(1)
        ->allow_extra_args(false);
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

    // An unknown first word is caught before parsing, so it gets a message naming scan and set
    // instead of CLI11's. A first argument starting with '-' is left to the parser.
    if (argc >= 2 && argv[1][0] != '-' && std::string(argv[1]) != "scan" &&
        std::string(argv[1]) != "set") {
        env.err << "brevik: unknown command '" << argv[1]
                << "' (expected scan or set)\nRun 'brevik --help' for usage.\n";
        return kUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // A help request inside a command prints that command's page, and otherwise the main page;
        // help always ends with kDone.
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
        env.out << "brevik " << brevikVersion() << '\n';
        return kDone;
    } catch (const CLI::ParseError& e) {
        // Any other parse error goes to standard error with the hint that fits the first argument,
        // and ends with kUsage.
        env.err << "brevik: " << e.what() << '\n' << helpHint(argc, argv) << '\n';
        return kUsage;
    }

    // Since exactly one command is required, set was parsed whenever scan was not.
    if (scanCommand->parsed()) return runScan(scan, env);
    // A set that parses but for which asksForAChange is false ends with kUsage, and runSet is
    // never called.
    if (!set.asksForAChange()) {
        env.err << "brevik set: give at least one setting to change (--ip, --mask, --gateway, "
                   "--dns1, --dns2, --name, --http-port, --dhcp or --static).\n"
                << helpHint(argc, argv) << '\n';
        return kUsage;
    }
    return runSet(set, env);
}

}  // namespace scanner::app::cli
