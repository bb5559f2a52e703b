/*
 * Runs every simulated ONVIF device as a state machine. Incoming discovery datagrams and HTTP
 * requests mostly queue timed events rather than acting at once. collectDue pops each due event
 * and turns it into OnvifAction entries: datagrams to send, and addresses to add or remove.
 * nextDeadline tells the caller when there is more to collect. Per-device vectors (m_awake,
 * m_epoch, m_messageNumber) share m_devices' index, and two route maps point an address, or an
 * address and port, at a device only while it is routed up. Devices begin asleep, so nothing
 * answers until start has scheduled their Boot events and collectDue has run them.
 */
#include "tools/devsim/onvif/OnvifSimulator.h"

#include <set>

#include "onvif/Namespaces.h"

namespace devsim::onvif {

namespace {

std::uint32_t toNumber(const common::Ipv4& a) {
    return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) |
           a[3];
}

const common::Ipv4 kDiscoveryGroup{239, 255, 255, 250};

}  // namespace

OnvifSimulator::OnvifSimulator(OnvifSimulatorOptions options, std::vector<OnvifDevice> devices)
    : m_options(std::move(options)), m_random(m_options.seed ^ 0x5ca1ab1eULL) {
    m_devices.reserve(devices.size());
    for (OnvifDevice& d : devices) m_devices.emplace_back(std::move(d));
    // Every per-device vector is sized to m_devices and shares its index; each device starts
    // asleep at epoch 0 with message number 0.
    m_awake.assign(m_devices.size(), false);
    m_epoch.assign(m_devices.size(), 0);
    m_messageNumber.assign(m_devices.size(), 0);
}

std::uint64_t OnvifSimulator::routeKey(const common::Ipv4& address, int port) {
    return (std::uint64_t{toNumber(address)} << 16) | static_cast<std::uint16_t>(port);
}

// The order is HTTP, the extra HTTP port, then HTTPS. The extra port counts only while HTTP is
// enabled and it is non-zero, so HTTP off and HTTPS on yields just the HTTPS port.
std::vector<int> OnvifSimulator::servedPorts(const NetworkSettings& n) {
    std::vector<int> ports;
    if (n.httpEnabled) ports.push_back(n.httpPort);
    if (n.httpEnabled && n.extraHttpPort != 0) ports.push_back(n.extraHttpPort);
    if (n.httpsEnabled) ports.push_back(n.httpsPort);
    return ports;
}

// Routes the device under its current address and settings; GoSilent removes through this form and
// Boot adds through it.
void OnvifSimulator::route(std::size_t device, bool add) {
    const NetworkSettings& n = m_devices[device].device.network;
    route(device, n.ip, n, add);
}

// Handles one entry per served port in m_byAddressAndPort, which onHttpRequest uses, and one
// address entry in m_byAddress, which directed probes use. Adding overwrites whatever device held
// the key; removing erases the key whichever device it points at.
void OnvifSimulator::route(std::size_t device, const common::Ipv4& address,
                           const NetworkSettings& settings, bool add) {
    const auto index = static_cast<std::uint32_t>(device);
    for (const int port : servedPorts(settings)) {
        if (add)
            m_byAddressAndPort[routeKey(address, port)] = index;
        else
            m_byAddressAndPort.erase(routeKey(address, port));
    }
    if (add)
        m_byAddress[toNumber(address)] = index;
    else
        m_byAddress.erase(toNumber(address));
}

// The running number lets Later break ties between events due at the same instant, in the order
// they were scheduled.
void OnvifSimulator::schedule(Event event) {
    event.order = m_order++;
    m_events.push(std::move(event));
}

// The delay is drawn in microseconds from m_random with the bound discoveryDelayMs*1000+1, which
// is 500001 for the default 500 ms. A delay setting of zero or less returns now and draws nothing.
SteadyTime OnvifSimulator::jittered(SteadyTime now) {
    if (m_options.discoveryDelayMs <= 0) return now;
    const auto micros =
        m_random.below(static_cast<std::uint64_t>(m_options.discoveryDelayMs) * 1000 + 1);
    return now + std::chrono::microseconds(micros);
}

// Both halves come from the seeded m_random, so the same seed and the same sequence of calls give
// the same IDs.
std::string OnvifSimulator::newMessageId() {
    return "urn:uuid:" + formatUuid(m_random.next(), m_random.next());
}

std::vector<std::string> OnvifSimulator::xaddrs(std::size_t device) const {
    const DeviceState& s = m_devices[device];
    const NetworkSettings& n = s.device.network;
    std::vector<std::string> out;
    if (!s.device.xaddrHost.empty()) {
        // Another host entirely: a client that trusts it sends its requests,
        // and its credentials, there.
        out.push_back("http://" + s.device.xaddrHost +
                      std::string(::onvif::uri::kDeviceServicePath));
        return out;
    }
    if (s.device.fault == OnvifFault::UnreachableXAddr) {
        // TEST-NET-1: routed nowhere, so a client that tries it first waits in vain.
        const common::Ipv4 nowhere{192, 0, 2, static_cast<std::uint8_t>(1 + device % 250)};
        // It is listed before the real addresses and uses the HTTP port even when HTTP is
        // disabled.
        out.push_back(deviceServiceUrl(nowhere, n.httpPort));
    }
    if (n.httpEnabled) out.push_back(deviceServiceUrl(n.ip, n.httpPort));
    if (n.httpsEnabled) out.push_back(deviceServiceUrl(n.ip, n.httpsPort, true));
    return out;
}

DiscoveryIdentity OnvifSimulator::identity(std::size_t device) const {
    const DeviceState& s = m_devices[device];
    // bootCount is part of the identity, so announcements after a reboot carry the higher count.
    return {s.device.endpoint, s.scopes(), xaddrs(device), s.bootCount};
}

Sequence OnvifSimulator::nextSequence(std::size_t device) {
    // This pre-increments, so after Boot resets the counter the first message carries number 1
    // under the current bootCount.
    return {m_devices[device].bootCount, ++m_messageNumber[device]};
}

void OnvifSimulator::start(SteadyTime now) {
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        schedule({now, 0, EventKind::Boot, static_cast<std::uint32_t>(i), m_epoch[i], {}, {}});
}

void OnvifSimulator::onDiscoveryDatagram(std::string_view bytes, const common::net::Endpoint& from,
                                         const common::Ipv4& destination, SteadyTime now) {
    const std::optional<Probe> probe = parseProbe(bytes);
    if (!probe) {
        // Hellos and Byes of our own devices come back here too; like
        // anything else that is not a probe, they are not answered.
        ++m_stats.malformed;
        return;
    }
    ++m_stats.probes;
    // Only awake devices whose scopes match the probe answer. Each answer is a ProbeMatch at a
    // jittered time, addressed back to the sender and tied to the probe's message ID.
    const auto answer = [&](std::size_t i) {
        if (!m_awake[i] || !probeMatches(*probe, m_devices[i].scopes())) return;
        const auto device = static_cast<std::uint32_t>(i);
        schedule(
            {jittered(now), 0, EventKind::ProbeMatch, device, m_epoch[i], from, probe->messageId});
        // A second, independently jittered ProbeMatch, so the prober gets two answers.
        if (m_devices[i].device.fault == OnvifFault::DoubleDiscovery)
            schedule({jittered(now), 0, EventKind::ProbeMatch, device, m_epoch[i], from,
                      probe->messageId});
    };
    // Any other destination finds at most one device through m_byAddress, which holds only routed
    // addresses; an unknown address is dropped after being counted as a probe.
    if (destination == kDiscoveryGroup || destination == common::Ipv4{0, 0, 0, 0}) {
        for (std::size_t i = 0; i < m_devices.size(); ++i) answer(i);
    } else if (const auto it = m_byAddress.find(toNumber(destination)); it != m_byAddress.end()) {
        answer(it->second);
    }
}

HttpResult OnvifSimulator::onHttpRequest(const ServiceRequest& request, const common::Ipv4& local,
                                         int localPort, SteadyTime now,
                                         ::onvif::SystemTime wallClock) {
    HttpResult result;
    const auto it = m_byAddressAndPort.find(routeKey(local, localPort));
    // With no route for this address and port, or a device between GoSilent and Boot, the outcome
    // is silent and no stats change.
    if (it == m_byAddressAndPort.end() || !m_awake[it->second]) {
        result.outcome.silent = true;
        return result;
    }
    const std::size_t i = it->second;
    result.device = i;
    ++m_stats.requests;
    DeviceState& state = m_devices[i];
    ServiceContext context;
    context.localAddress = local;
    context.localPort = localPort;
    // HTTPS only when the request arrived on the HTTPS port of an HTTPS-enabled device; the HTTP
    // and extra HTTP ports are plain.
    context.https =
        state.device.network.httpsEnabled && localPort == state.device.network.httpsPort;
    // Device time is the caller's wall clock shifted by this device's clockOffset; Digest nonces
    // and UsernameToken Created checks use it.
    context.deviceNow = wallClock + state.device.clockOffset;
    // Appending the endpoint gives each device its own Digest secret, and so its own nonces.
    context.digestSecret = m_options.digestSecret + state.device.endpoint;
    // Rounds up to whole seconds: 3000 ms gives 3, 3001 ms gives 4.
    context.rebootSeconds = (m_options.rebootMs + 999) / 1000;
    // Looks at the current and pending addresses of every other device, skipping this one, so
    // handleRequest can tell whether an address is already used or promised elsewhere.
    context.addressTaken = [this, i](const common::Ipv4& address) {
        for (std::size_t j = 0; j < m_devices.size(); ++j) {
            if (j == i) continue;
            if (m_devices[j].device.network.ip == address || m_devices[j].pending.ip == address)
                return true;
        }
        return false;
    };
    // Compared after handleRequest to catch an address that was applied at once rather than at the
    // next boot.
    const common::Ipv4 before = state.device.network.ip;
    result.outcome = handleRequest(state, request, context);
    if (state.device.network.ip != before) {
        // Taken at once: routed there now, the addresses moved once the answer is out.
        route(i, before, state.device.network, false);
        route(i, true);
        // The Readdress event carries the old address in its endpoint (port 0) and fires
        // goSilentMs later, so the old address goes down only after this answer has left.
        schedule({now + std::chrono::milliseconds(m_options.goSilentMs),
                  0,
                  EventKind::Readdress,
                  static_cast<std::uint32_t>(i),
                  m_epoch[i],
                  {before, 0},
                  {}});
    }
    if (result.outcome.reboot) {
        ++m_stats.reboots;
        const auto device = static_cast<std::uint32_t>(i);
        // A second reboot request before this one took hold changes nothing.
        const std::uint32_t epoch = ++m_epoch[i];
        // GoSilent and Boot carry the new epoch. collectDue drops non-Readdress events of older
        // epochs, so ProbeMatch and Hello events queued before this point no longer fire.
        schedule({now + std::chrono::milliseconds(m_options.goSilentMs),
                  0,
                  EventKind::GoSilent,
                  device,
                  epoch,
                  {},
                  {}});
        // Boot comes rebootMs after the device went silent: with the defaults, 200 + 3000 = 3200
        // ms after the request.
        schedule({now + std::chrono::milliseconds(m_options.goSilentMs + m_options.rebootMs),
                  0,
                  EventKind::Boot,
                  device,
                  epoch,
                  {},
                  {}});
    }
    return result;
}

void OnvifSimulator::collectDue(SteadyTime now, std::vector<OnvifAction>& out) {
    const common::net::Endpoint group{kDiscoveryGroup, ::onvif::uri::kDiscoveryPort};
    // Events scheduled inside this loop with jittered(now) may already be due (zero jitter, or no
    // delay) and are then handled in this same call.
    while (!m_events.empty() && m_events.top().at <= now) {
        // Copied before pop, since top() refers into the queue.
        const Event event = m_events.top();
        m_events.pop();
        const std::size_t i = event.device;
        // A move's old address goes down even when a reboot came in between.
        if (event.epoch != m_epoch[i] && event.kind != EventKind::Readdress) continue;
        DeviceState& state = m_devices[i];
        switch (event.kind) {
            case EventKind::ProbeMatch:
                // A ProbeMatch queued while the device was awake is sent from its current address,
                // and only if it is still awake.
                if (!m_awake[i]) break;
                ++m_stats.probeMatches;
                out.push_back({OnvifAction::Kind::Send, state.device.network.ip, event.to,
                               buildProbeMatches(identity(i), event.relatesTo, newMessageId(),
                                                 nextSequence(i))});
                break;
            case EventKind::Hello:
                if (!m_awake[i]) break;
                out.push_back({OnvifAction::Kind::Send, state.device.network.ip, group,
                               buildHello(identity(i), newMessageId(), nextSequence(i))});
                break;
            case EventKind::GoSilent:
                if (!m_awake[i]) break;
                out.push_back({OnvifAction::Kind::Send, state.device.network.ip, group,
                               buildBye(identity(i), newMessageId(), nextSequence(i))});
                // The Bye goes out before the address is removed, so it still leaves from that
                // address; the MAC tells the runtime which device owns the address.
                out.push_back({OnvifAction::Kind::RemoveAddress,
                               state.device.network.ip,
                               {},
                               {},
                               state.device.mac});
                // Unrouting before sleeping means HTTP requests and directed probes find nothing
                // until Boot routes the pending address.
                route(i, false);
                m_awake[i] = false;
                break;
            case EventKind::Readdress:
                // The old address is removed even while the device is asleep, because the Boot
                // after a reboot only adds the new address.
                out.push_back(
                    {OnvifAction::Kind::RemoveAddress, event.to.address, {}, {}, state.device.mac});
                if (!m_awake[i]) break;  // its boot brings the address up
                out.push_back({OnvifAction::Kind::AddAddress,
                               state.device.network.ip,
                               {},
                               {},
                               state.device.mac});
                // This Hello carries the current epoch, so a reboot before it falls due discards
                // it.
                schedule({jittered(now), 0, EventKind::Hello, event.device, m_epoch[i], {}, {}});
                break;
            case EventKind::Boot: {
                if (m_awake[i]) break;
                // Boot events from start carry epoch 0 and leave bootCount alone; each reboot's
                // Boot has a higher epoch and counts.
                if (event.epoch > 0) ++state.bootCount;
                // What was set takes hold now; what was set since the last
                // boot and applied at once (DNS, gateway) is already there.
                state.device.network = state.pending;
                // Message numbers restart with each boot, while the instance part (bootCount) has
                // moved on.
                m_messageNumber[i] = 0;
                route(i, true);
                m_awake[i] = true;
                out.push_back({OnvifAction::Kind::AddAddress,
                               state.device.network.ip,
                               {},
                               {},
                               state.device.mac});
                // The Boot's epoch equals the current one here, since Boots of older epochs were
                // skipped above.
                schedule({jittered(now), 0, EventKind::Hello, event.device, event.epoch, {}, {}});
                break;
            }
        }
    }
}

// Later keeps the earliest event on top, so this is the next time collectDue has work; nullopt
// means nothing is pending.
std::optional<SteadyTime> OnvifSimulator::nextDeadline() const {
    if (m_events.empty()) return std::nullopt;
    return m_events.top().at;
}

// Pending settings are included so that a port a device moves to at reboot is already listened on;
// std::set keeps each port once, in ascending order.
std::vector<int> OnvifSimulator::httpPorts() const {
    std::set<int> ports;
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        for (const NetworkSettings* n : {&m_devices[i].device.network, &m_devices[i].pending})
            for (const int port : servedPorts(*n)) ports.insert(port);
    return {ports.begin(), ports.end()};
}

// The same union of current and pending settings, limited to HTTPS ports.
std::vector<int> OnvifSimulator::httpsPorts() const {
    std::set<int> ports;
    for (const DeviceState& d : m_devices)
        for (const NetworkSettings* n : {&d.device.network, &d.pending})
            if (n->httpsEnabled) ports.insert(n->httpsPort);
    return {ports.begin(), ports.end()};
}

}  // namespace devsim::onvif
