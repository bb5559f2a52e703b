#pragma once
// A library clock that moves only when a test (or the fake transport's poll)
// steps it: windows and deadlines without sleeping.

#include <chrono>

#include "searchlib/LibraryClock.h"

namespace searchlib::testing {

class SteppedClock final : public LibraryClock {
public:
    TimePoint now() const override { return m_now; }
    std::chrono::system_clock::time_point wallNow() const override {
        return m_wallStart + (m_now - m_start);
    }
    void advance(std::chrono::milliseconds step) { m_now += step; }
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start);
    }

private:
    TimePoint m_start{std::chrono::hours(1)};
    TimePoint m_now = m_start;
    std::chrono::system_clock::time_point m_wallStart = std::chrono::system_clock::now();
};

}  // namespace searchlib::testing
