// The simulated devices' behaviour, driven without sockets: datagrams in,
// time moved by hand, datagrams out.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "scanner/protocol/DeviceReply.h"
#include "scanner/protocol/ScanCommand.h"
#include "tools/devsim/Simulator.h"

namespace scanner::protocol {

// Found by argument-dependent lookup, so that a Family parameter is listed by
// name rather than as raw bytes.
static void PrintTo(Family family, std::ostream* os) {
    *os << (family == Family::First ? "First" : "Second");
}

}  // namespace scanner::protocol

namespace {

using namespace std::chrono_literals;
using common::net::Endpoint;
using devsim::Fault;
using devsim::Outgoing;
using devsim::SimDevice;
using devsim::Simulator;
using devsim::SimulatorOptions;
using devsim::TimePoint;
using scanner::protocol::DeviceReply;
using scanner::protocol::DeviceSettings;
using scanner::protocol::Family;
using scanner::protocol::ScanCommand;
using Bytes = std::vector<std::uint8_t>;

// The source address of every datagram the tests send, so unicast replies can be checked against
// its address.
const Endpoint kScanner{{10, 77, 0, 1}, 53111};
// An arbitrary starting time; every test time is kStart plus an offset, so the reboot and jitter
// boundaries can be stated exactly.
const TimePoint kStart{std::chrono::seconds(1000)};

// The id becomes the last octet of both the MAC and the IP, and the family value fills the octet
// before, so ids 1 to 4 give four distinct devices; answered() reads the id back from mac[5].
SimDevice makeDevice(Family family, std::uint8_t id, Fault fault = Fault::None) {
    SimDevice d;
    d.fault = fault;
    DeviceSettings& s = d.settings;
    s.family = family;
    s.mac = {0x02, 0, 0, 0, static_cast<std::uint8_t>(family), id};
    s.ip = {10, 77, static_cast<std::uint8_t>(family), id};
    s.mask = {255, 255, 0, 0};
    s.gateway = {10, 77, 0, 1};
    s.name = "dev" + std::to_string(id);
    s.httpPort = 80;
    s.dns1 = {10, 77, 0, 2};
    s.dns2 = {10, 77, 0, 3};
    return d;
}

// Builds a probe as the scanner does (markStart, then makeProbe for the family) and copies its
// bytes into an owned vector, because send() takes Bytes.
Bytes probe(Family family) {
    ScanCommand command;
    command.markStart();
    command.makeProbe(family);
    const auto bytes = command.datagram(family);
    return {bytes.begin(), bytes.end()};
}

// Anything longer than the scanner's largest reply is discarded before decoding, which is how
// Oversize answers vanish; any destination port other than the first family's goes to the
// second-family decoder.
std::optional<DeviceReply> decode(const Outgoing& datagram) {
    if (datagram.bytes.size() > scanner::protocol::reply::kMaxLength) return std::nullopt;
    return datagram.to.port == scanner::protocol::kFirstFamilyPort
               ? scanner::protocol::decodeFirstFamily(datagram.bytes)
               : scanner::protocol::decodeSecondFamily(datagram.bytes);
}

/// Two devices of each family; time moves only through the tests.
class SimulatorTest : public ::testing::Test {
protected:
    // The four default devices always come first, in this order: index 0 is id 1 and index 1 is id
    // 2 (first family), index 2 is id 3 and index 3 is id 4 (second family); tests that use
    // devices()[0] or [2] rely on it. Extra devices are appended after them.
    void build(SimulatorOptions options = withoutJitter(), std::vector<SimDevice> extra = {}) {
        std::vector<SimDevice> devices{makeDevice(Family::First, 1), makeDevice(Family::First, 2),
                                       makeDevice(Family::Second, 3),
                                       makeDevice(Family::Second, 4)};
        devices.insert(devices.end(), extra.begin(), extra.end());
        m_simulator.emplace(options, std::move(devices));
        m_simulator->start(kStart);
    }
    // With no jitter every reply falls due at the moment of its probe, so due(kStart) collects
    // them all; the 2000 ms reboot delay is the boundary the 1999 ms and 2 s checks probe.
    static SimulatorOptions withoutJitter() {
        SimulatorOptions options;
        options.jitterMs = 0;
        options.rebootMs = 2000;
        return options;
    }
    // The family chooses the port the datagram arrives on, independent of what the bytes say; the
    // ignored-datagram cases use this to put a probe on the wrong port.
    void send(Family family, const Bytes& bytes, TimePoint at) {
        m_simulator->onDatagram(family, bytes, kScanner, at);
    }
    // The tests assume each call hands a datagram out only once: the garbage test polls repeatedly
    // and expects about 1000 in total, not a running sum.
    std::vector<Outgoing> due(TimePoint at) {
        std::vector<Outgoing> out;
        m_simulator->collectDue(at, out);
        return out;
    }
    /// MACs of the devices that answered, decoded as the scanner would.
    static std::set<std::uint8_t> answered(const std::vector<Outgoing>& datagrams) {
        // A set keyed by mac[5], so each device counts once; datagrams that fail decode() add
        // nothing, which is how faulty answers are told apart.
        std::set<std::uint8_t> ids;
        for (const auto& d : datagrams)
            if (auto reply = decode(d)) ids.insert(reply->mac[5]);
        return ids;
    }

    // Empty until build(), so every test must call build() before send() or due().
    std::optional<Simulator> m_simulator;
};

// ModifyOfEachFamily inherits this Family parameter but has its own instantiation.
class ProbeOfEachFamily : public SimulatorTest, public ::testing::WithParamInterface<Family> {};

TEST_P(ProbeOfEachFamily, OnlyThatFamilyAnswersByBroadcastOnItsPort) {
    build();
    const Family family = GetParam();
    send(family, probe(family), kStart);
    const auto out = due(kStart);
    // Of the four devices only the two of the probed family reply, and with zero jitter both are
    // due at kStart.
    ASSERT_EQ(out.size(), 2u);
    for (const auto& datagram : out) {
        EXPECT_EQ(datagram.family, family);
        EXPECT_EQ(datagram.to, (Endpoint{{255, 255, 255, 255}, scanner::protocol::portOf(family)}));
        const auto reply = decode(datagram);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->family, family);
        EXPECT_EQ(reply->kind, scanner::protocol::ReplyKind::Status);
    }
    EXPECT_EQ(answered(out), (family == Family::First ? std::set<std::uint8_t>{1, 2}
                                                      : std::set<std::uint8_t>{3, 4}));
}

TEST_P(ProbeOfEachFamily, UnicastRepliesGoToTheProberOnTheFamilyPort) {
    SimulatorOptions options = withoutJitter();
    // Replies then go to the prober's address but on the family port, not on kScanner's source
    // port.
    options.unicastReplies = true;
    build(options);
    send(GetParam(), probe(GetParam()), kStart);
    for (const auto& datagram : due(kStart))
        EXPECT_EQ(datagram.to, (Endpoint{kScanner.address, scanner::protocol::portOf(GetParam())}));
}

// The name generator turns each parameter into a readable test name; gtest accepts only
// alphanumeric names.
INSTANTIATE_TEST_SUITE_P(Families, ProbeOfEachFamily,
                         ::testing::Values(Family::First, Family::Second), [](const auto& info) {
                             return info.param == Family::First ? "First" : "Second";
                         });

// 4 default devices plus ids 10 to 59 make 52 first-family devices. Spread over 200 ms, about 52 ×
// 10 / 200 ≈ 2.6 replies are expected by 10 ms, well under 10, and more than 30 by the end of the
// window.
TEST_F(SimulatorTest, RepliesSpreadOverTheJitterWindow) {
    SimulatorOptions options;
    options.jitterMs = 200;
    std::vector<SimDevice> many;
    for (std::uint8_t id = 10; id < 60; ++id) many.push_back(makeDevice(Family::First, id));
    build(options, many);
    send(Family::First, probe(Family::First), kStart);

    // Right after the probe at least one reply is still pending.
    ASSERT_TRUE(m_simulator->nextDeadline());
    EXPECT_LT(due(kStart + 10ms).size(), 10u);
    const auto rest = due(kStart + 200ms);
    EXPECT_GT(rest.size(), 30u);
    EXPECT_FALSE(m_simulator->nextDeadline()) << "every reply falls within the window";
    EXPECT_EQ(m_simulator->stats().replies, 52u);
}

// port is the family whose port the bytes arrive on, which need not match the family the bytes
// were built for.
struct IgnoredCase {
    const char* name;
    Family port;
    Bytes bytes;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) {
    *os << c.name;
}

// Zero-pads text to size bytes, as in "Garbage": 9 characters in a 90-byte datagram; text must not
// be longer than size.
Bytes bytesOf(std::string_view text, std::size_t size) {
    Bytes out(size, 0);
    std::copy(text.begin(), text.end(), out.begin());
    return out;
}

class IgnoredDatagram : public SimulatorTest, public ::testing::WithParamInterface<IgnoredCase> {};

// An ignored datagram yields nothing even one second later, is counted exactly once in ignored,
// and puts no device into its reboot delay.
TEST_P(IgnoredDatagram, NobodyAnswersOrChanges) {
    build();
    send(GetParam().port, GetParam().bytes, kStart);
    EXPECT_TRUE(due(kStart + 1s).empty());
    EXPECT_EQ(m_simulator->stats().ignored, 1u);
    for (std::size_t i = 0; i < m_simulator->devices().size(); ++i)
        EXPECT_FALSE(m_simulator->rebooting(i, kStart));
}

// The cases cover the devices' own broadcast replies coming back on their port, each probe on the
// other family's port, a truncated probe, an empty datagram and zero-padded text.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredDatagram,
    ::testing::Values(
        IgnoredCase{"OwnFirstFamilyReply", Family::First,
                    devsim::encodeReply(makeDevice(Family::First, 1),
                                        scanner::protocol::ReplyKind::Status, 70, 62)},
        IgnoredCase{"OwnSecondFamilyReply", Family::Second,
                    devsim::encodeReply(makeDevice(Family::Second, 3),
                                        scanner::protocol::ReplyKind::Status, 70, 62)},
        IgnoredCase{"SecondFamilyProbeOnFirstPort", Family::First, probe(Family::Second)},
        IgnoredCase{"FirstFamilyProbeOnSecondPort", Family::Second, probe(Family::First)},
        IgnoredCase{"ProbeOneByteShort", Family::First,
                    [] {
                        // Dropping the last byte leaves the probe one byte shorter than a valid
                        // first-family probe.
                        Bytes b = probe(Family::First);
                        b.pop_back();
                        return b;
                    }()},
        IgnoredCase{"Empty", Family::Second, Bytes{}},
        IgnoredCase{"Garbage", Family::First, bytesOf("#!garbage", 90)}),
    [](const auto& info) { return std::string(info.param.name); });

// A modify command built the way the scanner builds it: the device's MAC and
// current addresses, then the changed groups.
ScanCommand modifyName(const DeviceSettings& device, std::string_view name) {
    // The first family takes address flag 0 and the interface tag; the second takes flag 1 and its
    // IP mode from device.dhcp. The MAC passed to setAddresses is what selects the target, as
    // CommandForAnotherMacChangesNothing relies on.
    ScanCommand command;
    command.setMagic(device.family);
    if (device.family == Family::First) {
        command.setAddressFlag(0);
        command.setInterfaceTag();
    } else {
        command.setAddressFlag(1);
        command.setSecondFamilyIpMode(device.dhcp);
    }
    command.setAddresses(device.ip, device.mac, device.mask);
    command.setName(name);
    return command;
}

// Copies the command's datagram for the given family into an owned vector.
Bytes datagramOf(const ScanCommand& command, Family family) {
    const auto span = command.datagram(family);
    return {span.begin(), span.end()};
}

class ModifyOfEachFamily : public ProbeOfEachFamily {};

TEST_P(ModifyOfEachFamily, DeviceTakesItsCommandThenIsSilentForTheRebootDelay) {
    build();
    const Family family = GetParam();
    // Index 0 is device id 1 of the first family and index 2 is id 3 of the second, per build()
    // order.
    const std::size_t target = family == Family::First ? 0 : 2;
    // A copy, because the reference taken below sees the change.
    const DeviceSettings before = m_simulator->devices()[target].settings;

    send(family, datagramOf(modifyName(before, "Renamed"), family), kStart);
    // A reference into the simulator, so the check after the second command sees whether the name
    // changed again.
    const DeviceSettings& after = m_simulator->devices()[target].settings;
    EXPECT_EQ(after.name, "Renamed");
    EXPECT_EQ(after.ip, before.ip);
    EXPECT_EQ(after.gateway, before.gateway);
    EXPECT_EQ(after.httpPort, before.httpPort);
    EXPECT_EQ(m_simulator->stats().modifies, 1u);
    EXPECT_TRUE(due(kStart).empty()) << "a device does not answer a modify command";

    // While it restarts, only its sibling answers; a second command is not taken.
    send(family, datagramOf(modifyName(before, "Again"), family), kStart + 1s);
    // The second command arrives 1 s into the 2000 ms reboot, so it is not taken.
    EXPECT_EQ(after.name, "Renamed");
    // At 1999 ms, 1 ms before the reboot ends, only the sibling answers.
    send(family, probe(family), kStart + 1999ms);
    EXPECT_EQ(answered(due(kStart + 1999ms)).size(), 1u);

    // At exactly 2000 ms the target answers again, now carrying the new name.
    send(family, probe(family), kStart + 2s);
    const auto out = due(kStart + 2s);
    ASSERT_EQ(out.size(), 2u);
    bool sawRenamed = false;
    for (const auto& datagram : out)
        if (auto reply = decode(datagram); reply && reply->mac == before.mac)
            sawRenamed = reply->name() == "Renamed";
    EXPECT_TRUE(sawRenamed);
}

TEST_P(ModifyOfEachFamily, RepliesScheduledBeforeTheRestartAreNeverSent) {
    // 500 ms of jitter keeps the probe's replies pending when the modify arrives at the same
    // instant, so the restart has a scheduled reply to drop.
    SimulatorOptions options = withoutJitter();
    options.jitterMs = 500;
    build(options);
    const Family family = GetParam();
    const DeviceSettings target = m_simulator->devices()[family == Family::First ? 0 : 2].settings;
    send(family, probe(family), kStart);
    send(family, datagramOf(modifyName(target, "Renamed"), family), kStart);
    // Each reply is assumed to decode; none may come from the restarted target.
    for (const auto& datagram : due(kStart + 500ms)) EXPECT_NE(decode(datagram)->mac, target.mac);
    EXPECT_EQ(m_simulator->stats().dropped, 1u);
}

TEST_P(ModifyOfEachFamily, CommandForAnotherMacChangesNothing) {
    build();
    const Family family = GetParam();
    // Id 99 gives a MAC that none of the four devices has.
    DeviceSettings stranger = makeDevice(family, 99).settings;
    // A full copy, so every device's name can be compared afterwards.
    const auto devicesBefore = m_simulator->devices();
    send(family, datagramOf(modifyName(stranger, "Renamed"), family), kStart);
    for (std::size_t i = 0; i < devicesBefore.size(); ++i) {
        EXPECT_EQ(m_simulator->devices()[i].settings.name, devicesBefore[i].settings.name);
        EXPECT_FALSE(m_simulator->rebooting(i, kStart));
    }
    EXPECT_EQ(m_simulator->stats().modifies, 0u);
}

TEST_P(ModifyOfEachFamily, ADeviceThatIgnoresCommandsKeepsItsSettingsAndAnswers) {
    SimulatorOptions options = withoutJitter();
    // With ignoreCommands the modify leaves the name unchanged, starts no reboot and is not
    // counted, so a probe 1 ms later still gets both answers.
    options.ignoreCommands = true;
    build(options);
    const Family family = GetParam();
    const std::size_t target = family == Family::First ? 0 : 2;
    const DeviceSettings before = m_simulator->devices()[target].settings;
    send(family, datagramOf(modifyName(before, "Renamed"), family), kStart);
    EXPECT_EQ(m_simulator->devices()[target].settings.name, before.name);
    EXPECT_EQ(m_simulator->stats().modifies, 0u);
    EXPECT_FALSE(m_simulator->rebooting(target, kStart));
    send(family, probe(family), kStart + 1ms);
    EXPECT_EQ(answered(due(kStart + 1ms)).size(), 2u) << "both devices still answer at once";
}

TEST_P(ModifyOfEachFamily, ProbeCarryingTheLastCommandIsStillAProbe) {
    // After a modify the scanner probes from the same record: magic and bytes
    // 6 and 25 rewritten, the device's MAC and the name flag still in place.
    build();
    const Family family = GetParam();
    const DeviceSettings target = m_simulator->devices()[family == Family::First ? 0 : 2].settings;
    // makeProbe over a modify record must turn it into a probe: both devices answer and no modify
    // is counted.
    ScanCommand command = modifyName(target, "Renamed");
    command.makeProbe(family);
    send(family, datagramOf(command, family), kStart);
    EXPECT_EQ(due(kStart).size(), 2u);
    EXPECT_EQ(m_simulator->stats().modifies, 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, ModifyOfEachFamily,
                         ::testing::Values(Family::First, Family::Second), [](const auto& info) {
                             return info.param == Family::First ? "First" : "Second";
                         });

TEST_F(SimulatorTest, ModifyCommandOfTheOtherFamilyLeavesADeviceAlone) {
    build();
    // Device 0's MAC is sent in a second-family modify on the second port; the family mismatch
    // must keep the device from matching.
    DeviceSettings target = m_simulator->devices()[0].settings;  // first family
    target.family = Family::Second;
    send(Family::Second, datagramOf(modifyName(target, "Renamed"), Family::Second), kStart);
    EXPECT_NE(m_simulator->devices()[0].settings.name, "Renamed");
}

struct FaultCase {
    const char* name;
    Fault fault;
    Family family;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultyDevice : public SimulatorTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultyDevice, AnswersEveryProbeWithSomethingTheScannerDrops) {
    // The four default devices plus faulty id 50 of the given family give three answers: two good
    // ones and the faulty one.
    build(withoutJitter(), {makeDevice(GetParam().family, 50, GetParam().fault)});
    send(GetParam().family, probe(GetParam().family), kStart);
    const auto out = due(kStart);
    ASSERT_EQ(out.size(), 3u) << "the faulty device does answer";
    // decode() rejects the faulty answer, so id 50 is missing from answered().
    EXPECT_EQ(answered(out).count(50), 0u);
    EXPECT_EQ(answered(out).size(), 2u);
}

// BadKind appears only for the first family, matching the Fault declaration.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyDevice,
    ::testing::Values(FaultCase{"BadMagicFirst", Fault::BadMagic, Family::First},
                      FaultCase{"BadMagicSecond", Fault::BadMagic, Family::Second},
                      FaultCase{"TruncatedFirst", Fault::Truncated, Family::First},
                      FaultCase{"TruncatedSecond", Fault::Truncated, Family::Second},
                      FaultCase{"OversizeFirst", Fault::Oversize, Family::First},
                      FaultCase{"OversizeSecond", Fault::Oversize, Family::Second},
                      FaultCase{"BadKindFirst", Fault::BadKind, Family::First}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorTest, GarbageFloodKeepsItsRateAndNeverDecodes) {
    SimulatorOptions options = withoutJitter();
    options.garbagePerSecond = 1000;
    build(options);
    std::vector<Outgoing> out;
    // Polls every 7 ms from 0 to 994 ms (143 polls). At 1000 per second that is about 994
    // datagrams, within the ±10 tolerance.
    for (auto t = kStart; t <= kStart + 1s; t += 7ms) m_simulator->collectDue(t, out);
    EXPECT_NEAR(static_cast<double>(out.size()), 1000.0, 10.0);
    std::size_t toFirst = 0;
    for (const auto& datagram : out) {
        // Flood datagrams must not decode as a reply, or as a command of either family.
        EXPECT_FALSE(decode(datagram));
        EXPECT_FALSE(scanner::protocol::decodeCommand(Family::First, datagram.bytes));
        EXPECT_FALSE(scanner::protocol::decodeCommand(Family::Second, datagram.bytes));
        toFirst += datagram.to.port == scanner::protocol::kFirstFamilyPort ? 1 : 0;
    }
    // Roughly half the flood goes to the first family's port, within one datagram.
    EXPECT_NEAR(static_cast<double>(toFirst), static_cast<double>(out.size()) / 2, 1.0);
}

TEST_F(SimulatorTest, ShortUpdatesComeFromFirstFamilyDevicesOnSchedule) {
    SimulatorOptions options = withoutJitter();
    // Only the two first-family devices send short updates: none before 500 ms, two at 500 ms and
    // two more at 1 s.
    options.shortUpdateEveryMs = 500;
    build(options);
    EXPECT_TRUE(due(kStart + 499ms).empty());
    const auto round = due(kStart + 500ms);
    ASSERT_EQ(round.size(), 2u);
    for (const auto& datagram : round) {
        const auto reply = decode(datagram);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->family, Family::First);
        EXPECT_EQ(reply->kind, scanner::protocol::ReplyKind::ShortUpdate);
    }
    EXPECT_EQ(due(kStart + 1s).size(), 2u);

    // A request at 1200 ms produces two updates at once, between the 1 s and 1.5 s rounds.
    m_simulator->requestShortUpdates(kStart + 1200ms);
    EXPECT_EQ(due(kStart + 1200ms).size(), 2u);
}

}  // namespace
