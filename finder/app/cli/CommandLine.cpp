/*
 * Builds the kovra command line with CLI11 from two subcommands, search and setup, each bound to
 * the fields of a SearchArguments or SetupArguments. It then parses argv and hands the filled
 * struct to runSearch or runSetup. isCommandLine decides beforehand whether argv belongs to this
 * parser at all. Help and version requests come out of parse as exceptions, print to env.out and
 * give kDone; any other parse error goes to env.err with kUsage. After a good parse, the chosen
 * command's trace file is exported before the command runs. Setup is refused unless it asks for at
 * least one change.
 */
#include "finder/app/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <ostream>

#include "common/cli/OptionChecks.h"
#include "common/text/Utf8.h"
#include "finder/app/cli/Output.h"

namespace finder::app::cli {

namespace {

using common::cli::ipv4Address;

// CLI11 treats an empty returned string as acceptance and any other string as the rejection
// message. The empty description adds no type text to the help page.
CLI::Validator utf8Text() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (common::text::isValidUtf8(value)) return {};
            return "the text is not valid UTF-8";
        },
        "");
}

/// The library opens its trace when a search or a setup starts; the variable
/// must be set before the first call that can start one.
void addTrace(CLI::App* command, std::string& file) {
    command
        ->add_option("--trace", file,
                     "Have the search library write what it does to FILE (never a password)")
        ->type_name("FILE");
}

// Accepts 1 to 3600000 milliseconds, which is at most one hour. A 0 or a negative value fails the
// parse and exits with kUsage. Without the option, the struct's default stays in place.
void addDuration(CLI::App* command, int& duration, const char* help) {
    command->add_option("--duration", duration, help)
        ->check(CLI::Range(1, 3600000).description(""))
        ->type_name("MS");
}

// Overwrites any KOVRA_TRACE already present in the process environment. It is only called with a
// non-empty file name.
void setTraceFile(const std::string& file) {
#if defined(_WIN32)
    _putenv_s("KOVRA_TRACE", file.c_str());
#else
    setenv("KOVRA_TRACE", file.c_str(), 1);
#endif
}

constexpr const char* kSetupFooter =
    "Only the settings given are changed; the device keeps every other one, also those the\n"
    "search could not read. The settings are checked first: a port is digits alone (1 to\n"
    "65535), a name holds no control characters, and an address that would lose the device\n"
    "(loopback, 0.x, multicast, 240.0.0.0/4, its subnet's network or broadcast address, a\n"
    "mask of /31 or /32, a gateway that is the broadcast address) is refused. A gateway\n"
    "outside the subnet, or another listed device's address, needs --yes.\n\n"
    "Ctrl-C while the device is being written waits for the write to finish, then says\n"
    "what was sent; a second Ctrl-C stops waiting.\n\n"
    "Exit codes:\n"
    "  0  the device accepted the settings and restarts\n"
    "  1  refused (by these checks or by the device), failed, or no answer\n"
    "  2  bad usage: unknown option, unreadable password file, or nothing to change\n";

}  // namespace

// Only argv[1] is examined, so "search" in a later position does not make a command line. With no
// arguments at all, the result is false.
bool isCommandLine(int argc, const char* const* argv) {
    if (argc < 2) return false;
    const std::string first = argv[1];
    return first == "search" || first == "setup" || first == "--help" || first == "-h" ||
           first == "--version" || first == "help";
}

int runCommandLine(int argc, const char* const* argv, CliEnvironment& env) {
    CLI::App app{
        "kovra: finds ONVIF cameras on the local network through the search library and "
        "changes one device's settings. Without a command it opens the dialog.",
        "kovra"};
    app.set_version_flag("--version", "kovra " KOVRA_VERSION);
    // Exactly one subcommand is required. Options given without search or setup fail the parse
    // with kUsage.
    app.require_subcommand(1);
    common::cli::usePlainHelpWords(app);
    app.footer(
        "Exit codes:\n"
        "  0  done (setup: the device reported success)\n"
        "  1  refused or failed: the search library could not start, no device has that MAC,\n"
        "     a value was refused, or the device reported a failure or no result in time\n"
        "  2  bad usage\n");

    SearchArguments search;
    auto* searchCommand =
        app.add_subcommand("search", "Search once and print the devices found, ordered by model.");
    addDuration(searchCommand, search.duration,
                "How long the search may run, in milliseconds (default 8000)");
    // Because of the excludes below, --csv together with --json is a usage error. With neither
    // flag, the table is printed.
    auto* json = searchCommand->add_flag("--json", search.json, "Print a JSON array");
    searchCommand->add_flag("--csv", search.csv, "Print CSV with a header row")->excludes(json);
    auto* searchUser = searchCommand->add_option(
        "--user", search.user, "User name for details a device shows only after a login");
    auto* searchPassword = searchCommand->add_option(
        "--password-file", search.passwordFile,
        "File whose first line is the password ('-' reads standard input)");
    // Each option needs the other, so a login is either complete or absent. runSearch reads a
    // password only when --user is non-empty.
    searchUser->needs(searchPassword);
    searchPassword->needs(searchUser);
    searchUser->type_name("NAME");
    searchPassword->type_name("FILE");
    addTrace(searchCommand, search.trace);
    searchCommand->footer(
        "A value a device did not show (most cameras show their network settings only after\n"
        "a login) is null in JSON, empty in CSV and '-' in the table.\n\n"
        "Exit codes: 0 listed (also when nothing answered), 1 the search did not start or\n"
        "finish, or no network interface can reach a camera, 2 bad usage.\n");
    // The validator runs before this callback, so printOrderNamed is dereferenced only for a name
    // it knows. Matching is case-sensitive: "ip" selects PrintOrder::Ip, while "IP" is refused
    // with the message below.
    searchCommand
        ->add_option_function<std::string>(
            "--sort", [&search](const std::string& name) { search.order = *printOrderNamed(name); },
            "Order of the lines: model (default, as the dialog first lists them), ip, name, mac, "
            "or arrival (the order the library found them in)")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                if (printOrderNamed(value)) return {};
                return "'" + value + "' is not an order: give model, ip, name, mac or arrival";
            },
            ""))
        ->type_name("ORDER");

    SetupArguments setup;
    auto* setupCommand = app.add_subcommand(
        "setup",
        "Change one device's settings with the Setup dialog's checks, and print the device's "
        "answer.");
    // The MAC is positional and required. The validator accepts only the three spellings listed in
    // the help.
    setupCommand
        ->add_option("MAC", setup.mac,
                     "The device's MAC address: aa:bb:cc:dd:ee:ff, AA-BB-CC-DD-EE-FF or "
                     "aabbccddeeff")
        ->required()
        ->check(common::cli::macAddress("aa:bb:cc:dd:ee:ff, AA-BB-CC-DD-EE-FF or aabbccddeeff"));
    // Setup always needs a login, unlike search, where --user and --password-file are optional as
    // a pair.
    setupCommand->add_option("--user", setup.user, "User name on the device")->required();
    setupCommand
        ->add_option("--password-file", setup.passwordFile,
                     "File whose first line is the password ('-' reads standard input)")
        ->required();
    setupCommand->add_option("--name", setup.name, "New device name, at most 24 characters")
        ->check(utf8Text());
    setupCommand
        ->add_option("--location", setup.location, "New device location, at most 24 characters")
        ->check(utf8Text());
    setupCommand->add_option("--http-port", setup.httpPort, "New HTTP port, 1 to 65535");
    setupCommand->add_option("--rtsp-port", setup.rtspPort, "New RTSP port, 1 to 65535");
    setupCommand->add_option("--ip", setup.ip, "New IP address")->check(ipv4Address());
    setupCommand->add_option("--mask", setup.mask, "New subnet mask")->check(ipv4Address());
    setupCommand->add_option("--gateway", setup.gateway, "New default gateway")
        ->check(ipv4Address());
    setupCommand->add_option("--dns1", setup.dns1, "New primary DNS server")->check(ipv4Address());
    setupCommand->add_option("--dns2", setup.dns2, "New secondary DNS server")
        ->check(ipv4Address());
    addDuration(setupCommand, setup.duration,
                "How long the setup may run, in milliseconds (default 20000)");
    // The address is checked only for IPv4 form here; choosing among devices with the same MAC
    // happens in runSetup.
    setupCommand
        ->add_option("--current-ip", setup.currentIp,
                     "The device's present address, to choose among devices that report the "
                     "same MAC")
        ->check(ipv4Address())
        ->type_name("ADDRESS");
    setupCommand->add_flag("--yes", setup.yes,
                           "Send even when the gateway is outside the subnet, or when the new IP "
                           "address is another listed device's");
    addTrace(setupCommand, setup.trace);
    setupCommand->footer(kSetupFooter);
    // Plain words in the help page instead of the parser's type tags.
    for (const char* name : {"MAC"}) setupCommand->get_option(name)->type_name("");
    setupCommand->get_option("--user")->type_name("NAME");
    setupCommand->get_option("--password-file")->type_name("FILE");
    for (const char* name : {"--name", "--location"})
        setupCommand->get_option(name)->type_name("TEXT");
    for (const char* name : {"--http-port", "--rtsp-port"})
        setupCommand->get_option(name)->type_name("N");
    for (const char* name : {"--ip", "--mask", "--gateway", "--dns1", "--dns2"})
        setupCommand->get_option(name)->type_name("ADDRESS");

    // Port values go through the dialog's own checks, so '--http-port abc' gets the
    // dialog's message; a missing value is still bad usage.
    try {
        // If a parse error is thrown, no command has run and the environment has not been touched.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // A --help after a subcommand marks that subcommand as parsed, so the subcommand's own
        // page is printed. Otherwise the top-level page is printed.
        env.out << (setupCommand->parsed()    ? setupCommand->help()
                    : searchCommand->parsed() ? searchCommand->help()
                                              : app.help());
        return kDone;
    } catch (const CLI::CallForAllHelp&) {
        // This prints every subcommand's options on one page.
        env.out << app.help("", CLI::AppFormatMode::All);
        return kDone;
    } catch (const CLI::CallForVersion&) {
        env.out << "kovra " KOVRA_VERSION "\n";
        return kDone;
    } catch (const CLI::ParseError& e) {
        env.err << "kovra: " << e.what() << "\nRun 'kovra --help' for usage.\n";
        return kUsage;
    }
    // Exactly one subcommand can have parsed: when search did not, setup did, since
    // require_subcommand(1) would otherwise have thrown. An empty trace leaves the environment
    // untouched.
    const std::string& trace = searchCommand->parsed() ? search.trace : setup.trace;
    if (!trace.empty()) setTraceFile(trace);
    if (searchCommand->parsed()) return runSearch(search, env);
    // This is checked after parsing, not by CLI11, so the message can name every settable option.
    // For example, "kovra setup aa:bb:cc:dd:ee:ff --user admin --password-file p" exits with 2
    // here.
    if (!setup.asksForAChange()) {
        env.err << "kovra setup: give at least one setting to change (--name, --location, "
                   "--http-port, --rtsp-port, --ip, --mask, --gateway, --dns1 or --dns2).\n"
                   "Run 'kovra setup --help' for usage.\n";
        return kUsage;
    }
    return runSetup(setup, env);
}

}  // namespace finder::app::cli
