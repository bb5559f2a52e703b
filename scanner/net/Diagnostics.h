#pragma once
// Where the engine's texts go: lines on standard output (send diagnostics) and
// message boxes (set-up failures). The dialog puts message boxes on screen;
// the command line and tests capture them.

#include <string>
#include <string_view>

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

/// The engine's fixed texts with one or two numbers: each "%d" in format, in
/// order, becomes the next number in decimal (as printf would write it).
std::string formatText(std::string_view format, int value);
std::string formatText(std::string_view format, int first, int second);

}  // namespace scanner::net
