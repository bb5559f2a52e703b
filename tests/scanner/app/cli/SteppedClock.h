#pragma once
// Time for command-line tests that passes only when the command line waits,
// so that no test waits on the wall clock or races it.

#include <chrono>
#include <functional>
#include <utility>

#include "common/net/FakeSocketLayer.h"
#include "scanner/app/cli/CommandLine.h"

namespace testing_support {

/// Each wait of the command line gives the simulated devices their turn
/// (answering probes, taking a command), lets the receive thread take every
/// datagram queued, and then moves the clock on by the time waited.
class SteppedClock final : public scanner::app::cli::WaitClock {
public:
    explicit SteppedClock(FakeSocketLayer& sockets, std::function<void()> devicesTurn = {})
        : m_sockets(sockets), m_devicesTurn(std::move(devicesTurn)) {}
    Clock::time_point now() override { return m_now; }
    void sleepFor(Clock::duration duration) override {
        if (m_devicesTurn) m_devicesTurn();
        m_sockets.waitUntilDrained();
        m_now += duration;
    }
    /// The time the command line has waited so far.
    Clock::duration elapsed() const { return m_now - kStart; }

private:
    static constexpr Clock::time_point kStart{std::chrono::hours(1)};
    FakeSocketLayer& m_sockets;
    std::function<void()> m_devicesTurn;
    Clock::time_point m_now = kStart;
};

}  // namespace testing_support
