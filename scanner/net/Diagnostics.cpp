#include "scanner/net/Diagnostics.h"

#include <cstdio>

namespace scanner::net {

void ConsoleDiagnostics::print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void ConsoleDiagnostics::messageBox(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::string formatText(const char* format, int value) {
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string formatText(const char* format, int first, int second) {
    char text[256];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

}  // namespace scanner::net
