/*
 * Turns the finder's own start-up arguments into one StartupAction plus the list of arguments it
 * did not understand. Each argument loses its "--", "/" or "-" prefix and is lower-cased before it
 * is compared. A later recognised switch replaces the action set by an earlier one.
 */
#include "finder/app/StartupOptions.h"

#include <algorithm>
#include <cctype>

namespace finder::app {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

StartupOptions parseStartupOptions(const std::vector<std::string>& arguments) {
    StartupOptions options;
    for (const auto& argument : arguments) {
        std::string name = argument;
        // rfind at position 0 is a prefix test. It runs before the one-character prefixes, so
        // "--register" loses both dashes and not just one.
        if (name.rfind("--", 0) == 0)
            name.erase(0, 2);
        else if (!name.empty() && (name[0] == '/' || name[0] == '-'))
            name.erase(0, 1);
        else {
            // An argument without a prefix is kept as given, the empty argument included, and is
            // not compared with any switch name.
            options.unknown.push_back(argument);
            continue;
        }
        // For example, "/RegServer" becomes "regserver" here and selects Register.
        name = lower(name);
        if (name == "regserver" || name == "register")
            options.action = StartupAction::Register;
        else if (name == "unregserver" || name == "unregister")
            options.action = StartupAction::Unregister;
        else if (name == "embedding" || name == "automation")
            options.action = StartupAction::Server;
        else
            options.unknown.push_back(argument);
    }
    return options;
}

}  // namespace finder::app
