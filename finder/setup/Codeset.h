#pragma once
// The 8-bit character set that user names and passwords are stored in. On
// Windows that was the thread's ANSI code page; here it is the character set of
// the user's locale (LC_CTYPE), so a device sees the bytes a local tool would send.

#include <optional>
#include <string>
#include <string_view>

namespace finder::setup {

class Codeset {
public:
    /// The locale's character set as the C library names it ("UTF-8", "ISO-8859-1", ...).
    static Codeset current();
    explicit Codeset(std::string name) : m_name(std::move(name)) {}

    const std::string& name() const { return m_name; }
    /// The UTF-8 text in this character set; nullopt when a character has no
    /// form in it or the text is not valid UTF-8. Never substitutes silently.
    std::optional<std::string> encode(std::string_view utf8) const;

private:
    std::string m_name;
};

}  // namespace finder::setup
