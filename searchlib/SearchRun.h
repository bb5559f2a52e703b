#pragma once
// One search, after the probes have gone out: which devices answered, from
// where, and the reads that fill their records.
//
// Devices are merged by endpoint reference and answering address: two
// devices that share an endpoint (cloned firmware) are two devices, and a
// MAC never merges anything. Each device is admitted for reading when a
// connection is free, tries its addresses one after another (the one its
// answer came from first), then reads its settings one request at a time
// over one kept-alive connection. A Bye abandons its reads; a Hello at new
// addresses reads it afresh. The search is over at its deadline, or once the
// probes are out, the quiet window has passed and no device is being read.
//
// Single-threaded: the worker calls it between polls of the transport, whose
// completions drive the reads. Nothing here sleeps or reads a clock but the
// one in the context.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "searchlib/FoundDevice.h"
#include "searchlib/SoapCall.h"

namespace searchlib {

/// The order a device's addresses are tried in: those at the address its
/// answer came from, then (when none is) that address with the first XAddr's
/// port and path, then the others on the sender's subnet, then the rest.
/// `from` 0.0.0.0 means unknown: the listed order is kept.
std::vector<ServiceUrl> candidateAddresses(const std::vector<ServiceUrl>& listed,
                                           const std::vector<ServiceUrl>& named,
                                           const common::Ipv4& from,
                                           const std::vector<LocalInterface>& local);

class SearchRun {
public:
    /// A login a setup proved for this device (endpoint, answering address), or nullptr.
    using StoredLogin =
        std::function<const Credentials*(const std::string& endpoint, const common::Ipv4& from)>;

    SearchRun(const LibraryOptions& options, const CallContext& context, Credentials searchLogin,
              StoredLogin stored, std::chrono::milliseconds duration,
              std::vector<LocalInterface> local = {});
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    LibraryClock::TimePoint deadline() const { return m_deadline; }
    /// How many rounds of probes are due now; they count as sent.
    std::size_t takeDueRounds();
    /// One discovery datagram that came from `from`.
    void heard(std::string_view datagram, const common::Ipv4& from);
    void heard(DiscoveryMatch match, const common::Ipv4& from);
    /// Its time is up, or it has nothing more to wait for.
    bool over() const;
    /// When to look again at the latest: the next round, the window's end or the deadline.
    LibraryClock::TimePoint nextWake() const;
    /// When reading stops: early enough before the deadline for a last turn
    /// of the loop, the records and the completion. From then on no request
    /// is started and no device admitted.
    LibraryClock::TimePoint readingEnds() const;
    /// Ends the search and gives the devices heard, in the order first heard,
    /// without those that said Bye. The reads in flight are left to
    /// dropReads() (or the destructor): cancelling a thousand transfers takes
    /// time that the caller can spend after handing the devices over.
    std::vector<FoundDevice> takeDevices();
    /// Cancels the reads still in flight; nothing of the search is left.
    void dropReads();
    /// takeDevices(), then dropReads().
    std::vector<FoundDevice> finish();

    std::size_t devicesHeld() const { return m_devices.size(); }
    std::size_t dropped() const { return m_dropped; }
    std::size_t reading() const { return m_active; }
    std::size_t waiting() const { return m_waiting.size(); }

private:
    struct Device;
    void admit(Device& device);
    void offer(Device& device);
    void tryNextAddress(Device& device);
    void readNext(Device& device);
    void finishIfIdle(Device& device);
    void abandon(Device& device, std::string_view why);
    void place(Device& device);
    void keepWindowOpen();
    bool readingOver() const;
    const Credentials& loginFor(const Device& device) const;
    std::string name(const Device& device) const;

    LibraryOptions m_options;
    CallContext m_context;
    Credentials m_searchLogin;
    StoredLogin m_stored;
    std::vector<LocalInterface> m_local;
    std::size_t m_limit;
    LibraryClock::TimePoint m_start;
    LibraryClock::TimePoint m_deadline;
    LibraryClock::TimePoint m_discoveryEnd;
    std::size_t m_round = 0;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::map<std::pair<std::string, common::Ipv4>, Device*> m_byIdentity;
    std::multimap<std::string, Device*> m_byEndpoint;
    std::deque<Device*> m_waiting;
    std::size_t m_active = 0;
    std::size_t m_dropped = 0;
    bool m_finished = false;
};

}  // namespace searchlib
