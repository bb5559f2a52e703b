/*
 * Plays the plain-protocol devices: it decodes incoming probes and modify commands and turns them
 * into datagrams that are sent later. onDatagram and start only push Events into m_events, whose
 * top is taken as the earliest event. collectDue pops every event due by now and appends the
 * resulting Outgoing datagrams, and nextDeadline tells the caller when the next event falls due.
 * Each device's DeviceState holds awakeAt, before which the device is silent, and an epoch copied
 * into every event for that device, so a restart voids replies still queued. Garbage and
 * short-update rounds are self-rescheduling events that start seeds.
 */
#include "tools/devsim/Simulator.h"

#include <algorithm>
#include <cmath>

#include "scanner/protocol/DeviceReply.h"

namespace devsim {

using common::net::Endpoint;
using scanner::protocol::Family;
using scanner::protocol::ReplyKind;
namespace reply = scanner::protocol::reply;

namespace {
// Marks events that belong to no device (garbage and update rounds). schedule gives them epoch 0,
// and collectDue never uses it as an index into m_state.
constexpr std::uint32_t kNoDevice = ~std::uint32_t{0};
// Twenty bytes longer than reply::kMaxLength.
constexpr std::size_t kOversizeLength = reply::kMaxLength + 20;
// Bound passed to the random draw for a garbage length; one is added to the draw, so no garbage
// datagram is empty.
constexpr std::size_t kLongestGarbage = 140;
}  // namespace

// Encodes a correct reply first, then damages it according to device.fault. The second-family
// encoder takes no kind, so kind only matters for first-family devices.
std::vector<std::uint8_t> encodeReply(const SimDevice& device, ReplyKind kind,
                                      std::size_t firstReplyLength, std::size_t secondReplyLength) {
    const bool first = device.settings.family == Family::First;
    std::vector<std::uint8_t> bytes =
        first ? scanner::protocol::encodeFirstFamilyReply(device.settings, kind, firstReplyLength)
              : scanner::protocol::encodeSecondFamilyReply(device.settings, secondReplyLength);
    switch (device.fault) {
        case Fault::None:
            break;
        case Fault::BadMagic:
            // BadMagic changes one byte inside the family's magic and leaves the rest of the reply
            // as it was.
            if (first)
                bytes[reply::kFirstMagic + 4] = 'V';
            else
                bytes[reply::kSecondMagic + 5] = '!';
            break;
        case Fault::Truncated:
            // One byte shorter than the family's minimum reply length.
            bytes.resize((first ? reply::kFirstMinLength : reply::kSecondMinLength) - 1);
            break;
        case Fault::Oversize:
            // The added bytes are zeros.
            bytes.resize(kOversizeLength, 0);
            break;
        case Fault::BadKind:
            // Second-family devices with BadKind send their reply unchanged.
            if (first) bytes[reply::kFirstKind] = 2;
            break;
    }
    return bytes;
}

Simulator::Simulator(SimulatorOptions options, std::vector<SimDevice> devices)
    : m_options(options),
      m_devices(std::move(devices)),
      m_state(m_devices.size()),
      m_random(options.seed ^ 0x5EEDF00DULL) {
    // Maps each device's MAC to its index, so a modify command finds its device without a scan.
    for (std::uint32_t i = 0; i < m_devices.size(); ++i)
        m_byMac.emplace(m_devices[i].settings.mac, i);
}

// Garbage starts at now and is measured from m_garbageStart; the first update round comes one
// interval later. With a zero rate or a zero interval, that event is never scheduled.
void Simulator::start(TimePoint now) {
    if (m_options.garbagePerSecond > 0) {
        m_garbageStart = now;
        schedule(now, EventKind::Garbage, kNoDevice, {});
    }
    if (m_options.shortUpdateEveryMs > 0)
        schedule(now + std::chrono::milliseconds(m_options.shortUpdateEveryMs),
                 EventKind::UpdateRound, kNoDevice, {});
}

bool Simulator::rebooting(std::size_t device, TimePoint now) const {
    return now < m_state[device].awakeAt;
}

void Simulator::schedule(TimePoint at, EventKind kind, std::uint32_t device, Endpoint to) {
    // Device events carry the device's epoch as it stands when they are scheduled.
    const std::uint32_t epoch = device == kNoDevice ? 0 : m_state[device].epoch;
    // m_order grows with every push and is stored in the event alongside its time.
    m_events.push(Event{at, m_order++, kind, device, epoch, to});
}

// Example: jitterMs 200 draws m_random.below(200001) microseconds and adds them to now; zero or
// less gives no delay at all.
TimePoint Simulator::jittered(TimePoint now) {
    if (m_options.jitterMs <= 0) return now;
    const auto spread = std::chrono::microseconds(
        m_random.below(static_cast<std::uint64_t>(m_options.jitterMs) * 1000 + 1));
    return now + spread;
}

Endpoint Simulator::replyDestination(Family family, const Endpoint& from) const {
    // A scanner sends from a fresh unbound socket but listens on the family
    // port, so a direct answer goes to its address and the family port.
    const std::uint16_t port = scanner::protocol::portOf(family);
    return Endpoint{m_options.unicastReplies ? from.address : m_options.broadcast, port};
}

void Simulator::onDatagram(Family family, std::span<const std::uint8_t> bytes, const Endpoint& from,
                           TimePoint now) {
    // Anything decodeCommand rejects is counted as ignored and gets no answer.
    const auto command = scanner::protocol::decodeCommand(family, bytes);
    if (!command) {
        ++m_stats.ignored;
        return;
    }
    if (command->probe) {
        ++m_stats.probes;
        const Endpoint to = replyDestination(family, from);
        // Each device of the probed family that is not rebooting gets its own Status event at its
        // own jittered time, all going to the same destination.
        for (std::uint32_t i = 0; i < m_devices.size(); ++i) {
            if (m_devices[i].settings.family != family || rebooting(i, now)) continue;
            schedule(jittered(now), EventKind::Status, i, to);
        }
        return;
    }
    const auto found = m_byMac.find(command->mac);
    // A command is counted as ignored and changes nothing when commands are off, no device has
    // that MAC, that device is still restarting, or applyCommand refuses it.
    if (m_options.ignoreCommands || found == m_byMac.end() || rebooting(found->second, now) ||
        !scanner::protocol::applyCommand(*command, m_devices[found->second].settings)) {
        ++m_stats.ignored;
        return;
    }
    ++m_stats.modifies;
    DeviceState& state = m_state[found->second];
    // Example: with rebootMs 3000, rebooting() is true until 3 s after now, so probes and commands
    // in that time are skipped.
    state.awakeAt = now + std::chrono::milliseconds(m_options.rebootMs);
    ++state.epoch;  // what it meant to say before the restart is never said
}

void Simulator::requestShortUpdates(TimePoint now) {
    for (std::uint32_t i = 0; i < m_devices.size(); ++i) {
        // Only first-family devices send short updates, each to the broadcast address on the
        // first-family port.
        if (m_devices[i].settings.family != Family::First || rebooting(i, now)) continue;
        schedule(jittered(now), EventKind::ShortUpdate, i,
                 Endpoint{m_options.broadcast, scanner::protocol::kFirstFamilyPort});
    }
}

std::vector<std::uint8_t> Simulator::encode(const SimDevice& device, ReplyKind kind) const {
    return encodeReply(device, kind, m_options.firstReplyLength, m_options.secondReplyLength);
}

void Simulator::sendGarbage(TimePoint now, std::vector<Outgoing>& out) {
    const double seconds = std::chrono::duration<double>(now - m_garbageStart).count();
    // due counts the datagrams owed since m_garbageStart, including the one at time zero. At 10
    // per second and 0.35 s, floor(3.5) + 1 = 4, so a call that finds m_garbageOwed at 1 sends
    // three more.
    const auto due =
        static_cast<std::uint64_t>(std::floor(seconds * m_options.garbagePerSecond)) + 1;
    for (; m_garbageOwed < due; ++m_garbageOwed) {
        // Even counts go to the first family and odd counts to the second, so the two ports
        // alternate.
        const Family family = m_garbageOwed % 2 == 0 ? Family::First : Family::Second;
        std::vector<std::uint8_t> bytes(1 + m_random.below(kLongestGarbage));
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(m_random.next());
        // Never a magic that anyone would take: no reply and no command starts so.
        if (bytes[0] == 'D' || bytes[0] == 'Q' || bytes[0] == 'P') bytes[0] = '#';
        out.push_back({family, Endpoint{m_options.broadcast, scanner::protocol::portOf(family)},
                       std::move(bytes)});
        ++m_stats.garbage;
    }
    // Next tick when the next datagram is owed, but no more often than every
    // millisecond: fast floods go out in small bursts.
    const double nextAt = static_cast<double>(m_garbageOwed) / m_options.garbagePerSecond;
    const auto next = std::max(m_garbageStart + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(nextAt)),
                               now + std::chrono::milliseconds(1));
    schedule(next, EventKind::Garbage, kNoDevice, {});
}

void Simulator::collectDue(TimePoint now, std::vector<Outgoing>& out) {
    // Everything due at or before now is handled in one call, earliest first.
    while (!m_events.empty() && m_events.top().at <= now) {
        const Event event = m_events.top();
        m_events.pop();
        switch (event.kind) {
            case EventKind::Status:
            case EventKind::ShortUpdate: {
                // An event scheduled before the device's latest restart carries an older epoch, so
                // it is counted as dropped instead of sent.
                if (event.epoch != m_state[event.device].epoch) {
                    ++m_stats.dropped;
                    break;
                }
                const SimDevice& device = m_devices[event.device];
                const ReplyKind kind =
                    event.kind == EventKind::Status ? ReplyKind::Status : ReplyKind::ShortUpdate;
                out.push_back({device.settings.family, event.to, encode(device, kind)});
                ++m_stats.replies;
                break;
            }
            case EventKind::Garbage:
                // Garbage and update rounds use the event's own time rather than now, so a late
                // call still counts from when the event was due and the rounds keep a fixed
                // period.
                sendGarbage(event.at, out);
                break;
            case EventKind::UpdateRound:
                requestShortUpdates(event.at);
                schedule(event.at + std::chrono::milliseconds(m_options.shortUpdateEveryMs),
                         EventKind::UpdateRound, kNoDevice, {});
                break;
        }
    }
}

std::optional<TimePoint> Simulator::nextDeadline() const {
    // Empty only when no event is queued at all.
    if (m_events.empty()) return std::nullopt;
    return m_events.top().at;
}

}  // namespace devsim
