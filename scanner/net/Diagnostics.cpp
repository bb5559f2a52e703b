#include "scanner/net/Diagnostics.h"

#include <cstdio>
#include <initializer_list>

namespace scanner::net {

void ConsoleDiagnostics::print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void ConsoleDiagnostics::messageBox(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

namespace {

// Each "%d" takes the next number; nothing else in the text is special, so a
// text can never read arguments it was not given.
std::string substitute(std::string_view format, std::initializer_list<int> values) {
    std::string text;
    auto next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' &&
            next != values.end()) {
            text += std::to_string(*next++);
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

}  // namespace

std::string formatText(std::string_view format, int value) {
    return substitute(format, {value});
}

std::string formatText(std::string_view format, int first, int second) {
    return substitute(format, {first, second});
}

}  // namespace scanner::net
