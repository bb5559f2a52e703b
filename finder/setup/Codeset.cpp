/*
 * Converts UTF-8 text into the locale's character set with iconv, refusing rather than
 * substituting any unconvertible character.
 */
#include "finder/setup/Codeset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <vector>

namespace finder::setup {

Codeset Codeset::current() {
    const char* name = nl_langinfo(CODESET);
    // A null or empty nl_langinfo answer falls back to a fixed set name.
    return Codeset(name && *name ? name : "ANSI_X3.4-1968");
}

std::optional<std::string> Codeset::encode(std::string_view utf8) const {
    iconv_t cd = iconv_open(m_name.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    // iconv needs writable input, so the text is copied.
    std::vector<char> input(utf8.begin(), utf8.end());
    char* in = input.data();
    std::size_t inLeft = input.size();
    bool ok = true;
    while (inLeft > 0) {
        char buffer[256];
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG means only that the buffer filled; its output is already appended, so the loop
        // goes on.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ: no form in this set; EINVAL: cut-off UTF-8
            break;
        }
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace finder::setup
