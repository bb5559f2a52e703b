#pragma once
// The clock the library's parts read: the steady clock for deadlines and
// windows, the wall clock for a device's clock offset. Tests step a fake
// one, so admission, windows and deadlines run without sleeping.

#include <chrono>
#include <cstdint>

namespace searchlib {

class LibraryClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~LibraryClock() = default;
    virtual TimePoint now() const = 0;
    /// Seconds since 1970-01-01 UTC.
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
};

class SystemClock final : public LibraryClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now();
    }
};

}  // namespace searchlib
