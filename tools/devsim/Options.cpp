/*
 * Turns devsim's command line into an Options record and prints the --list view of the devices it
 * describes. parseOptions binds each switch to a field of Options or to a local string, and lets
 * CLI11 parse and range-check them. It then converts the strings (subnet, answer range, foreign
 * hosts, credentials file, addresses) and checks the switches that depend on one another, turning
 * each failure into a usage error. parseHostPort and parseMillisecondRange are the hand-written
 * parsers those steps use, and readCredentials loads the credentials file. printList builds both
 * fleets from the parsed options and writes them as JSON or as two fixed-width tables.
 */
#include "tools/devsim/Options.h"

#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>

#include "common/cli/OptionChecks.h"

namespace devsim {

// "10.77.0.3" or "10.77.0.3:8081": a dotted IPv4 address and an optional port.
bool parseHostPort(const std::string& text, common::Ipv4& address, int& port) {
    // Without a colon, colon is npos, so the substr below takes the whole text as the address.
    const auto colon = text.find(':');
    const auto parsed = common::parseDotted(std::string_view(text).substr(0, colon));
    if (!parsed) return false;
    address = *parsed;
    // Port 80 is the default. The address is already written here, so a false return further down
    // still leaves it changed.
    port = 80;
    if (colon == std::string::npos) return true;
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(digits);
    return port >= 1 && port <= 65535;
}

namespace {

// Text that --help prints above the list of switches.
constexpr const char* kDescription =
    "devsim: plays any number of network cameras and recorders of both families,\n"
    "answering a scanner's probes (first family: \"PCEdit\" on UDP 4022, replies\n"
    "\"DARuv\"; second family: \"QZEdit\" on UDP 4000, replies \"QZCam\") and taking\n"
    "modify commands addressed to their MACs, after which a device restarts and is\n"
    "silent for the reboot delay. Devices are drawn from --seed: the same switches\n"
    "give the same devices, and --list prints them.\n\n"
    "It broadcasts: run it only on a network where that is wanted, such as a private\n"
    "network namespace.\n\n"
    "ONVIF devices (--onvif N) answer WS-Discovery probes on 239.255.255.250:3702\n"
    "and serve the device management service over SOAP 1.2 at\n"
    "http://IP:PORT/onvif/device_service, each at its own address. devsim adds\n"
    "those addresses (as /32) only to the interface named with --interface, each\n"
    "on a macvlan link of its own there with the camera's MAC (up to 256 cameras;\n"
    "--onvif-shared-mac puts them on the interface itself), and removes them and\n"
    "the links on exit; without --interface it adds none. Every device has the\n"
    "user and password of --onvif-credentials (admin / admin without it). By device\n"
    "number n: n % 3 == 0 takes HTTP Digest and WS-Security UsernameToken, 1 Digest\n"
    "only, 2 UsernameToken only; n % 4 == 3 runs a clock hours off; n % 5 == 4\n"
    "allows anonymous reads. --list shows which is which.\n\n"
    "Signals: SIGTERM and SIGINT end it; SIGUSR1 makes every first-family device\n"
    "send a short update.";

// Check for --onvif-foreign-host and --listen. CLI11 takes an empty returned string as acceptance
// and any other string as the error message. The parsed address and port are thrown away because
// the option keeps its text.
const CLI::Validator kHostPort(
    [](std::string& text) -> std::string {
        common::Ipv4 address{};
        int port = 0;
        return parseHostPort(text, address, port)
                   ? std::string{}
                   : "'" + text + "' is not ADDRESS or ADDRESS:PORT (a dotted IPv4 address)";
    },
    "ADDRESS[:PORT]");
// Printed as the --help footer after the switches.
constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0  done (--list printed, or ended by --duration or a signal)\n"
    "  1  failed: a port, a socket or an interface address could not be set up\n"
    "  2  bad usage\n";

// Check shared by --broadcast and --bind; its description, ADDRESS, is what help shows for it.
const CLI::Validator kAddress = common::cli::ipv4Address().description("ADDRESS");

// "50-300" or "120": whole milliseconds, at most a minute.
bool parseMillisecondRange(const std::string& text, int& min, int& max) {
    // Reads one bound. With at most five digits the value stays below 100000, so the int cannot
    // overflow, and it is accepted only up to 60000. out is written even when that last test
    // fails.
    const auto number = [](std::string_view digits, int& out) {
        if (digits.empty() || digits.size() > 5) return false;
        int value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        out = value;
        return value <= 60000;
    };
    const auto dash = text.find('-');
    const std::string_view view(text);
    // A lone number is both bounds: "120" gives min = max = 120.
    if (dash == std::string::npos) {
        if (!number(view, min)) return false;
        max = min;
        return true;
    }
    // Only the first dash splits. "50-300" gives 50 and 300. "300-50" fails the order test, "-5"
    // and "50-" fail on an empty side, and "5-3-0" fails because the dash in "3-0" is not a digit.
    return number(view.substr(0, dash), min) && number(view.substr(dash + 1), max) && min <= max;
}

// A switch that adds N devices of one kind: its name, the count it sets and
// its help text. Each group lists them in the order --help shows them.
struct DeviceCountOption {
    const char* name;
    // A reference into Options, so add_option writes the parsed count straight into that field;
    // the Options object must outlive the parse.
    int& count;
    const char* help;
};

// Adds each switch to the group in list order, each limited to 0..most (100000 for the faulty
// devices, 10000 for the ONVIF ones and the quirks).
void addDeviceCounts(CLI::Option_group& group, int most,
                     std::initializer_list<DeviceCountOption> switches) {
    for (const DeviceCountOption& option : switches)
        group.add_option(option.name, option.count, option.help)->check(CLI::Range(0, most));
}

}  // namespace

// Switches that need more than a range check are bound to local strings and converted after
// app.parse, inside the same try block. Their errors then come out exactly like CLI11's own: a
// message on err and the exit code kExitUsage.
int parseOptions(int argc, const char* const* argv, Options& options, std::ostream& out,
                 std::ostream& err) {
    CLI::App app(kDescription, "devsim");
    common::cli::usePlainHelpWords(app);
    app.option_defaults()->always_capture_default();
    app.set_version_flag("--version", "devsim " DEVSIM_VERSION);
    app.footer(kExitCodes);
    // Short names for the two nested option blocks that most switches fill.
    auto& fleet = options.fleet;
    auto& sim = options.simulator;

    app.add_option("--family1", fleet.firstFamily, "First-family devices (port 4022)")
        ->check(CLI::Range(0, 1000000));
    app.add_option("--family2", fleet.secondFamily, "Second-family devices (port 4000)")
        ->check(CLI::Range(0, 1000000));
    app.add_option("--seed", fleet.seed, "Seed from which every device's settings are drawn");
    // Held as text and converted by parseSubnet once the parse has succeeded; the value here is
    // what --help shows as the default.
    std::string subnet = "10.77.0.0/16";
    app.add_option(
        "--subnet", subnet,
        "Subnet the devices' addresses, mask and gateway come from (prefix 8 to 30); the "
        "first 16 addresses are left to the test machines");
    app.add_option(
           "--jitter-ms", sim.jitterMs,
           "Each reply is sent at a random moment within this many milliseconds of the probe")
        ->check(CLI::Range(0, 600000));
    app.add_option(
           "--reply-length", sim.firstReplyLength,
           "Length of first-family replies, 50 to 100. Below 70 there is no IP mode, below 69 "
           "no DNS, below 60 no HTTP port")
        ->check(CLI::Range(50, 100));
    app.add_option("--second-reply-length", sim.secondReplyLength,
                   "Length of second-family replies, 62 to 100")
        ->check(CLI::Range(62, 100));
    app.add_option("--reboot-ms", sim.rebootMs,
                   "How long a device is silent after taking a modify command")
        ->check(CLI::Range(0, 3600000));
    app.add_flag("--ignore-commands", sim.ignoreCommands,
                 "Answer probes but take no modify command (a device whose settings cannot be "
                 "changed)");
    app.add_flag("--unicast-replies", sim.unicastReplies,
                 "Answer to the address that sent the probe instead of broadcasting");
    // Both address switches stay strings until the parse has succeeded; they are converted after
    // the try block.
    std::string broadcast = "255.255.255.255";
    app.add_option("--broadcast", broadcast, "Where broadcast replies, updates and garbage go")
        ->check(kAddress);
    std::string bind = "0.0.0.0";
    app.add_option("--bind", bind, "Local address to bind the two ports to")->check(kAddress);
    app.add_option(
           "--short-update-ms", sim.shortUpdateEveryMs,
           "Every first-family device sends a short update (reply kind 1) this often; 0 never")
        ->check(CLI::Range(0, 3600000));

    auto* faults =
        app.add_option_group("Faulty devices",
                             "Devices whose answers a scanner must ignore; each switch adds "
                             "N of each family. They are left out of --list --json.");
    addDeviceCounts(
        *faults, 100000,
        {
            {"--bad-magic", fleet.badMagic,
             "N devices answering \"DARuV\" / \"QZCam\" followed by a non-zero byte"},
            {"--truncated", fleet.truncated, "N devices answering one byte short (49 / 61 bytes)"},
            {"--oversize", fleet.oversize,
             "N devices answering with 120 bytes, more than the scanner's buffer"},
            {"--bad-kind", fleet.badKind,
             "N first-family devices answering with reply kind 2 (first family only)"},
        });
    // The garbage rate is a double rather than a device count, so it is added on its own with a
    // floating range instead of through addDeviceCounts.
    faults
        ->add_option("--garbage-rate", sim.garbagePerSecond,
                     "Random datagrams per second, alternately to both ports")
        ->check(CLI::Range(0.0, 1000000.0));

    auto* onvifGroup = app.add_option_group("ONVIF devices", "Cameras that speak ONVIF");
    onvifGroup
        ->add_option("--onvif", options.onvifFleet.count,
                     "ONVIF devices (WS-Discovery on UDP 3702, device service over HTTP)")
        ->check(CLI::Range(0, 60000));
    onvifGroup->add_option(
        "--interface", options.interfaceName,
        "Interface on which devsim adds each ONVIF device's address (as /32) and "
        "joins the discovery group; the addresses are removed on exit. No other "
        "interface is ever touched. Without it no address is added");
    onvifGroup
        ->add_option("--onvif-credentials", options.credentialsPath,
                     "File of \"user:password\" lines; ONVIF device n takes line n modulo their "
                     "number as its administrator (default admin / admin). Never printed")
        ->check(CLI::ExistingFile);
    onvifGroup->add_option(
        "--log", options.logPath,
        "Append one JSON line per ONVIF write operation received (SetScopes, "
        "SetNetworkProtocols, SetNetworkInterfaces, SetNetworkDefaultGateway, SetDNS, "
        "SystemReboot) with its values and result, as {\"time\",\"device\" (endpoint),\"ip\","
        "\"mac\",\"op\",...,\"result\"}; --listen adds a line per request it receives");
    onvifGroup->add_flag(
        "--log-refused", options.logRefused,
        "--log also holds every write a camera refused before reading it: for its credentials "
        "(result ter:NotAuthorized, or unauthenticated when none came), or as an operation "
        "other than Get... that it does not know (result ter:ActionNotSupported); so that the "
        "log shows every write any camera received");
    onvifGroup
        ->add_option("--discovery-delay-ms", options.discoveryDelayMs,
                     "An ONVIF device answers a probe at a random moment within this many "
                     "milliseconds (--reboot-ms also applies: after SystemReboot a device says "
                     "Bye, is silent that long, then comes back with its new settings and says "
                     "Hello)")
        ->check(CLI::Range(0, 60000));
    // Kept as text because it takes two forms. When it is left empty, answerMinMs and answerMaxMs
    // keep their defaults from Options.
    std::string answerMs;
    onvifGroup
        ->add_option("--onvif-answer-ms", answerMs,
                     "MIN-MAX (or MS): each SOAP answer goes out after a random time in that "
                     "range, as an embedded camera's does, and a camera works on one request at "
                     "a time: a request that comes while it is busy waits for those before it, "
                     "on any connection. Default 0 (at once)")
        ->type_name("MIN-MAX");
    // The quirk counts below are written into the same ONVIF fleet block as the group above.
    auto& onvifFleet = options.onvifFleet;
    addDeviceCounts(*onvifGroup, 10000,
                    {
                        {"--onvif-silent", onvifFleet.silent,
                         "N ONVIF devices that accept connections and never answer"},
                        {"--onvif-malformed", onvifFleet.malformed,
                         "N ONVIF devices whose service answers are malformed XML"},
                        {"--onvif-double-discovery", onvifFleet.doubleDiscovery,
                         "N ONVIF devices that answer every probe twice"},
                        {"--onvif-unreachable-xaddr", onvifFleet.unreachableXAddr,
                         "N ONVIF devices whose XAddrs list an unreachable address (192.0.2.x) "
                         "first"},
                    });

    auto* quirks = app.add_option_group(
        "ONVIF quirks",
        "Cameras as they are in the field, which a careful client must leave as they are; each "
        "switch adds N of them after the others. Those a finder reads in full (cloned-mac, dhcp, "
        "two-http-ports, extra-scopes) are in --list --json; --details lists them all, with the "
        "quirk as their fault");
    addDeviceCounts(
        *quirks, 10000,
        {
            {"--onvif-cloned-mac", onvifFleet.clonedMac,
             "N ONVIF devices that report the MAC of another (well-behaved) ONVIF device, as a "
             "cloned MAC or a two-channel encoder does; with their own MAC in the neighbour table, "
             "both addresses share one link"},
            {"--onvif-dhcp", onvifFleet.dhcp,
             "N ONVIF devices that take their address and DNS servers from DHCP (FromDHCP in "
             "GetNetworkInterfaces and GetDNS)"},
            {"--onvif-two-http-ports", onvifFleet.twoHttpPorts,
             "N ONVIF devices that serve HTTP on port 80 and on 8080 (two Port elements in "
             "GetNetworkProtocols); a SetNetworkProtocols with one HTTP port drops the other"},
            {"--onvif-https-only", onvifFleet.httpsOnly,
             "N ONVIF devices whose XAddr is https://IP/onvif/device_service, with HTTP off and "
             "HTTPS on 443 in GetNetworkProtocols; served over TLS with a self-signed certificate "
             "made at start"},
            {"--onvif-dns-fails", onvifFleet.dnsFails,
             "N ONVIF devices whose GetDNS answers with a fault (Receiver, ter:Action)"},
            {"--onvif-extra-scopes", onvifFleet.extraScopes,
             "N ONVIF devices with a second name scope (name/Zweitname%20K) and two more location "
             "scopes (location/country/Norge, location/city/Troms%C3%B8)"},
            {"--onvif-latin1-name", onvifFleet.latin1Name,
             "N ONVIF devices named \"Caméra Entrée K\" at \"Façade Süd\" whose name and "
             "location scopes percent-encode Latin-1 bytes (Cam%E9ra%20Entr%E9e%20K)"},
            {"--onvif-basic-only", onvifFleet.basicOnly,
             "N ONVIF devices that take HTTP Basic only (a 401 with a Basic challenge; no Digest, "
             "no UsernameToken, no anonymous reads)"},
            {"--onvif-foreign-xaddr", onvifFleet.foreignXAddr,
             "N ONVIF devices whose only XAddr names another host (--onvif-foreign-host) "
             "instead of their own address"},
        });
    // Collected here and copied into onvifFleet only when at least one is given, so the fleet
    // keeps its own default hosts otherwise.
    std::vector<std::string> foreignHosts;
    quirks
        ->add_option("--onvif-foreign-host", foreignHosts,
                     "HOST[:PORT] that foreign-XAddr devices name, device K taking host K modulo "
                     "their number; repeat for several (default 127.0.0.1)")
        ->check(kHostPort);
    // Each --listen entry is stored as its ADDRESS[:PORT] text in options.listeners; the check
    // only confirms the form.
    quirks
        ->add_option(
            "--listen", options.listeners,
            "ADDRESS:PORT where devsim plays a host that must never receive credentials: it "
            "answers "
            "every HTTP request with 401 and a Digest and a Basic challenge, and logs each request "
            "to --log as one JSON object with the keys time, listener, from, method, target, "
            "operation, authorization, username_token and credentials. The address is added to "
            "--interface unless it is already there (127.0.0.1 always is); repeat for several")
        ->check(kHostPort);
    onvifGroup->add_flag(
        "--onvif-shared-mac", options.sharedMac,
        "Put every ONVIF device's address on --interface itself, so that all of them share its "
        "MAC in a client's neighbour table. Without it each device (up to 256) gets a macvlan "
        "link of its own with its own MAC on --interface, so that a client's neighbour table "
        "shows the MAC the device reports; above 256 devices they share, as with this switch");

    app.add_flag("--list", options.list, "Print the devices and exit, sending nothing");
    app.add_flag("--json", options.json,
                 "With --list: a JSON array of what a scanner will show, in the shape of "
                 "`brevik scan --json` (faulty devices left out), followed by the ONVIF devices a "
                 "finder will list, in the shape of `kovra search --json` (name, location, ip, "
                 "mac, mask, gateway, dns, http_port, rtsp_port, firmware, model; texts cut to "
                 "what the finder's record holds; silent and malformed devices left out)");
    app.add_flag("--details", options.details,
                 "With --list --json: ONVIF entries keep their texts in full (as an ONVIF client "
                 "reads them) and also carry endpoint, auth (both, digest or usernametoken), "
                 "anonymous, clock_offset_s and fault, and every ONVIF device is listed");
    app.add_flag("-v,--verbose", options.verbose,
                 "Report every probe and modify command on stderr");
    app.add_option("--duration", options.durationSeconds,
                   "Exit after this many seconds; 0 runs until "
                   "SIGTERM or SIGINT")
        ->check(CLI::Range(0.0, 1e7));
    // The upper bound 1 << 30 is 1073741824 bytes; the default in Options is 32 * 1024 * 1024.
    app.add_option("--socket-buffer", options.socketBufferBytes,
                   "Bytes of kernel send and receive buffer asked for on each socket")
        ->check(CLI::Range(0, 1 << 30));

    // CLI11 reports help and version requests as exceptions, so parsing and all the checks after
    // it share one try block.
    try {
        app.parse(argc, argv);
        std::string error;
        // These checks run only after app.parse has filled every bound variable, since some of
        // them read more than one switch.
        if (!parseSubnet(subnet, fleet.subnet, error))
            throw CLI::ValidationError("--subnet", error);
        // An empty string means the switch was not given; a bad range is reported under the
        // switch's own name.
        if (!answerMs.empty() &&
            !parseMillisecondRange(answerMs, options.answerMinMs, options.answerMaxMs))
            throw CLI::ValidationError("--onvif-answer-ms",
                                       "'" + answerMs +
                                           "' is not MIN-MAX or MS in milliseconds (0 to 60000, "
                                           "MIN not above MAX)");
        if (!foreignHosts.empty()) options.onvifFleet.foreignHosts = foreignHosts;
        // --details needs --json, which needs --list, so "--list --json --details" is the only
        // form that uses all three.
        if (options.json && !options.list)
            throw CLI::ValidationError("--json", "only goes with --list");
        if (options.details && !options.json)
            throw CLI::ValidationError("--details", "only goes with --list --json");
        // The file is read during parsing rather than later, so a missing file or a bad line stops
        // the run with exit code kExitUsage.
        if (!options.credentialsPath.empty() &&
            !readCredentials(options.credentialsPath, options.onvifFleet.credentials, error))
            throw CLI::ValidationError("--onvif-credentials", error);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::CallForVersion&) {
        // Printed directly, with the same text that set_version_flag was given.
        out << "devsim " DEVSIM_VERSION "\n";
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        err << "devsim: " << e.what() << "\nRun 'devsim --help' for the switches.\n";
        return kExitUsage;
    }
    // Dereferenced without a test: the text is either the default or one that the kAddress check
    // accepted during the parse.
    options.simulator.broadcast = *common::parseDotted(broadcast);
    options.bindAddress = *common::parseDotted(bind);
    // The simulator gets the fleet's seed as well, so --seed drives both the device settings and
    // the simulator.
    options.simulator.seed = fleet.seed;
    // Returned only when parsing succeeded and nothing was printed, so the caller goes on.
    return -1;
}

// Replaces out with the pairs in file order.
bool readCredentials(const std::string& path, std::vector<std::pair<std::string, std::string>>& out,
                     std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    out.clear();
    std::string line;
    // Every line read is counted, skipped ones included, so the number in an error message is the
    // file's own line number.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Dropping a trailing carriage return lets files with CRLF line ends parse the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        // Splits at the first colon: "admin:pa:ss" gives user admin and password pa:ss, and
        // "admin:" gives an empty password, while ":x" is refused for its empty user.
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            // The line itself holds a password: say where, not what.
            error = path + " line " + std::to_string(number) + " is not \"user:password\"";
            // out keeps the pairs read before the bad line.
            return false;
        }
        out.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    }
    // A file holding only comments and blank lines is an error too.
    if (out.empty()) {
        error = path + " holds no \"user:password\" line";
        return false;
    }
    return true;
}

// Builds both fleets from the options and prints them; no socket is opened here.
int printList(const Options& options, std::ostream& out, std::ostream& err) {
    std::vector<SimDevice> devices;
    std::vector<onvif::OnvifDevice> onvifDevices;
    std::string error;
    // The ONVIF fleet is made second and is handed the plain devices already built. A failure from
    // either builder is reported with its own text and the exit code kExitUsage.
    if (!makeFleet(options.fleet, devices, error) ||
        !onvif::makeOnvifFleet(options.onvifFleet, options.fleet.seed, options.fleet.subnet,
                               devices, onvifDevices, error)) {
        err << "devsim: " << error << '\n';
        return kExitUsage;
    }
    if (options.json) {
        // ordered_json keeps each object's keys in insertion order, so the output's key order
        // follows the order in which the records were built.
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        // Only fault-free plain devices go into the JSON, each as the scanner would decode it at
        // the configured first-family reply length.
        for (const SimDevice& device : devices)
            if (device.fault == Fault::None)
                array.push_back(nlohmann::ordered_json(
                    seenByScanner(device.settings, options.simulator.firstReplyLength)));
        // An ONVIF device is included when listedByFinder accepts it; with --details, every ONVIF
        // device is included.
        for (const onvif::OnvifDevice& device : onvifDevices)
            if (options.details || onvif::listedByFinder(device))
                array.push_back(onvif::seenByFinder(device, options.details));
        out << array.dump(2) << '\n';
        return kExitOk;
    }
    // std::left stays in force on the stream, while setw applies only to the next item, so every
    // column width is set again on each row; the last column is printed unpadded.
    out << std::left << std::setw(7) << "family" << std::setw(18) << "mac" << ' ' << std::setw(16)
        << "ip" << std::setw(16) << "mask" << std::setw(16) << "gateway" << std::setw(20) << "name"
        << std::setw(6) << "http" << std::setw(8) << "mode"
        << "fault\n";
    for (const SimDevice& device : devices) {
        const auto& s = device.settings;
        // The family enum is cast so it prints as a number.
        out << std::setw(7) << static_cast<int>(s.family) << common::formatMacColon(s.mac) << ' '
            << std::setw(16) << common::formatDotted(s.ip) << std::setw(16)
            << common::formatDotted(s.mask) << std::setw(16) << common::formatDotted(s.gateway)
            << std::setw(20) << s.name << std::setw(6) << s.httpPort << std::setw(8)
            << (s.dhcp ? "dhcp" : "static") << faultName(device.fault) << '\n';
    }
    // Without ONVIF devices, the second table and its heading are left out.
    if (onvifDevices.empty()) return kExitOk;
    out << "\nONVIF\n"
        << std::setw(18) << "mac" << ' ' << std::setw(16) << "ip" << std::setw(6) << "http"
        << std::setw(15) << "auth" << std::setw(10) << "anonymous" << std::setw(10) << "clock_s"
        << std::setw(19) << "fault"
        << "name\n";
    for (const onvif::OnvifDevice& d : onvifDevices) {
        const char* auth = onvif::authName(d);
        out << common::formatMacColon(d.mac) << ' ' << std::setw(16)
            << common::formatDotted(d.network.ip) << std::setw(6) << d.network.httpPort
            << std::setw(15) << auth << std::setw(10) << (d.anonymousReads ? "yes" : "no")
            << std::setw(10) << d.clockOffset.count() << std::setw(19)
            << onvif::onvifFaultName(d.fault) << d.name << '\n';
    }
    return kExitOk;
}

}  // namespace devsim
