#pragma once
// One command-line run's engine: listening sockets, the table and the probes,
// with the engine's messages on standard error so that standard output
// carries only what the command prints.

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "scanner/app/cli/CommandLine.h"
#include "scanner/net/Scanner.h"

namespace scanner::app::cli {

using Clock = std::chrono::steady_clock;

/// Output of the diagnostics during a command-line run: all to standard error,
/// so that standard output carries only the device table.
class StderrDiagnostics final : public net::Diagnostics {
public:
    explicit StderrDiagnostics(std::ostream& err) : m_err(err) {}
    void print(const std::string& text) override { m_err << text << std::flush; }
    void messageBox(const std::string& text) override { m_err << text << '\n' << std::flush; }

private:
    std::ostream& m_err;
};

/// The engine for one command-line run: listening sockets, the table, and
/// the probes.
class Session {
public:
    Session(CliEnvironment& env, common::Ipv4 broadcast,
            const std::vector<std::string>& interfaces = {})
        : m_diagnostics(env.err), m_scanner(env.sockets, m_diagnostics, broadcast, interfaces) {
        m_scanner.table.setRowsListener(
            [this] { m_lastChange.store(Clock::now().time_since_epoch().count()); });
    }
    // The receive thread calls the listener above: stop it before the members go.
    ~Session() { m_scanner.engine.stop(); }

    /// Binds the two ports and starts receiving; false after a set-up failure
    /// (the reason is already on standard error).
    bool listen() {
        m_scanner.channel.markStart();
        if (m_scanner.engine.setUp()) return false;
        return m_scanner.engine.startLoop();
    }
    /// Sends both probes; returns how many went out somewhere (a failure's
    /// reason is already on standard error).
    int probe() {
        m_probeTime = Clock::now();
        const bool first = m_scanner.channel.sendFirstFamilyProbe();
        const bool second = m_scanner.channel.sendSecondFamilyProbe();
        return int{first} + int{second};
    }
    Clock::time_point probeTime() const { return m_probeTime; }
    net::DeviceTable& table() { return m_scanner.table; }
    net::CommandChannel& channel() { return m_scanner.channel; }
    /// Milliseconds from the last probe to the last change of the table.
    double lastEntryMs() const {
        const auto last = Clock::time_point(Clock::duration(m_lastChange.load()));
        if (last < m_probeTime) return 0;
        return std::chrono::duration<double, std::milli>(last - m_probeTime).count();
    }

private:
    StderrDiagnostics m_diagnostics;
    net::Scanner m_scanner;
    Clock::time_point m_probeTime{};
    std::atomic<Clock::rep> m_lastChange{0};
};

/// Sleeps for a number of seconds; nothing for zero or less.
void sleepFor(double seconds);

/// Checks the interfaces named with --interface: kDone when every one can be
/// used, else the exit code after saying why not on standard error.
int checkInterfaces(const std::vector<std::string>& names, CliEnvironment& env);

}  // namespace scanner::app::cli
