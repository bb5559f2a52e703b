// The receive thread over the fake socket layer: every set-up failure, the
// order of set-up and first probes, and how datagrams reach the table.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/net/FakeSocketLayer.h"
#include "scanner/net/ReceiveEngine.h"
#include "scanner/protocol/DeviceSide.h"
#include "tests/scanner/support/RecordingDiagnostics.h"

namespace {

using common::net::Endpoint;
using scanner::net::BroadcastSender;
using scanner::net::CommandChannel;
using scanner::net::DeviceTable;
using scanner::net::ReceiveEngine;
using StartPlan = scanner::net::ReceiveEngine::StartPlan;
using scanner::protocol::DeviceSettings;
using scanner::protocol::Family;
using scanner::protocol::ReplyKind;
using testing_support::FakeSocketLayer;
using testing_support::Op;
using testing_support::RecordingDiagnostics;
using Lines = std::vector<std::string>;

// Builds a first-family status reply whose MAC last byte, IP last octet and name all carry id, so
// each row can be told apart. The length goes to the encoder, and the oversize test shows 100 is
// still accepted.
std::vector<std::uint8_t> firstReply(std::uint8_t id, std::size_t length = 70) {
    DeviceSettings d;
    d.mac = {0x00, 0x1a, 0, 0, 0, id};
    d.ip = {192, 168, 1, id};
    d.name = "Cam-" + std::to_string(id);
    return scanner::protocol::encodeFirstFamilyReply(d, ReplyKind::Status, length);
}

// The second-family twin of firstReply: MAC prefix 0x2b instead of 0x1a, address 10.0.0.id and an
// NVR- name, which interfaceOf relies on.
std::vector<std::uint8_t> secondReply(std::uint8_t id) {
    DeviceSettings d;
    d.family = Family::Second;
    d.mac = {0x00, 0x2b, 0, 0, 0, id};
    d.ip = {10, 0, 0, id};
    d.name = "NVR-" + std::to_string(id);
    return scanner::protocol::encodeSecondFamilyReply(d);
}

// Members are built in declaration order and destroyed in reverse, so engine, which holds
// references to sockets, diagnostics, channel and table, is declared last and torn down first.
// exits collects each status the dialog plan's exit callback receives.
class EngineFixture : public ::testing::Test {
protected:
    // Reads names inside withRows, in the snapshot's own order. Tests that cannot fix the arrival
    // order across two ports sort the result first.
    Lines rowNames() {
        return table.withRows([](scanner::net::DeviceRows& rows) {
            Lines names;
            for (const auto& row : rows.snapshot()) names.push_back(row.name);
            return names;
        });
    }

    FakeSocketLayer sockets;
    RecordingDiagnostics diagnostics;
    BroadcastSender sender{sockets, diagnostics};
    CommandChannel channel{sender};
    DeviceTable table;
    std::vector<int> exits;
    ReceiveEngine engine{sockets, diagnostics, channel, table};
};

using ReceiveEngineSockets = EngineFixture;

// One set-up failure case: op and nth pick which call of that kind the fake fails, and boxes is
// the exact list of messages expected.
struct SetUpFailure {
    const char* name;
    Op op;
    int nth;
    Lines boxes;
};

// GoogleTest prints a parameter through this overload, so failures show the case name instead of
// raw bytes.
void PrintTo(const SetUpFailure& c, std::ostream* os) {
    *os << c.name;
}

class ReceiveEngineSetUp : public EngineFixture,
                           public ::testing::WithParamInterface<SetUpFailure> {};

// run() does set-up on the calling thread. The error code 98 passed to failNth is expected to
// appear in every message, and the exit callback is expected to get status 0.
TEST_P(ReceiveEngineSetUp, FailureShowsItsMessagesEndsTheProcessAndSendsNothing) {
    sockets.failNth(GetParam().op, GetParam().nth, 98);
    engine.run(StartPlan::dialog([&](int status) { exits.push_back(status); }));

    EXPECT_EQ(diagnostics.boxes(), GetParam().boxes);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(sockets.sent().empty());
    EXPECT_EQ(sockets.openSockets(), 0);  // whatever was made is closed again
    EXPECT_FALSE(engine.listening());
}

// Create failures expect two messages, while option and bind failures expect one. The
// second-ordinal cases also show that a socket already made for the first port is closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveEngineSetUp,
    ::testing::Values(
        SetUpFailure{"FirstSocket",
                     Op::Create,
                     1,
                     {"ERROR:  98 socket() failed", "ERROR:  98 SOCKET test fails"}},
        SetUpFailure{"SecondSocket",
                     Op::Create,
                     2,
                     {"ERROR:  98 socket() failed", "ERROR:  98 SOCKET test fails"}},
        SetUpFailure{"ReuseOnFirst", Op::SetOption, 1, {"ERROR:  98 setsockopt( SO_REUSEADDR )"}},
        SetUpFailure{"ReuseOnSecond", Op::SetOption, 2, {"ERROR:  98 setsockopt( SO_REUSEADDR )"}},
        SetUpFailure{"BindFirstPort", Op::Bind, 1, {"ERROR:  98 bind() failed"}},
        SetUpFailure{"BindSecondPort", Op::Bind, 2, {"ERROR:  98 bind() failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first two option calls are the reuse settings, as the cases above show. Failing the third
// and fourth still leaves setUp returning nullopt, with no message and the engine listening.
TEST_F(ReceiveEngineSockets, ReceiveBufferSizeIsOnlyAskedFor) {
    sockets.failNth(Op::SetOption, 3, 1);
    sockets.failNth(Op::SetOption, 4, 1);
    EXPECT_EQ(engine.setUp(), std::nullopt);
    EXPECT_TRUE(diagnostics.boxes().empty());
    EXPECT_TRUE(engine.listening());
}

// Binds must happen in this order, 4022 then 4000, both on the any address. Exactly two reuse
// options must be set, one per socket.
TEST_F(ReceiveEngineSockets, ListensOnBothFamilyPortsWithAddressReuse) {
    ASSERT_EQ(engine.setUp(), std::nullopt);
    EXPECT_EQ(sockets.bound(), (std::vector<Endpoint>{{{0, 0, 0, 0}, 4022}, {{0, 0, 0, 0}, 4000}}));
    const Lines options = sockets.options();
    EXPECT_EQ(std::count_if(options.begin(), options.end(),
                            [](const std::string& o) { return o.ends_with(":reuse=1"); }),
              2);
}

class ReceiveEngineThreaded : public EngineFixture {
protected:
    // Draining after start makes the assertions see the thread's set-up and first probes.
    void start() {
        ASSERT_TRUE(engine.start(StartPlan::dialog([&](int status) { exits.push_back(status); })));
        sockets.waitUntilDrained();
    }
};

// at() yields events.size() for a missing event, so the two ASSERT_LT lines guard against
// comparing absent positions. Both binds must precede the first send, and the 4022 probe goes out
// before the 4000 one.
TEST_F(ReceiveEngineThreaded, FirstProbesGoOutOnlyOnceBothPortsAreBound) {
    start();
    engine.stop();

    const Lines events = sockets.events();
    auto at = [&](const std::string& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    ASSERT_LT(at("send:4022"), static_cast<long>(events.size()));
    ASSERT_LT(at("send:4000"), static_cast<long>(events.size()));
    EXPECT_LT(at("bind:4022"), at("send:4022"));
    EXPECT_LT(at("bind:4000"), at("send:4022"));
    EXPECT_LT(at("send:4022"), at("send:4000"));

    const auto sent = sockets.sent();
    ASSERT_EQ(sent.size(), 2u);
    // The probe to 4022 is checked at 74 bytes and the one to 4000 at 193. Both go to the
    // broadcast address.
    EXPECT_EQ(sent[0].bytes.size(), 74u);
    EXPECT_EQ(sent[1].bytes.size(), 193u);
    for (const auto& probe : sent) {
        EXPECT_EQ(probe.to.address, (common::Ipv4{255, 255, 255, 255}));
        EXPECT_EQ(probe.bytes[32], 2);  // start marks
        EXPECT_EQ(probe.bytes[60], 2);
    }
    // Successful set-up never calls the exit callback.
    EXPECT_TRUE(exits.empty());
}

// Four datagrams arrive, but only the two that match their port's family become rows.
TEST_F(ReceiveEngineThreaded, DatagramsReachTheirFamilysHandling) {
    start();
    sockets.deliver(4022, firstReply(1));
    sockets.deliver(4000, secondReply(2));
    // Each family's datagram on the other's port is not tried as that family.
    sockets.deliver(4000, firstReply(3));
    sockets.deliver(4022, secondReply(4));
    sockets.waitUntilDrained();
    engine.stop();
    EXPECT_EQ(table.size(), 2u);
    Lines names = rowNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"Cam-1", "NVR-2"}));
}

// Both datagrams are readable at the first wait, yet the 4022 receive event must come first. So
// the rows read Cam-1 then NVR-2, even though NVR-2 was delivered earlier.
TEST_F(ReceiveEngineThreaded, FirstFamilyPortIsServedFirstWhenBothAreReadable) {
    // Queued before the first wait, the second family's datagram first.
    sockets.deliver(4000, secondReply(2));
    sockets.deliver(4022, firstReply(1));
    start();
    engine.stop();
    EXPECT_EQ(rowNames(), (Lines{"Cam-1", "NVR-2"}));
    const Lines events = sockets.events();
    const auto first = std::find(events.begin(), events.end(), "receive:4022");
    const auto second = std::find(events.begin(), events.end(), "receive:4000");
    ASSERT_NE(first, events.end());
    EXPECT_LT(first, second);
}

// Three phases on one running thread. An oversize datagram is dropped, then a failed receive loses
// its datagram, and then a 100-byte reply still gets through, which proves the loop survived both.
TEST_F(ReceiveEngineThreaded, OversizeDatagramAndReceiveErrorAreDroppedAndTheLoopGoesOn) {
    start();
    auto oversize = firstReply(1, 100);
    oversize.push_back(0);  // 101 bytes, a valid reply otherwise
    sockets.deliver(4022, oversize);
    sockets.waitUntilDrained();
    EXPECT_EQ(table.size(), 0u);

    // calls(Op::Receive) + 1 targets the very next receive, and that call fails with code 11.
    sockets.failNth(Op::Receive, sockets.calls(Op::Receive) + 1, 11);
    sockets.deliver(4022, firstReply(2));
    sockets.waitUntilDrained();
    EXPECT_EQ(table.size(), 0u);

    sockets.deliver(4022, firstReply(3, 100));
    sockets.waitUntilDrained();
    engine.stop();
    EXPECT_EQ(rowNames(), Lines{"Cam-3"});
}

// The first wait fails with code 4. The engine pauses once and waits again, so the datagram
// delivered afterwards is still stored.
TEST_F(ReceiveEngineThreaded, FailedWaitIsRetried) {
    sockets.failNth(Op::Wait, 1, 4);
    start();
    sockets.deliver(4022, firstReply(1));
    sockets.waitUntilDrained();
    engine.stop();
    EXPECT_EQ(table.size(), 1u);
    EXPECT_GE(sockets.calls(Op::Wait), 2);
    EXPECT_EQ(sockets.sleeps(), std::vector<int>{1}) << "one pause after the failed wait";
}

// After the first round the device is already in the table, so each later delivery takes the
// known-device path. The busy mark must be clear once the thread has drained each one.
TEST_F(ReceiveEngineThreaded, BusyMarkIsClearAfterEveryDatagram) {
    start();
    for (int i = 0; i < 3; ++i) {
        sockets.deliver(4022, firstReply(1));  // known device: the busy path
        sockets.waitUntilDrained();
        EXPECT_FALSE(table.isBusy());
    }
    engine.stop();
}

// The inner scope runs the local engine's destructor before openSockets is checked, so sockets
// closed at destruction count too.
TEST_F(ReceiveEngineThreaded, StopEndsTheThreadAndTheEngineClosesItsSockets) {
    {
        ReceiveEngine local(sockets, diagnostics, channel, table);
        ASSERT_TRUE(local.start(StartPlan::dialog([&](int status) { exits.push_back(status); })));
        sockets.waitUntilDrained();
        EXPECT_TRUE(local.listening());
        local.stop();
        local.stop();  // a second stop is harmless
    }
    EXPECT_EQ(sockets.openSockets(), 0);
    EXPECT_TRUE(exits.empty());
}

TEST_F(ReceiveEngineThreaded, WithoutAWakeEventTheThreadIsNotStarted) {
    // A thread that could never be stopped would hang the program's exit.
    FakeSocketLayer noWake;
    // Only wake-event creation fails here; no error code is given.
    noWake.failNth(Op::WakeCreate, 1);
    ReceiveEngine local(noWake, diagnostics, channel, table);
    EXPECT_FALSE(local.start(StartPlan::dialog([&](int status) { exits.push_back(status); })));
    // The command-line plan is refused just like the dialog plan.
    EXPECT_FALSE(local.start(StartPlan::commandLine()));
    local.stop();  // nothing to join
    EXPECT_EQ(noWake.calls(Op::Create), 0) << "no socket was made for a thread that never ran";
}

// Stop comes straight after start with no drain, so the thread may still be in set-up. The test
// passes by not hanging.
TEST_F(ReceiveEngineThreaded, StopBeforeTheThreadEverWaitsStillEnds) {
    ASSERT_TRUE(engine.start(StartPlan::dialog([&](int status) { exits.push_back(status); })));
    engine.stop();
    SUCCEED();
}

// Set-up on the thread fails at the first bind. The dialog plan then reports exit status 0, and no
// probe is sent.
TEST_F(ReceiveEngineThreaded, SetUpFailureOnTheThreadEndsTheProcessWithStatusZero) {
    sockets.failNth(Op::Bind, 1, 98);
    ASSERT_TRUE(engine.start(StartPlan::dialog([&](int status) { exits.push_back(status); })));
    engine.stop();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(sockets.sent().empty());
}

// The command line's plan: the same start path, no first probes, and a
// set-up failure the caller hears about instead of a process exit.
TEST_F(ReceiveEngineThreaded, CommandLinePlanListensWithoutProbing) {
    // waitForSetUp blocks until the thread's set-up finishes and returns whether it succeeded.
    ASSERT_TRUE(engine.start(StartPlan::commandLine()));
    EXPECT_TRUE(engine.waitForSetUp());
    EXPECT_TRUE(engine.listening());
    sockets.deliver(4022, firstReply(1));
    sockets.waitUntilDrained();
    engine.stop();
    EXPECT_TRUE(sockets.sent().empty()) << "the command line sends its own probes";
    EXPECT_EQ(table.size(), 1u);
    // The channel's record has byte 60 set to 2, the same mark the dialog plan's probes carry.
    EXPECT_EQ(channel.snapshot().bytes()[60], 2) << "the record's start is marked";
}

// The same socket failure that gives two messages under the dialog plan gives only the socket()
// message here. No exit status is recorded, and every socket is closed.
TEST_F(ReceiveEngineThreaded, CommandLinePlanReportsASetUpFailureWithoutEndingTheProcess) {
    sockets.failNth(Op::Create, 1, 98);
    ASSERT_TRUE(engine.start(StartPlan::commandLine()));
    EXPECT_FALSE(engine.waitForSetUp());
    engine.stop();
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(diagnostics.boxes(), Lines{"ERROR:  98 socket() failed"});
    EXPECT_TRUE(sockets.sent().empty());
    EXPECT_EQ(sockets.openSockets(), 0);
}

// Without a start there is no set-up to wait for, and the result is false.
TEST_F(ReceiveEngineSockets, WaitForSetUpWithoutAStartIsFalse) {
    EXPECT_FALSE(engine.waitForSetUp());
}

// Replies carry the interface they came in on into the table.
class ReceiveEngineInterfaces : public EngineFixture {
protected:
    // Two interfaces with indices 3 and 4. The arrival index given to deliver is matched against
    // these.
    ReceiveEngineInterfaces() {
        sockets.setInterfaces({{"eth0", 3, {10, 77, 0, 1}, true, false, true},
                               {"eth1", 4, {10, 78, 0, 1}, true, false, true}});
    }
    // Rebuilds the MAC that firstReply or secondReply used for this id: prefix 0x1a for family 1,
    // otherwise 0x2b. It returns "name/index", or "none" when no row has that MAC.
    std::string interfaceOf(DeviceTable& t, std::uint8_t macLast, std::uint8_t family = 1) {
        const common::Mac mac{0x00,   static_cast<std::uint8_t>(family == 1 ? 0x1a : 0x2b), 0, 0, 0,
                              macLast};
        const auto entry = t.findByMac(mac);
        return entry ? entry->interfaceName + "/" + std::to_string(entry->interfaceIndex) : "none";
    }
};

// An arrival index of 0 still stores the row, with an empty interface name, giving "/0". Two
// packet-info options are set, one per socket.
TEST_F(ReceiveEngineInterfaces, EachReplyRecordsItsArrivalInterface) {
    ASSERT_TRUE(engine.start(StartPlan::dialog([&](int status) { exits.push_back(status); })));
    sockets.waitUntilDrained();
    sockets.deliver(4022, firstReply(1), 3);
    sockets.deliver(4000, secondReply(2), 4);
    sockets.deliver(4022, firstReply(5), 0);  // the socket did not say
    sockets.waitUntilDrained();
    engine.stop();
    EXPECT_EQ(interfaceOf(table, 1), "eth0/3");
    EXPECT_EQ(interfaceOf(table, 2, 2), "eth1/4");
    EXPECT_EQ(interfaceOf(table, 5), "/0");
    const Lines options = sockets.options();
    EXPECT_EQ(std::count_if(options.begin(), options.end(),
                            [](const std::string& o) { return o.ends_with(":pktinfo=1"); }),
              2);
}

// The interface list is replaced after set-up. A reply on index 9 is still named usb0, so names
// are looked up when a reply arrives.
TEST_F(ReceiveEngineInterfaces, AnInterfaceThatCameUpLaterIsNamed) {
    ASSERT_TRUE(engine.start(StartPlan::dialog([&](int status) { exits.push_back(status); })));
    sockets.waitUntilDrained();
    sockets.setInterfaces({{"usb0", 9, {10, 79, 0, 1}, true, false, true}});
    sockets.deliver(4022, firstReply(1), 9);
    sockets.waitUntilDrained();
    engine.stop();
    EXPECT_EQ(interfaceOf(table, 1), "usb0/9");
}

// limited is declared before local, so local is destroyed first. Only eth1 is named, so the reply
// arriving on index 3 (eth0) is left out and only the index-4 reply is stored.
TEST_F(ReceiveEngineInterfaces, NamedInterfacesLimitWhatIsListed) {
    DeviceTable limited;
    scanner::net::ReceiveOptions options;
    options.interfaceNames = {"eth1"};
    ReceiveEngine local(sockets, diagnostics, channel, limited, options);
    ASSERT_TRUE(local.start(StartPlan::commandLine()));
    ASSERT_TRUE(local.waitForSetUp());
    sockets.deliver(4022, firstReply(1), 3);
    sockets.deliver(4022, firstReply(2), 4);
    sockets.waitUntilDrained();
    local.stop();
    EXPECT_EQ(limited.size(), 1u);
    EXPECT_EQ(interfaceOf(limited, 2), "eth1/4");
}

}  // namespace
