#pragma once
// Where the engine's texts go: lines on standard output (send diagnostics) and
// message boxes (set-up failures). The dialog puts message boxes on screen;
// the command line and tests capture them.

#include <string>

namespace scanner::net {

class Diagnostics {
public:
    virtual ~Diagnostics() = default;
    /// One line for standard output; the text carries its own "\n".
    virtual void print(const std::string& text) = 0;
    /// A modal message box without owner, the default caption and an OK button.
    virtual void messageBox(const std::string& text) = 0;
};

/// Standard output for lines; message boxes become lines on standard error.
class ConsoleDiagnostics final : public Diagnostics {
public:
    void print(const std::string& text) override;
    void messageBox(const std::string& text) override;
};

/// printf-style formatting of the engine's fixed texts with one or two numbers.
std::string formatText(const char* format, int value);
std::string formatText(const char* format, int first, int second);

}  // namespace scanner::net
