#pragma once
// One command-line run's engine: listening sockets, the table and the probes,
// with the engine's messages on standard error so that standard output
// carries only what the command prints.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "scanner/app/UiTexts.h"
#include "scanner/app/cli/CommandLine.h"
#include "scanner/net/Scanner.h"

namespace scanner::app::cli {

using Clock = std::chrono::steady_clock;

/// Output of the diagnostics during a command-line run: all to standard error,
/// so that standard output carries only the device table. A send failure is
/// told once: both probes, and every later round, fail for the same reason
/// when no interface can send, and the repeats buried the hint below them.
class StderrDiagnostics final : public net::Diagnostics {
public:
    explicit StderrDiagnostics(std::ostream& err) : m_err(err) {}
    void print(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        if (!m_printed.insert(text).second) return;
        m_err << text << std::flush;
    }
    void messageBox(const std::string& text) override {
        m_err << withPortInUseAdvice(text) << '\n' << std::flush;
    }

private:
    std::ostream& m_err;
    std::mutex m_mutex;  // the receive thread prints too
    std::set<std::string> m_printed;
};

/// The device table merges the two ports by MAC address, so a first-family
/// and a second-family device that share one MAC show as one entry whose
/// family follows the latest reply. This keeps each family apart, so that a
/// command only ever goes to the device that was found.
class FamilyWatch {
public:
    explicit FamilyWatch(bool keepEntries) : m_keepEntries(keepEntries) {}

    /// Receive thread: one accepted reply.
    void observe(const protocol::DeviceReply& reply, net::HeardOn heardOn) {
        {
            std::lock_guard lock(m_mutex);
            Heard& heard = m_heard[reply.mac];
            (reply.family == protocol::Family::First ? heard.first : heard.second) = true;
        }
        if (m_keepEntries) table(reply.family).apply(reply, heardOn);
    }
    /// MAC addresses heard on both ports, in MAC order.
    std::vector<common::Mac> heardOnBoth() const {
        std::lock_guard lock(m_mutex);
        std::vector<common::Mac> out;
        for (const auto& [mac, heard] : m_heard)
            if (heard.first && heard.second) out.push_back(mac);
        return out;
    }
    /// The device of one family with this MAC address (only with keepEntries).
    std::optional<net::DeviceEntry> find(const common::Mac& mac, protocol::Family family) const {
        return m_tables[index(family)].findByMac(mac);
    }
    /// Every device of one family with this MAC address, one per interface
    /// (only with keepEntries).
    std::vector<net::DeviceEntry> findAll(const common::Mac& mac, protocol::Family family) const {
        std::vector<net::DeviceEntry> devices;
        for (auto& entry : m_tables[index(family)].findAllByMac(mac)) {
            // On one interface one MAC is one device (an address beginning
            // with 0 gives it an entry per reply).
            const bool known = std::any_of(devices.begin(), devices.end(), [&](const auto& d) {
                return d.interfaceIndex == entry.interfaceIndex;
            });
            if (!known) devices.push_back(std::move(entry));
        }
        return devices;
    }
    void clear() {
        {
            std::lock_guard lock(m_mutex);
            m_heard.clear();
        }
        for (auto& t : m_tables) t.clear();
    }

private:
    static std::size_t index(protocol::Family family) {
        return family == protocol::Family::First ? 0 : 1;
    }
    net::DeviceTable& table(protocol::Family family) { return m_tables[index(family)]; }

    const bool m_keepEntries;
    mutable std::mutex m_mutex;
    /// Which ports each MAC address answered on.
    struct Heard {
        bool first = false;
        bool second = false;
    };
    std::map<common::Mac, Heard> m_heard;
    std::array<net::DeviceTable, 2> m_tables;
};

/// The engine for one command-line run: listening sockets, the table, and
/// the probes.
class Session {
public:
    /// keepFamilyEntries: also keep each family's devices apart (for `set`).
    Session(CliEnvironment& env, common::Ipv4 broadcast,
            const std::vector<std::string>& interfaces = {}, bool keepFamilyEntries = false)
        : m_clock(env.clock),
          m_diagnostics(env.err),
          m_families(keepFamilyEntries),
          m_scanner(env.sockets, m_diagnostics, broadcast, interfaces) {
        m_scanner.table.setRowsListener(
            [this] { m_lastChange.store(Clock::now().time_since_epoch().count()); });
        m_scanner.table.setReplyObserver(
            [this](const protocol::DeviceReply& reply, net::HeardOn heardOn) {
                m_families.observe(reply, heardOn);
            });
    }
    // The receive thread calls the listener above: stop it before the members go.
    ~Session() { m_scanner.engine.stop(); }

    /// Binds the two ports and starts receiving; false after a set-up failure
    /// (the reason is already on standard error).
    bool listen() {
        // The dialog's start path, without its first probes: the command
        // line times its own.
        return m_scanner.engine.start(net::ReceiveEngine::StartPlan::commandLine()) &&
               m_scanner.engine.waitForSetUp();
    }
    /// Sends both probes; returns how many went out somewhere (a failure's
    /// reason is already on standard error).
    int probe() {
        m_probeTime = Clock::now();
        m_probeWaitTime = m_clock.now();
        const bool first = m_scanner.channel.sendProbe(protocol::Family::First);
        const bool second = m_scanner.channel.sendProbe(protocol::Family::Second);
        return int{first} + int{second};
    }
    /// How many interfaces the probes go out on (0 when they take the routing
    /// table's way).
    std::size_t probedInterfaceCount() { return m_scanner.sender.sendInterfaces().size(); }
    /// When the last probe went out, on the clock the command line waits on.
    WaitClock::Clock::time_point probeTime() const { return m_probeWaitTime; }
    net::DeviceTable& table() { return m_scanner.table; }
    FamilyWatch& families() { return m_families; }
    net::CommandChannel& channel() { return m_scanner.channel; }
    /// Forgets every device heard, before a new probe.
    void forget() {
        m_scanner.table.clear();
        m_families.clear();
    }
    /// Milliseconds from the last probe to the last change of the table.
    double lastEntryMs() const {
        const auto last = Clock::time_point(Clock::duration(m_lastChange.load()));
        if (last < m_probeTime) return 0;
        return std::chrono::duration<double, std::milli>(last - m_probeTime).count();
    }

private:
    WaitClock& m_clock;
    StderrDiagnostics m_diagnostics;
    FamilyWatch m_families;  // before the scanner, whose receive thread feeds it
    net::Scanner m_scanner;
    Clock::time_point m_probeTime{};  // the steady clock, for the statistics
    WaitClock::Clock::time_point m_probeWaitTime{};
    std::atomic<Clock::rep> m_lastChange{0};
};

/// Checks the interfaces named with --interface: kDone when every one can be
/// used, else the exit code after saying why not on standard error.
int checkInterfaces(const std::vector<std::string>& names, CliEnvironment& env);

}  // namespace scanner::app::cli
