// kovra setup: the Setup dialog's checks and request for one device, by MAC.

#include <algorithm>
#include <ostream>

#include "finder/app/cli/CommandLine.h"
#include "finder/app/cli/Waiting.h"
#include "finder/setup/SetupRecord.h"
#include "finder/setup/SetupTexts.h"
#include "finder/setup/SetupValidation.h"

namespace finder::app::cli {

int runSetup(const SetupArguments& args, CliEnvironment& env) {
    const auto mac = common::parseMac(args.mac);
    const auto password = readPassword(args.passwordFile, env);
    if (!mac || !password) return kUsage;
    offerCredentials(args.user, *password, env);

    // The record must hold the device's current values, so search first.
    const auto records = searchOnce(binding::kSearchDuration, env);
    if (!records) return kRefused;
    const auto found = std::find_if(records->begin(), records->end(),
                                    [&](const auto& r) { return r.mac == *mac; });
    if (found == records->end()) {
        env.out << "No device with MAC " << common::formatMacColon(*mac) << " was found.\n";
        return kRefused;
    }
    kovra::RecordFields record = *found;

    setup::SetupForm form = setup::formFromRecord(record);
    form.userName = args.user;
    form.password = *password;
    if (args.name) form.deviceName = *args.name;
    if (args.location) form.deviceLocation = *args.location;
    if (args.httpPort) form.httpPort = *args.httpPort;
    if (args.rtspPort) form.rtspPort = *args.rtspPort;
    if (args.ip) form.ip = *common::parseDotted(*args.ip);
    if (args.mask) form.mask = *common::parseDotted(*args.mask);
    if (args.gateway) form.gateway = *common::parseDotted(*args.gateway);
    if (args.dns1) form.dns1 = *common::parseDotted(*args.dns1);
    if (args.dns2) form.dns2 = *common::parseDotted(*args.dns2);

    const auto check = setup::validate(form, env.userCodeset);
    if (check.message) {
        env.out << *check.message << '\n' << std::flush;
        return kRefused;
    }
    setup::writeForm(record, form, setup::formFromRecord(record), env.userCodeset);

    bool done = false;
    std::uint32_t code = 0;
    binding::RequesterToken token;
    env.library.setDuration(args.duration);
    env.library.setup(record, token, [&](std::uint32_t result) {
        code = result;
        done = true;
    });
    const auto limit = std::chrono::milliseconds(args.duration) + env.grace;
    if (!pumpUntil(env, done, limit)) {
        env.err << "kovra: the search library did not report the setup result within "
                << limit.count() / 1000.0 << " s.\n";
        return kRefused;
    }
    if (const auto message = setup::texts::resultMessage(code)) {
        env.out << *message << '\n' << std::flush;
    } else {
        env.err << "kovra: the library answered with code " << code
                << ", which has no message; the outcome is unknown.\n";
    }
    return code == setup::texts::kResultSuccess ? kDone : kRefused;
}

}  // namespace finder::app::cli
