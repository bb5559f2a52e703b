/*
 * Recognises Qt's standard options by name, with or without a value, and either drops them from
 * the arguments or reports whether one names a platform. Both loops step through argv using
 * qtOptionLength, so a value that follows its option is skipped along with it and is never read as
 * an option itself.
 */
#include "common/QtOptions.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace common {

namespace {

// Options of QGuiApplication, QApplication and the X11 platform that take a value.
constexpr std::array<std::string_view, 15> kWithValue{
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "name",          "title",  "qmljsdebugger"};
// Options that stand alone.
constexpr std::array<std::string_view, 5> kFlags{"reverse", "widgetcount", "nograb", "dograb",
                                                 "sync"};

/// The option's name without its leading dash or dashes; empty when not an option.
std::string_view optionName(std::string_view argument) {
    if (argument.size() < 2 || argument[0] != '-') return {};
    // One dash or two are stripped alike; a lone "-" is too short and returns empty, and "--"
    // becomes empty after stripping.
    argument.remove_prefix(argument[1] == '-' ? 2 : 1);
    return argument;
}

bool contains(const auto& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

int qtOptionLength(int argc, const char* const* argv, int index) {
    // Index 0 is the program name and is never treated as an option.
    if (index < 1 || index >= argc || !argv[index]) return 0;
    const std::string_view name = optionName(argv[index]);
    if (name.empty()) return 0;
    // Flags are checked before any '=' is looked for, so "-reverse=x" falls through and, because
    // "reverse" takes no value, counts as no option.
    if (contains(kFlags, name)) return 1;
    if (const auto equals = name.find('='); equals != std::string_view::npos)
        return contains(kWithValue, name.substr(0, equals)) ? 1 : 0;
    if (!contains(kWithValue, name)) return 0;
    // When the value is missing at the end, the option counts as none and stays among the
    // program's own arguments. Any following argument counts as the value, even one starting with
    // '-'.
    return index + 1 < argc ? 2 : 0;
}

std::vector<std::string> withoutQtOptions(int argc, const char* const* argv) {
    std::vector<std::string> kept;
    for (int i = 1; i < argc;) {
        // A nonzero length skips the option together with its value.
        if (const int length = qtOptionLength(argc, argv, i)) {
            i += length;
            continue;
        }
        kept.emplace_back(argv[i]);
        ++i;
    }
    return kept;
}

bool namesQtPlatform(int argc, const char* const* argv) {
    for (int i = 1; i < argc;) {
        const int length = qtOptionLength(argc, argv, i);
        if (length == 0) {
            ++i;
            continue;
        }
        std::string_view name = optionName(argv[i]);
        // The "=value" part is cut off so "-platform=offscreen" matches as well; find returns npos
        // when there is no '=', and substr then keeps the whole name.
        name = name.substr(0, name.find('='));
        if (name == "platform" || name == "display") return true;
        i += length;
    }
    return false;
}

}  // namespace common
