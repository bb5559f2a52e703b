#include "finder/app/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "common/cli/OptionChecks.h"
#include "common/text/Utf8.h"

namespace finder::app::cli {

namespace {

using common::cli::ipv4Address;

CLI::Validator utf8Text() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (common::text::isValidUtf8(value)) return {};
            return "the text is not valid UTF-8";
        },
        "");
}

void addDuration(CLI::App* command, int& duration, const char* help) {
    command->add_option("--duration", duration, help)
        ->check(CLI::Range(1, 3600000).description(""))
        ->type_name("MS");
}

}  // namespace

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
    app.require_subcommand(1);
    common::cli::usePlainHelpWords(app);

    SearchArguments search;
    auto* searchCommand =
        app.add_subcommand("search", "Search once and print the devices found, ordered by model.");
    addDuration(searchCommand, search.duration,
                "How long the search may run, in milliseconds (default 8000)");
    auto* json = searchCommand->add_flag("--json", search.json, "Print a JSON array");
    searchCommand->add_flag("--csv", search.csv, "Print CSV with a header row")->excludes(json);
    auto* searchUser = searchCommand->add_option(
        "--user", search.user, "User name for details a device shows only after a login");
    auto* searchPassword = searchCommand->add_option(
        "--password-file", search.passwordFile,
        "File whose first line is the password ('-' reads standard input)");
    searchUser->needs(searchPassword);
    searchPassword->needs(searchUser);
    searchUser->type_name("NAME");
    searchPassword->type_name("FILE");

    SetupArguments setup;
    auto* setupCommand = app.add_subcommand(
        "setup",
        "Change one device's settings with the Setup dialog's checks, and print the device's "
        "answer.");
    setupCommand
        ->add_option("MAC", setup.mac,
                     "The device's MAC address: aa:bb:cc:dd:ee:ff, AA-BB-CC-DD-EE-FF or "
                     "aabbccddeeff")
        ->required()
        ->check(common::cli::macAddress("aa:bb:cc:dd:ee:ff, AA-BB-CC-DD-EE-FF or aabbccddeeff"));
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
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        env.out << app.help();
        return kDone;
    } catch (const CLI::CallForAllHelp&) {
        env.out << app.help("", CLI::AppFormatMode::All);
        return kDone;
    } catch (const CLI::CallForVersion&) {
        env.out << "kovra " KOVRA_VERSION "\n";
        return kDone;
    } catch (const CLI::ParseError& e) {
        env.err << "kovra: " << e.what() << "\nRun 'kovra --help' for usage.\n";
        return kUsage;
    }
    if (searchCommand->parsed()) return runSearch(search, env);
    return runSetup(setup, env);
}

}  // namespace finder::app::cli
