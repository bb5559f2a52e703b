// kovra setup: the Setup dialog's checks and request for one device, by MAC,
// with the checks a script needs before anything reaches a device.

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>

#include "finder/app/cli/CommandLine.h"
#include "finder/app/cli/Interrupts.h"
#include "finder/app/cli/Output.h"
#include "finder/app/cli/SetupChecks.h"
#include "finder/app/cli/Waiting.h"
#include "finder/model/ColumnTexts.h"
#include "finder/model/UnreadValues.h"
#include "finder/setup/SetupRecord.h"
#include "finder/setup/SetupTexts.h"
#include "finder/setup/SetupValidation.h"

namespace finder::app::cli {

namespace {

using common::formatDotted;

/// The port options' texts must be plain numbers; the dialog's range check
/// follows in validate(). The dialog's message goes to standard output as
/// every check's does, the reason to standard error.
bool portsAreDigits(const SetupArguments& args, CliEnvironment& env) {
    // Each entry pairs a port's optional text with its option name and the dialog's message, so
    // one loop covers both ports and reports the first bad one only, since it returns at once.
    const struct {
        const std::optional<std::string>& text;
        const char* option;
        const char* message;
    } ports[] = {{args.httpPort, "--http-port", setup::texts::kInvalidHttpPort},
                 {args.rtspPort, "--rtsp-port", setup::texts::kInvalidRtspPort}};
    for (const auto& port : ports) {
        // An absent option passes. A present one must be digits alone, so "8081abc" stops here,
        // and escapeControls keeps any control character in the echoed text from reaching the
        // terminal raw.
        if (!port.text || portDigits(*port.text)) continue;
        env.out << port.message << '\n' << std::flush;
        env.err << port.option << ": '" << escapeControls(*port.text)
                << "' is not a whole decimal number; give digits only. Nothing sent.\n";
        return false;
    }
    return true;
}

// Checks --name before --location and stops at the first problem; an option not given is skipped.
// labelProblem already names the option, so this adds only the closing "Nothing sent."
bool labelsAreClean(const SetupArguments& args, CliEnvironment& env) {
    for (const auto& [text, option] :
         {std::pair{&args.name, "--name"}, std::pair{&args.location, "--location"}}) {
        if (!*text) continue;
        if (auto problem = labelProblem(option, **text)) {
            env.err << *problem << " Nothing sent.\n";
            return false;
        }
    }
    return true;
}

/// The device to change: the one listed with this MAC (and at --current-ip,
/// when given). Several, or a MAC that stands for "unknown", need --current-ip.
std::optional<kovra::RecordFields> chooseDevice(const std::vector<kovra::RecordFields>& records,
                                                const common::Mac& mac,
                                                const std::optional<common::Ipv4>& currentIp,
                                                CliEnvironment& env) {
    // A record matches on MAC and, when --current-ip was given, on IP too, so a wrong --current-ip
    // ends in "was found" rather than in a choice.
    std::vector<kovra::RecordFields> matches;
    for (const auto& r : records)
        if (r.mac == mac && (!currentIp || r.ip == *currentIp)) matches.push_back(r);
    const std::string macText = common::formatMacColon(mac);
    if (matches.empty()) {
        env.out << "No device with MAC " << macText;
        if (currentIp) env.out << " at " << formatDotted(*currentIp);
        env.out << " was found.\n";
        return std::nullopt;
    }
    const bool unknownMac = mac == common::Mac{};
    if (matches.size() == 1 && (!unknownMac || currentIp)) return matches.front();
    if (unknownMac)
        env.err << macText << " is the MAC of devices whose own MAC is unknown:";
    else
        env.err << "Several devices answer with MAC " << macText << ":";
    for (std::size_t i = 0; i < matches.size(); ++i)
        env.err << (i == 0 ? " " : ", ") << describeDevice(matches[i]);
    env.err << ". Give --current-ip ADDRESS to say which one to change; nothing sent.\n";
    return std::nullopt;
}

/// Another listed device that already has this address.
std::optional<kovra::RecordFields> addressOwner(const std::vector<kovra::RecordFields>& records,
                                                const kovra::RecordFields& device,
                                                const common::Ipv4& ip) {
    // The device itself is recognised by MAC and IP together, so another record that shares its
    // MAC but sits at the wanted address still counts as an owner.
    for (const auto& r : records)
        if (r.ip == ip && !(r.mac == device.mac && r.ip == device.ip)) return r;
    return std::nullopt;
}

/// What goes to the device, one "field: before -> after" per change.
std::vector<std::string> changeLines(const setup::SetupForm& before, const setup::SetupForm& after,
                                     const model::UnreadValues& unread) {
    std::vector<std::string> lines;
    const auto add = [&](const char* field, bool wasUnread, const std::string& was,
                         const std::string& now) {
        // A field is listed when its text changes, or when its old value was never read and the
        // new text is not empty. So an unread port that is given the same text still shows as
        // "unknown -> 80".
        if (was != now || (wasUnread && !now.empty()))
            lines.push_back(std::string(field) + ": " + (wasUnread ? "unknown" : was) + " -> " +
                            now);
    };
    // Both sides are escaped before the comparison, so a control character appears as its escape
    // in the listed change.
    add("name", false, escapeControls(before.deviceName), escapeControls(after.deviceName));
    add("location", false, escapeControls(before.deviceLocation),
        escapeControls(after.deviceLocation));
    add("http_port", unread.httpPort, before.httpPort, after.httpPort);
    add("rtsp_port", unread.rtspPort, before.rtspPort, after.rtspPort);
    // Addresses are compared as values before any text is made, so an unread address given its
    // current value is never listed, unlike an unread port.
    const auto address = [&](const char* field, bool wasUnread, const common::Ipv4& was,
                             const common::Ipv4& now) {
        if (was != now) add(field, wasUnread, formatDotted(was), formatDotted(now));
    };
    // ip is never marked unread here.
    address("ip", false, before.ip, after.ip);
    address("mask", unread.mask, before.mask, after.mask);
    address("gateway", unread.gateway, before.gateway, after.gateway);
    address("dns1", unread.dns1, before.dns1, after.dns1);
    address("dns2", unread.dns2, before.dns2, after.dns2);
    return lines;
}

// runSetup calls this only when Ctrl-C was pressed during the write, so the user sees what may
// have been half applied.
void printChanges(std::ostream& err, const kovra::RecordFields& device,
                  const std::vector<std::string>& lines) {
    err << "Handed to the library for " << common::formatMacColon(device.mac) << " ("
        << describeDevice(device) << "):\n";
    for (const auto& line : lines) err << "  " << line << '\n';
}

}  // namespace

// Returns kUsage for a bad MAC, an unreadable password or no change, kDone only when the library
// reports KOVRA_SETUP_SUCCESS, and kRefused for every other check or failure.
int runSetup(const SetupArguments& args, CliEnvironment& env) {
    // Both values are read before either is tested; either failing ends with kUsage before any
    // network step.
    const auto mac = common::parseMac(args.mac);
    const auto password = readPassword(args.passwordFile, env);
    if (!mac || !password) return kUsage;
    // The text checks run before the interface check and the search, so a bad option is refused
    // without touching the network.
    if (!portsAreDigits(args, env) || !labelsAreClean(args, env)) return kRefused;
    if (!haveUsableInterface(env)) return kRefused;
    // Credentials are handed over before the search, so the records it returns are the ones the
    // library gets with this login.
    offerCredentials(args.user, *password, env);

    // The record must hold the device's current values, so search first.
    const auto records = searchOnce(binding::kSearchDuration, env);
    if (!records) return kRefused;
    const std::optional<common::Ipv4> currentIp =
        args.currentIp ? common::parseDotted(*args.currentIp) : std::nullopt;
    const auto found = chooseDevice(*records, *mac, currentIp, env);
    if (!found) return kRefused;
    kovra::RecordFields record = *found;
    // Taken from the record before any edit, so changeLines can show never-read values as
    // "unknown".
    const model::UnreadValues unread = model::unreadValues(record);

    // atOpen must stay as opened, because changeLines and writeForm both compare the edited form
    // against it.
    const setup::SetupForm atOpen = setup::formFromRecord(record);
    setup::SetupForm form = atOpen;
    form.userName = args.user;
    form.password = *password;
    if (args.name) form.deviceName = *args.name;
    if (args.location) form.deviceLocation = *args.location;
    // Ports as the number they name, so "080" for a device on 80 is no change.
    if (args.httpPort) form.httpPort = std::to_string(*portDigits(*args.httpPort));
    if (args.rtspPort) form.rtspPort = std::to_string(*portDigits(*args.rtspPort));
    // The address options are dereferenced unchecked here, so each given address must already
    // parse.
    if (args.ip) form.ip = *common::parseDotted(*args.ip);
    if (args.mask) form.mask = *common::parseDotted(*args.mask);
    if (args.gateway) form.gateway = *common::parseDotted(*args.gateway);
    if (args.dns1) form.dns1 = *common::parseDotted(*args.dns1);
    if (args.dns2) form.dns2 = *common::parseDotted(*args.dns2);

    // The dialog's checks, on the fields given only: a device's own values
    // (an unread RTSP port, a long name it already has) are not the user's.
    setup::CheckedFields checked;
    checked.httpPort = args.httpPort.has_value();
    checked.rtspPort = args.rtspPort.has_value();
    checked.deviceName = args.name.has_value();
    checked.deviceLocation = args.location.has_value();
    checked.gateway = args.gateway.has_value();
    const auto check = setup::validate(form, env.userCodeset, checked);
    // A refusal prints the dialog's own message and ends before any change list is made or
    // anything is written.
    if (check.message) {
        env.out << *check.message << '\n' << std::flush;
        return kRefused;
    }

    const auto changes = changeLines(atOpen, form, unread);
    // Nothing to send gives kUsage rather than kRefused.
    if (changes.empty()) {
        env.err << "No change: " << common::formatMacColon(record.mac) << " ("
                << describeDevice(record) << ") already has these settings; nothing sent.\n";
        return kUsage;
    }

    AddressPlan plan;
    plan.ip = form.ip;
    plan.ipGiven = args.ip.has_value();
    plan.maskGiven = args.mask.has_value();
    plan.gatewayGiven = args.gateway.has_value();
    // A mask or gateway the user did not give enters the plan only when the device reported it. An
    // unread one stays nullopt, so neither addressRefusal nor gatewayOutsideSubnet judges a value
    // nobody knows.
    if (plan.maskGiven || !unread.mask) plan.mask = form.mask;
    if (plan.gatewayGiven || !unread.gateway) plan.gateway = form.gateway;
    if (auto why = addressRefusal(plan)) {
        env.err << *why << '\n';
        return kRefused;
    }
    // gatewayOutsideSubnet is true only when the gateway is known, so *plan.gateway holds in the
    // message; --yes lets the setup go ahead anyway.
    if (gatewayOutsideSubnet(plan) && !args.yes) {
        env.err << "--gateway: " << formatDotted(*plan.gateway) << " is outside "
                << formatDotted(plan.ip) << "/" << formatDotted(*plan.mask)
                << ", so the device could not reach it; pass --yes to send anyway.\n";
        return kRefused;
    }
    // Checked only when --ip moves the device to a new address; addressOwner skips the device's
    // own record, so the device never counts as its own owner.
    if (args.ip && form.ip != record.ip)
        if (const auto owner = addressOwner(*records, record, form.ip); owner && !args.yes) {
            env.err << "--ip: " << formatDotted(form.ip) << " is the address of "
                    << common::formatMacColon(owner->mac) << " (" << describeDevice(*owner)
                    << ") in this search; two devices with one address are both hard to reach. "
                       "Pass --yes to send anyway.\n";
            return kRefused;
        }
    // Only a note, not a refusal: with a new IP or mask and a gateway neither given nor read, the
    // subnet check above had nothing to compare.
    if ((args.ip || args.mask) && !plan.gatewayGiven && !plan.gateway)
        env.err << "Note: the device's gateway was not read, so it could not be checked "
                   "against the new subnet.\n";

    // Runs after every check, so a refused setup never changes record; printChanges below
    // describes the device through *found, the record as searched.
    setup::writeForm(record, form, atOpen, env.userCodeset);

    bool done = false;
    std::uint32_t code = 0;
    binding::RequesterToken token;
    // Ctrl-C from here on waits for the device's write to finish.
    std::optional<InterruptCatcher> catcher;
    // When no catcher is installed, env.interrupts, if set, supplies the counter instead.
    if (env.catchInterrupts) catcher.emplace();
    const std::atomic<int>& interrupts =
        env.interrupts ? *env.interrupts : InterruptCatcher::count();
    // Presses are counted from here, so a Ctrl-C before the write started does not count.
    const int interruptsBefore = interrupts.load();
    int noticed = 0;
    bool stopped = false;
    // The first press only prints the warning; the second ends the wait. For example, one press
    // gives pressed 1, noticed 1 and stopped false; a second gives pressed 2, so stopped is true
    // and pumpUntil returns false.
    const auto stopWaiting = [&] {
        const int pressed = interrupts.load() - interruptsBefore;
        if (pressed > noticed && noticed == 0)
            env.err << "kovra: the device is being written; waiting for it to finish so that "
                       "it is not left half-configured (Ctrl-C again to stop waiting).\n"
                    << std::flush;
        noticed = pressed;
        stopped = pressed >= 2;
        return stopped;
    };
    env.library.setDuration(args.duration);
    // The completion sets code and done, which pumpUntil watches while it runs posted completions
    // on this thread.
    env.library.setup(record, token, [&](std::uint32_t result) {
        code = result;
        done = true;
    });
    // The wait allows the library's duration plus env.grace; for example, 3000 ms with a 2000 ms
    // grace reports 5 s.
    const auto limit = std::chrono::milliseconds(args.duration) + env.grace;
    const bool finished = pumpUntil(env, done, limit, stopWaiting);
    if (noticed > 0) printChanges(env.err, *found, changes);
    // A stop is tested before the timeout because both make pumpUntil return false.
    if (stopped) {
        env.err << "kovra: stopped waiting; the device's answer is unknown. Search again to "
                   "see its settings.\n";
        return kRefused;
    }
    if (!finished) {
        env.err << "kovra: the search library did not report the setup result within "
                << limit.count() / 1000.0 << " s.\n";
        return kRefused;
    }
    // Any code other than KOVRA_SETUP_SUCCESS, with or without a message, returns kRefused.
    if (const auto message = setup::texts::resultMessage(code)) {
        env.out << *message << '\n' << std::flush;
    } else {
        env.err << "kovra: the library answered with code " << code
                << ", which has no message; the outcome is unknown.\n";
    }
    return code == KOVRA_SETUP_SUCCESS ? kDone : kRefused;
}

}  // namespace finder::app::cli
