/*
 * Writes time-stamped one-line events to a test sink, to standard error or to a file named by an
 * environment variable; a default Trace has neither, so enabled() is false and line() returns at
 * once.
 */
#include "searchlib/Trace.h"

#include <cstdlib>
#include <cstring>

namespace searchlib {

Trace::Trace(std::function<void(std::string_view)> sink) : m_sink(std::move(sink)) {}

Trace::~Trace() {
    // Standard error is borrowed, so only a file opened here is closed.
    if (m_file && m_ownsFile) std::fclose(m_file);
}

std::unique_ptr<Trace> Trace::fromEnvironment() {
    auto trace = std::make_unique<Trace>();
    const char* target = std::getenv("KOVRA_TRACE");
    if (!target || !*target) return trace;
    if (std::strcmp(target, "-") == 0) {
        trace->m_file = stderr;
        return trace;
    }
    // Appended, so that the search and the setup after it share one file.
    trace->m_file = std::fopen(target, "ae");
    // A failed open leaves m_file null, so the trace quietly stays disabled.
    trace->m_ownsFile = trace->m_file != nullptr;
    // Line buffering sends each finished line to the file as soon as it is written.
    if (trace->m_file) std::setvbuf(trace->m_file, nullptr, _IOLBF, 0);
    return trace;
}

void Trace::line(std::string_view text) {
    if (!enabled()) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_opened);
    char stamp[32];
    // The elapsed milliseconds split into seconds and milliseconds: 12345 ms prints as 12,
    // right-aligned in seven columns, then .345.
    std::snprintf(stamp, sizeof stamp, "kovra %7lld.%03lld ",
                  static_cast<long long>(elapsed.count() / 1000),
                  static_cast<long long>(elapsed.count() % 1000));
    std::string out = stamp;
    // One event, one line: a device's text cannot break the trace into more.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Newlines, tabs, other control bytes and DEL become '?'; bytes from 0x80 up pass through,
        // so UTF-8 text stays readable.
        out += (byte < 0x20 || byte == 0x7f) ? '?' : c;
    }
    out += '\n';
    if (m_sink) m_sink(out);
    if (m_file) std::fwrite(out.data(), 1, out.size(), m_file);
}

}  // namespace searchlib
