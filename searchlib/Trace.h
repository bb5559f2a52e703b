#pragma once
// The opt-in field trace: one line per thing the library did, so that "why
// is this camera missing?" has an answer. KOVRA_TRACE names a file to append
// to, or "-" for standard error; it is read each time a search or setup
// starts. Lines never hold a password, a nonce's answer, a digest or an
// Authorization header: callers pass only names, addresses, operations and
// outcomes.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace searchlib {

class Trace {
public:
    /// Writes nothing.
    Trace() = default;
    /// Every line goes to sink (tests).
    explicit Trace(std::function<void(std::string_view)> sink);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    /// The trace KOVRA_TRACE asks for; a Trace that writes nothing when it
    /// is unset, empty or names a file that cannot be opened.
    static std::unique_ptr<Trace> fromEnvironment();

    bool enabled() const { return m_file || m_sink; }
    /// One line, with the time since the trace was opened in front.
    void line(std::string_view text);

private:
    std::FILE* m_file = nullptr;
    bool m_ownsFile = false;
    std::function<void(std::string_view)> m_sink;
    std::chrono::steady_clock::time_point m_opened = std::chrono::steady_clock::now();
};

}  // namespace searchlib
