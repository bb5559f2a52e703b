#include "searchlib/SearchRun.h"

#include <algorithm>

#include "common/Ipv4Math.h"

namespace searchlib {

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kMaxAddressesTried = 4;

// What the end of a search takes after reading stops, on a machine that is
// busy: a last turn of the loop (one poll's share of completions and one
// batch of datagrams per socket), reading the neighbour table and handing
// the records over; and per device held, building its record, measured at
// up to 60 us each with 10,000 simulated cameras on the same two cores.
constexpr std::chrono::milliseconds kEndReserve{60};
constexpr std::chrono::microseconds kReservePerDevice{60};
constexpr const char* kTimeRanOut = "the search's time ran out";

struct Read {
    const char* operation;
    void (*store)(FoundDevice&, const std::string&);
};
constexpr Read kReads[] = {
    {"GetDeviceInformation",
     [](FoundDevice& d, const std::string& b) { d.information = parseDeviceInformation(b); }},
    {"GetNetworkInterfaces",
     [](FoundDevice& d, const std::string& b) { d.interfaces = parseNetworkInterfaces(b); }},
    {"GetNetworkDefaultGateway",
     [](FoundDevice& d, const std::string& b) { d.gateways = parseDefaultGateway(b); }},
    {"GetDNS", [](FoundDevice& d, const std::string& b) { d.dns = parseDns(b); }},
    {"GetNetworkProtocols",
     [](FoundDevice& d, const std::string& b) { d.protocols = parseNetworkProtocols(b); }},
    {"GetScopes", [](FoundDevice& d, const std::string& b) { d.scopes = parseScopes(b); }},
};
constexpr std::size_t kReadCount = sizeof kReads / sizeof kReads[0];

std::uint32_t toBits(const common::Ipv4& a) {
    return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) |
           a[3];
}

bool holds(const std::vector<ServiceUrl>& list, const ServiceUrl& url) {
    return std::any_of(list.begin(), list.end(),
                       [&](const ServiceUrl& item) { return item.text == url.text; });
}

const char* outcomeName(CallOutcome outcome) {
    switch (outcome) {
        case CallOutcome::Ok:
            return "ok";
        case CallOutcome::NotAuthorized:
            return "not authorized";
        case CallOutcome::NoResponse:
            return "no answer";
        case CallOutcome::Failed:
            return "failed";
    }
    return "?";
}

}  // namespace

std::vector<ServiceUrl> candidateAddresses(const std::vector<ServiceUrl>& listed,
                                           const std::vector<ServiceUrl>& named,
                                           const common::Ipv4& from,
                                           const std::vector<LocalInterface>& local) {
    // A device on the network is never at this PC's own loopback: such an
    // XAddr names a local service, and following it would let any device aim
    // our requests at it. It counts only when the answer itself came from there.
    std::vector<ServiceUrl> usable;
    for (const ServiceUrl& url : listed) {
        if (!common::isLoopback(url.host) || common::isLoopback(from)) usable.push_back(url);
    }
    if (from == common::Ipv4{}) return usable;
    std::vector<ServiceUrl> out;
    for (const ServiceUrl& url : usable) {
        if (url.host == from && !holds(out, url)) out.push_back(url);
    }
    if (out.empty()) {
        // The answer came from an address no XAddr names (a host name, IPv6, a
        // NAT, another interface): read it there, where it demonstrably is.
        const ServiceUrl* model =
            !listed.empty() ? &listed.front() : (!named.empty() ? &named.front() : nullptr);
        if (model) {
            if (auto url = parseServiceUrl(model->withHost(from))) out.push_back(std::move(*url));
        }
    }
    // The sender's subnet, by the local interface that shares it.
    std::uint32_t mask = 0;
    for (const LocalInterface& item : local) {
        const std::uint32_t itemMask = toBits(item.netmask);
        if (itemMask != 0 && (toBits(item.address) & itemMask) == (toBits(from) & itemMask)) {
            mask = itemMask;
        }
    }
    const auto sameSubnet = [&](const ServiceUrl& url) {
        return mask == 0 || (toBits(url.host) & mask) == (toBits(from) & mask);
    };
    for (const bool near : {true, false}) {
        for (const ServiceUrl& url : usable) {
            if (sameSubnet(url) == near && !holds(out, url)) out.push_back(url);
        }
    }
    return out;
}

struct SearchRun::Device {
    FoundDevice found;
    std::vector<ServiceUrl> listed;  // the IPv4 XAddrs as announced
    std::vector<ServiceUrl> named;   // XAddrs naming a host
    std::size_t addressesTried = 0;
    std::size_t nextRead = 0;
    bool queued = false;               // offered for reading (admitted now or waiting)
    bool admitted = false;             // counted among the devices being read
    bool finished = false;             // every read done, or no address answered
    bool gone = false;                 // said Bye and has not come back
    std::shared_ptr<SoapCall> call;    // the one request in flight, if any
    std::vector<std::string> missing;  // why fields stay empty, for the trace
};

SearchRun::SearchRun(const LibraryOptions& options, const CallContext& context,
                     Credentials searchLogin, StoredLogin stored, milliseconds duration,
                     std::vector<LocalInterface> local)
    : m_options(options),
      m_context(context),
      m_searchLogin(std::move(searchLogin)),
      m_stored(std::move(stored)),
      m_local(std::move(local)),
      m_limit(static_cast<std::size_t>(
          std::max(1L, options.maxConnections > 0 ? options.maxConnections : connectionBudget()))) {
    m_start = m_context.clock.now();
    m_deadline = m_start + duration;
    const milliseconds lastRound =
        m_options.probeRounds.empty() ? milliseconds(0) : m_options.probeRounds.back();
    m_discoveryEnd = m_start + lastRound + m_options.quietWindow;
    m_context.trace.line("search starts: duration " + std::to_string(duration.count()) + " ms, " +
                         std::to_string(m_limit) + " devices read at once" +
                         (m_searchLogin.empty() ? ", no login" : ", with a login"));
}

SearchRun::~SearchRun() {
    for (auto& device : m_devices) {
        if (device->call) device->call->cancel();
    }
    m_searchLogin.clear();
}

std::size_t SearchRun::takeDueRounds() {
    const auto now = m_context.clock.now();
    std::size_t due = 0;
    while (m_round < m_options.probeRounds.size() &&
           now >= m_start + m_options.probeRounds[m_round]) {
        ++m_round;
        ++due;
    }
    return due;
}

LibraryClock::TimePoint SearchRun::readingEnds() const {
    const auto reserve =
        kEndReserve + kReservePerDevice * static_cast<std::int64_t>(m_devices.size());
    return m_deadline - std::chrono::duration_cast<LibraryClock::TimePoint::duration>(reserve);
}

bool SearchRun::readingOver() const {
    return m_context.clock.now() >= readingEnds();
}

bool SearchRun::over() const {
    const auto now = m_context.clock.now();
    if (m_finished || m_context.stopping.load() || now >= readingEnds()) return true;
    return now >= m_discoveryEnd && m_round == m_options.probeRounds.size() && m_active == 0 &&
           m_waiting.empty();
}

LibraryClock::TimePoint SearchRun::nextWake() const {
    LibraryClock::TimePoint wake = std::min(readingEnds(), m_discoveryEnd);
    if (m_round < m_options.probeRounds.size()) {
        wake = std::min(wake, m_start + m_options.probeRounds[m_round]);
    }
    // Past the window a search waits only for its reads, which wake the poll.
    return wake <= m_context.clock.now() ? readingEnds() : wake;
}

std::string SearchRun::name(const Device& device) const {
    return common::formatDotted(device.found.answeredFrom) +
           (device.found.endpoint.empty() ? std::string() : " " + device.found.endpoint);
}

void SearchRun::keepWindowOpen() {
    m_discoveryEnd =
        std::max(m_discoveryEnd, m_context.clock.now() + m_options.quietAfterNewDevice);
}

void SearchRun::heard(std::string_view datagram, const common::Ipv4& from) {
    std::vector<DiscoveryMatch> matches = parseDiscoveryMessage(datagram);
    if (matches.empty() && m_context.trace.enabled()) {
        m_context.trace.line("ignored a datagram from " + common::formatDotted(from) +
                             ": not a discovery message we read");
    }
    for (DiscoveryMatch& match : matches) heard(std::move(match), from);
}

void SearchRun::heard(DiscoveryMatch match, const common::Ipv4& from) {
    if (m_finished) return;
    const auto key = std::pair{match.endpoint, from};
    const char* kind = match.kind == DiscoveryKind::Bye     ? "Bye"
                       : match.kind == DiscoveryKind::Hello ? "Hello"
                                                            : "ProbeMatch";
    Device* found = nullptr;
    if (const auto known = m_byIdentity.find(key); known != m_byIdentity.end()) {
        found = known->second;
    }
    if (match.kind == DiscoveryKind::Bye) {
        if (!found) {
            // A Bye from another of its addresses: the endpoint alone says who,
            // when only one device holds it.
            const auto [first, last] = m_byEndpoint.equal_range(match.endpoint);
            if (first != last && std::next(first) == last) found = first->second;
        }
        if (!found) return;
        m_context.trace.line(std::string("answer from ") + common::formatDotted(from) + ": Bye " +
                             match.endpoint);
        const AddressChange change =
            applyAnnouncement(HeldAddresses{found->listed, found->gone}, match);
        if (change.restart) abandon(*found, "it said Bye");
        found->gone = change.held.gone;
        return;
    }
    if (!found && !match.endpoint.empty()) {
        // A device that said Bye and announces itself from a new address has moved.
        const auto [first, last] = m_byEndpoint.equal_range(match.endpoint);
        for (auto it = first; it != last; ++it) {
            if (it->second->gone) {
                found = it->second;
                m_byIdentity.erase(std::pair{match.endpoint, found->found.answeredFrom});
                found->found.answeredFrom = from;
                m_byIdentity.emplace(key, found);
                break;
            }
        }
    }
    if (m_context.trace.enabled()) {
        std::string addresses;
        for (const ServiceUrl& url : match.xaddrs) addresses += " " + url.text;
        for (const ServiceUrl& url : match.namedXAddrs) addresses += " " + url.text;
        m_context.trace.line(
            std::string("answer from ") + common::formatDotted(from) + ": " + kind + " " +
            (match.endpoint.empty() ? "(no endpoint)" : match.endpoint) + " at" + addresses);
    }
    if (!found) {
        if (m_devices.size() >= m_options.maxDevices) {
            if (m_dropped++ == 0) {
                m_context.trace.line("device bound of " + std::to_string(m_options.maxDevices) +
                                     " reached: new devices are dropped from now on");
            }
            return;
        }
        auto device = std::make_unique<Device>();
        device->found.endpoint = match.endpoint;
        device->found.answeredFrom = from;
        device->found.discoveryScopes = match.scopes;
        found = device.get();
        m_byIdentity.emplace(key, found);
        if (!match.endpoint.empty()) m_byEndpoint.emplace(match.endpoint, found);
        m_devices.push_back(std::move(device));
        keepWindowOpen();
    }
    const AddressChange change =
        applyAnnouncement(HeldAddresses{found->listed, found->gone}, match);
    if (change.restart) {
        // Moved or back: read it where it is now, and give it the time a
        // newly heard device gets.
        abandon(*found, "it announced new addresses");
        found->found.discoveryScopes = match.scopes;
        found->named = match.namedXAddrs;
        keepWindowOpen();
    }
    found->listed = change.held.xaddrs;
    found->gone = change.held.gone;
    for (const ServiceUrl& url : match.namedXAddrs) {
        if (!holds(found->named, url) && found->named.size() < kMaxAddressesTried) {
            found->named.push_back(url);
        }
    }
    if (found->gone) return;
    found->found.xaddrs = candidateAddresses(found->listed, found->named, from, m_local);
    offer(*found);
}

void SearchRun::offer(Device& device) {
    if (device.found.service) return;
    if (device.admitted && !device.finished) {
        // Being read: addresses that came since are tried if the others fail.
        return;
    }
    if (device.queued && !device.finished) return;  // waiting its turn
    // New, or every earlier address failed and new ones came.
    device.queued = true;
    device.finished = false;
    device.admitted = false;
    if (m_active < m_limit && !readingOver()) {
        admit(device);
    } else {
        m_waiting.push_back(&device);
    }
}

void SearchRun::admit(Device& device) {
    device.admitted = true;
    ++m_active;
    if (m_context.trace.enabled()) {
        m_context.trace.line("admit " + name(device) + " (" + std::to_string(m_active) +
                             " being read, " + std::to_string(m_waiting.size()) + " waiting)");
    }
    tryNextAddress(device);
}

const Credentials& SearchRun::loginFor(const Device& device) const {
    static const Credentials kNone;
    const FoundDevice& found = device.found;
    // A login goes only to the address the device's own answer came from,
    // never to another host an XAddr may name.
    if (!found.service || found.service->host != found.answeredFrom) return kNone;
    // Nor to a local service that answered a probe.
    if (common::isLoopback(found.answeredFrom)) return kNone;
    if (m_stored) {
        if (const Credentials* stored = m_stored(found.endpoint, found.answeredFrom))
            return *stored;
    }
    return m_searchLogin;
}

void SearchRun::tryNextAddress(Device& device) {
    FoundDevice& found = device.found;
    if (readingOver()) {
        // Completions that come in the search's last moments start nothing
        // more: each would cost time the records need, for an answer that
        // could not come in time.
        device.missing.emplace_back(kTimeRanOut);
        finishIfIdle(device);
        return;
    }
    if (device.addressesTried >= found.xaddrs.size() ||
        device.addressesTried >= kMaxAddressesTried) {
        if (device.addressesTried > 0) device.missing.push_back("no address answered");
        finishIfIdle(device);
        return;
    }
    const ServiceUrl url = found.xaddrs[device.addressesTried++];
    SoapRequest request;
    request.url = url.text;
    request.operation = "GetSystemDateAndTime";
    request.body = emptyRequest(request.operation);
    request.deadline = m_deadline;
    request.timeout = m_options.searchRequestTimeout;
    Device* target = &device;
    device.call = SoapCall::start(
        m_context, found.auth, std::move(request),
        [this, target, url](CallOutcome, const HttpResponse& response) {
            target->call.reset();
            if (!response.answered) {
                tryNextAddress(*target);
                return;
            }
            target->found.service = url;
            m_context.trace.line("xaddr chosen for " + name(*target) + ": " + url.text);
            if (const auto clock = parseSystemDateAndTime(response.body)) {
                const auto wall = std::chrono::duration_cast<std::chrono::seconds>(
                    m_context.clock.wallNow().time_since_epoch());
                target->found.auth.clockOffset = *clock - wall.count();
            }
            readNext(*target);
        });
}

void SearchRun::readNext(Device& device) {
    if (device.nextRead < kReadCount && readingOver()) {
        device.missing.emplace_back(kTimeRanOut);
        device.nextRead = kReadCount;
    }
    if (device.nextRead >= kReadCount || m_context.stopping.load()) {
        finishIfIdle(device);
        return;
    }
    const Read& read = kReads[device.nextRead++];
    FoundDevice& found = device.found;
    SoapRequest request;
    request.url = found.service->text;
    request.operation = read.operation;
    request.body = emptyRequest(read.operation);
    request.credentials = loginFor(device);
    request.deadline = m_deadline;
    request.timeout = m_options.searchRequestTimeout;
    // The last read lets the connection go: a finished device holds none.
    request.closeAfter = device.nextRead == kReadCount;
    Device* target = &device;
    const auto store = read.store;
    const std::string operation = read.operation;
    device.call = SoapCall::start(
        m_context, found.auth, std::move(request),
        [this, target, store, operation](CallOutcome outcome, const HttpResponse& response) {
            target->call.reset();
            if (outcome == CallOutcome::Ok) {
                store(target->found, response.body);
            } else {
                target->missing.push_back(operation + " " + outcomeName(outcome));
            }
            // A device that stopped answering is not asked the rest one
            // timeout after another: the search would wait for each.
            if (!response.answered) {
                target->missing.push_back("the rest not asked");
                target->nextRead = kReadCount;
            }
            readNext(*target);
        });
}

void SearchRun::finishIfIdle(Device& device) {
    if (!device.admitted || device.finished || device.call) return;
    device.finished = true;
    --m_active;
    while (!m_waiting.empty() && m_active < m_limit && !readingOver()) {
        Device* next = m_waiting.front();
        m_waiting.pop_front();
        admit(*next);
    }
}

void SearchRun::abandon(Device& device, std::string_view why) {
    m_context.trace.line("abandon " + name(device) + ": " + std::string(why));
    if (device.call) {
        // Cancelled, not just ignored: its connection is freed at once.
        device.call->cancel();
        device.call.reset();
    }
    if (device.admitted && !device.finished) {
        finishIfIdle(device);
    } else if (device.queued && !device.admitted) {
        std::erase(m_waiting, &device);
    }
    device.queued = device.admitted = device.finished = false;
    device.addressesTried = 0;
    device.nextRead = 0;
    device.missing.clear();
    FoundDevice& found = device.found;
    found.service.reset();
    found.information.reset();
    found.interfaces.reset();
    found.gateways.reset();
    found.dns.reset();
    found.protocols.reset();
    found.scopes.reset();
    found.auth = DeviceAuth{};
}

std::vector<FoundDevice> SearchRun::finish() {
    std::vector<FoundDevice> out = takeDevices();
    dropReads();
    return out;
}

void SearchRun::dropReads() {
    for (auto& device : m_devices) {
        // Cancelled, not just forgotten: each frees its connection at once.
        if (device->call) device->call->cancel();
    }
    m_devices.clear();
}

std::vector<FoundDevice> SearchRun::takeDevices() {
    m_finished = true;
    std::size_t unfinished = 0;
    for (auto& device : m_devices) {
        if (device->call) {
            device->missing.emplace_back(kTimeRanOut);
            ++unfinished;
        } else if (device->queued && !device->admitted) {
            device->missing.push_back(std::string("never read: ") + kTimeRanOut);
            ++unfinished;
        }
    }
    m_waiting.clear();
    m_active = 0;
    std::vector<FoundDevice> out;
    out.reserve(m_devices.size());
    for (auto& device : m_devices) {
        if (device->gone) continue;  // it said Bye: it is not there to set up
        if (m_context.trace.enabled() && !device->missing.empty()) {
            std::string why;
            for (const std::string& item : device->missing) why += (why.empty() ? "" : "; ") + item;
            m_context.trace.line("fields missing for " + name(*device) + ": " + why);
        }
        out.push_back(std::move(device->found));
    }
    m_context.trace.line("search ends: " + std::to_string(out.size()) + " devices, " +
                         std::to_string(unfinished) + " unfinished, " + std::to_string(m_dropped) +
                         " dropped past the bound");
    // The devices stay until dropReads(): a call in flight refers to its device.
    m_byIdentity.clear();
    m_byEndpoint.clear();
    return out;
}

}  // namespace searchlib
