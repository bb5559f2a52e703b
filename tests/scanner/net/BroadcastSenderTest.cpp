// Broadcast sends over the fake socket layer: the single retry, the exact
// diagnostic lines, and that every socket made is closed again.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/net/FakeSocketLayer.h"
#include "scanner/net/BroadcastSender.h"
#include "tests/scanner/support/RecordingDiagnostics.h"

namespace {

using common::net::Endpoint;
using scanner::net::BroadcastSender;
using scanner::net::CommandChannel;
using scanner::protocol::Family;
using testing_support::FakeSocketLayer;
using testing_support::Op;
using testing_support::RecordingDiagnostics;
using Lines = std::vector<std::string>;

// Seventy-four filler bytes, so a send that goes out whole reports 74 and the cases below can
// expect that count as the result.
constexpr int kError = 105;  // ENOBUFS, as a send can report
const std::vector<std::uint8_t> kPayload(74, 0x42);

// Each test gets a fresh fake socket layer and a fresh recorder; the sender is declared after
// both, so it is built with references to members that already exist.
class BroadcastSenderTest : public ::testing::Test {
protected:
    FakeSocketLayer sockets;
    RecordingDiagnostics diagnostics;
    BroadcastSender sender{sockets, diagnostics};
};

// One row of the parameterised retry test, where expectedLines are the exact printed diagnostics
// in order and expectedResult is what broadcastDatagram must return.
struct SendCase {
    const char* name;
    int failingSends;  // how many sendto calls fail, from the first
    int expectedResult;
    Lines expectedLines;
};

// Lets gtest show a case by its name in failure output instead of dumping the struct's bytes.
void PrintTo(const SendCase& c, std::ostream* os) {
    *os << c.name;
}

class BroadcastSendAttempts : public BroadcastSenderTest,
                              public ::testing::WithParamInterface<SendCase> {};

// With no failure one send is made; with any failure exactly two, one sleep of 1 ms between them,
// and the socket is closed once whatever the outcome, so openSockets ends at zero.
TEST_P(BroadcastSendAttempts, RetriesOnceAfterOneMillisecondAndAlwaysCloses) {
    const SendCase& c = GetParam();
    // Arms the n-th Send call to fail with kError; in the three-failure case the third is armed
    // but never reached, which is how the test shows there is no third attempt.
    for (int n = 1; n <= c.failingSends; ++n) sockets.failNth(Op::Send, n, kError);

    // The datagram goes to port 4022; the port only matters for the destination, not for the retry
    // rule tested here.
    EXPECT_EQ(sender.broadcastDatagram(4022, kPayload), c.expectedResult);

    EXPECT_EQ(diagnostics.printed(), c.expectedLines);
    // Send failures are only printed, never shown in a message box.
    EXPECT_TRUE(diagnostics.boxes().empty());
    EXPECT_EQ(sockets.calls(Op::Create), 1);
    EXPECT_EQ(sockets.calls(Op::Send), c.failingSends == 0 ? 1 : 2);  // never a third attempt
    // sleeps() records each pause in milliseconds, so one failure gives the single pause of 1
    // between the attempts and a clean first send gives none.
    EXPECT_EQ(sockets.sleeps(), c.failingSends == 0 ? std::vector<int>{} : std::vector<int>{1});
    EXPECT_EQ(sockets.calls(Op::Close), 1);
    EXPECT_EQ(sockets.openSockets(), 0);
}

// The name lambda turns each case's name into the test's suffix. The second printed line carries
// the retry's own result, 74 or -1, but the errno from the first failure; in RetrySucceeds it
// still reads errno:105.
INSTANTIATE_TEST_SUITE_P(
    Cases, BroadcastSendAttempts,
    ::testing::Values(
        SendCase{"FirstAttemptSucceeds", 0, 74, {}},
        SendCase{"RetrySucceeds",
                 1,
                 74,
                 {"ERROR:  sendto failed -1,errno:105\n", "again:  sendto st 74,errno:105\n"}},
        // Both failed: minus errno, so that no caller takes it for a byte count.
        SendCase{"BothAttemptsFail",
                 3,
                 -kError,
                 {"ERROR:  sendto failed -1,errno:105\n", "again:  sendto st -1,errno:105\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BroadcastSenderTest, SendsFromANewBroadcastSocketToTheLimitedBroadcastAddress) {
    ASSERT_EQ(sender.broadcastDatagram(4000, kPayload), 74);
    const auto sent = sockets.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, (Endpoint{{255, 255, 255, 255}, 4000}));
    EXPECT_EQ(sent[0].bytes, kPayload);
    // options() lists each option as "<socket>:broadcast=1", so this also checks the option was
    // set on the socket the datagram left from.
    EXPECT_EQ(sockets.options(), Lines{std::to_string(sent[0].socket) + ":broadcast=1"});
    EXPECT_TRUE(sockets.bound().empty());  // the send socket is never bound
}

TEST_F(BroadcastSenderTest, DestinationCanBeChosen) {
    // A third constructor argument replaces the limited broadcast address, here with a directed
    // one; the port still comes from the call.
    BroadcastSender local(sockets, diagnostics, {10, 77, 0, 255});
    local.broadcastDatagram(4022, kPayload);
    EXPECT_EQ(sockets.sent().at(0).to, (Endpoint{{10, 77, 0, 255}, 4022}));
}

TEST_F(BroadcastSenderTest, SocketFailureShowsItsErrorAndSendsNothing) {
    // Fails the first socket creation; the error goes to a message box, and with no socket there
    // is nothing to send and nothing to close.
    sockets.failNth(Op::Create, 1, 10055);
    // Only the sign of the result is checked for a creation failure.
    EXPECT_LT(sender.broadcastDatagram(4022, kPayload), 0);
    EXPECT_EQ(diagnostics.boxes(), Lines{"ERROR:  10055 socket() failed"});
    EXPECT_EQ(sockets.calls(Op::Send), 0);
    EXPECT_EQ(sockets.calls(Op::Close), 0);
}

TEST_F(BroadcastSenderTest, BroadcastOptionFailureIsShownAndTheSendStillMade) {
    // A failed SO_BROADCAST option is shown but does not stop the call: the send is still made,
    // its byte count returned, and the socket closed.
    sockets.failNth(Op::SetOption, 1, 10042);
    EXPECT_EQ(sender.broadcastDatagram(4022, kPayload), 74);
    EXPECT_EQ(diagnostics.boxes(), Lines{"ERROR:  10042 setsockopt( SO_BROADCAST )"});
    EXPECT_EQ(sockets.sent().size(), 1u);
    EXPECT_EQ(sockets.openSockets(), 0);
}

// sendCommand takes port and length from the family, from one ScanCommand: First goes to 4022 with
// 74 bytes, Second to 4000 with 193.
TEST_F(BroadcastSenderTest, CommandGoesToItsFamilysPortWithItsFamilysLength) {
    scanner::protocol::ScanCommand command;
    EXPECT_TRUE(sender.sendCommand(Family::First, command));
    EXPECT_TRUE(sender.sendCommand(Family::Second, command));
    const auto sent = sockets.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].to.port, 4022);
    EXPECT_EQ(sent[0].bytes.size(), 74u);
    EXPECT_EQ(sent[1].to.port, 4000);
    EXPECT_EQ(sent[1].bytes.size(), 193u);
    EXPECT_TRUE(diagnostics.printed().empty());
}

// A failed sendCommand returns false and prints the transmit failure with the send's result, then
// the line about usable interfaces.
TEST_F(BroadcastSenderTest, CommandThatCannotBeSentPrintsTheTransmitFailureLine) {
    scanner::protocol::ScanCommand command;
    sockets.failNth(Op::Create, 1, 10055);
    EXPECT_FALSE(sender.sendCommand(Family::First, command));
    // The machine has no usable interface here, so a second line says so.
    EXPECT_EQ(diagnostics.printed(), (Lines{"ERROR:  SOCKET transmit test fails -1\n",
                                            "ERROR:  no usable IPv4 interface is up\n"}));

    // Both attempts failing is a failure too, with minus errno in the line.
    sockets.failNth(Op::Send, 1, kError);
    sockets.failNth(Op::Send, 2, kError);
    EXPECT_FALSE(sender.sendCommand(Family::Second, command));
    const Lines printed = diagnostics.printed();
    // Two lines from the first call, two from the failed send and its retry, then this call's own
    // two at 4 and 5, where -105 is minus kError.
    ASSERT_EQ(printed.size(), 6u);
    EXPECT_EQ(printed[4], "ERROR:  SOCKET transmit test fails -105\n");
    EXPECT_EQ(printed[5], "ERROR:  no usable IPv4 interface is up\n");
}

// sendCurrent sends the edited record once; sendProbes then sends a First probe and a Second probe
// built from that same record, so the probes are the last two of three datagrams.
TEST_F(BroadcastSenderTest, ChannelSendsFirstFamilyProbeThenSecondFromTheSameRecord) {
    CommandChannel channel(sender);
    channel.markStart();
    channel.edit([](scanner::protocol::ScanCommand& command) {
        command.clear();
        command.setMagic(Family::First);
        command.setName("Cam");
    });
    EXPECT_TRUE(channel.sendCurrent(Family::First));
    channel.sendProbes();
    const auto sent = sockets.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].to.port, 4022);
    EXPECT_EQ(sent[2].to.port, 4000);
    // Each probe starts with its own family's six-character magic, written over the shared record.
    EXPECT_EQ(std::string(sent[1].bytes.begin(), sent[1].bytes.begin() + 6), "PCEdit");
    EXPECT_EQ(std::string(sent[2].bytes.begin(), sent[2].bytes.begin() + 6), "QZEdit");
    for (const auto& probe : {sent[1], sent[2]}) {
        EXPECT_EQ(probe.bytes[6], 2);
        EXPECT_EQ(probe.bytes[25], 2);
        EXPECT_EQ(probe.bytes[32], 1);  // the modify's name flag
        EXPECT_EQ(probe.bytes[33], 'C');
        EXPECT_EQ(probe.bytes[60], 0);  // the modify cleared the start mark
    }
    // The record keeps what the last probe wrote: after the Second probe its first byte is 'Q'.
    EXPECT_EQ(channel.snapshot().bytes()[0], 'Q');
}

}  // namespace

namespace {

/// A message box that, like the dialog's, waits for another thread which
/// itself needs the command record before the box can be answered.
class BoxNeedingTheRecord final : public scanner::net::Diagnostics {
public:
    // Set after construction, since the channel needs the sender, which in turn needs this
    // diagnostics object.
    CommandChannel* channel = nullptr;
    // Written by the other thread and polled here, hence atomic.
    std::atomic<bool> otherThreadGotTheRecord{false};
    // Started inside messageBox and joined by the test after the send call has returned.
    std::thread other;
    void print(const std::string&) override {}
    // Acts as a modal box that cannot return until another thread has taken a snapshot of the
    // record; if the channel held the record's lock across the box, that snapshot would block and
    // the wait below would run out.
    void messageBox(const std::string&) override {
        other = std::thread([this] {
            channel->snapshot();
            otherThreadGotTheRecord = true;
        });
        // Gives up after a while rather than hang the suite when the record is held.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!otherThreadGotTheRecord && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // answered is false only when the deadline passed, so the test fails instead of hanging.
        answered = otherThreadGotTheRecord.load();
    }
    bool answered = false;
};

// The probe fails at socket creation, which opens the box; the box only returns once another
// thread has read the channel's record.
TEST(CommandChannelLocking, AFailedSendsMessageBoxDoesNotHoldTheRecord) {
    FakeSocketLayer sockets;
    sockets.failFrom(Op::Create, 1);  // every send fails with a message box
    BoxNeedingTheRecord box;
    BroadcastSender sender(sockets, box);
    CommandChannel channel(sender);
    // Wired in only now, once the channel exists.
    box.channel = &channel;
    EXPECT_FALSE(channel.sendProbe(Family::First));
    // Joined before the check, so the thread's write is visible and the std::thread is not
    // destroyed while still joinable.
    box.other.join();
    EXPECT_TRUE(box.answered) << "the record stayed locked while the box was open";
}

}  // namespace

// Sending on every interface the fake layer enumerates.
class PerInterfaceSend : public BroadcastSenderTest {
protected:
    // The fake enumerates loopback at index 1 and wlan0 and eth0 at 2 and 3; the tests below show
    // sends going only to 2 and 3.
    PerInterfaceSend() {
        sockets.setInterfaces({
            {"lo", 1, {127, 0, 0, 1}, true, true, false},
            {"wlan0", 2, {192, 168, 1, 20}, true, false, true},
            {"eth0", 3, {10, 77, 0, 1}, true, false, true},
        });
    }
    // The interface index of each recorded datagram, in send order; 0 is what a send carries when
    // no interface is chosen.
    std::vector<int> sentInterfaces() const {
        std::vector<int> indexes;
        for (const auto& d : sockets.sent()) indexes.push_back(d.interfaceIndex);
        return indexes;
    }
    scanner::protocol::ScanCommand command;
};

// Without an interface argument one sendCommand sends a copy on each usable interface, each to the
// limited broadcast address with identical bytes.
TEST_F(PerInterfaceSend, SameBytesToTheLimitedBroadcastOnEachUsableInterface) {
    EXPECT_TRUE(sender.sendCommand(Family::First, command));
    const auto sent = sockets.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sentInterfaces(), (std::vector<int>{2, 3}));  // loopback left out
    for (const auto& d : sent) {
        EXPECT_EQ(d.to, (Endpoint{{255, 255, 255, 255}, 4022}));
        EXPECT_EQ(d.bytes, sent[0].bytes);
    }
    EXPECT_EQ(sent[0].bytes.size(), 74u);
    EXPECT_TRUE(diagnostics.printed().empty());
    EXPECT_EQ(sockets.openSockets(), 0);
}

TEST_F(PerInterfaceSend, OneInterfaceFailingDoesNotStopTheOthers) {
    // failSendsOn makes every send on interface 2 fail, so both attempts there fail while eth0
    // still gets the datagram and the call returns true.
    sockets.failSendsOn(2, kError);
    EXPECT_TRUE(sender.sendCommand(Family::Second, command));
    EXPECT_EQ(sentInterfaces(), (std::vector<int>{3}));
    // The failed interface's own lines, then which one it was; no transmit
    // failure, since the datagram went out.
    EXPECT_EQ(diagnostics.printed(),
              (Lines{"ERROR:  sendto failed -1,errno:105\n", "again:  sendto st -1,errno:105\n",
                     "ERROR:  not sent on wlan0 (-105)\n"}));
    EXPECT_EQ(sockets.openSockets(), 0);
}

// Only when every interface fails does sendCommand return false; each interface's retry lines come
// first, so only the last two lines are checked.
TEST_F(PerInterfaceSend, EveryInterfaceFailingIsAFailureWithBothLines) {
    sockets.failSendsOn(2, kError);
    sockets.failSendsOn(3, kError);
    EXPECT_FALSE(sender.sendCommand(Family::First, command));
    const Lines printed = diagnostics.printed();
    ASSERT_GE(printed.size(), 2u);
    EXPECT_EQ(printed[printed.size() - 2], "ERROR:  SOCKET transmit test fails -105\n");
    EXPECT_EQ(printed.back(), "ERROR:  no usable IPv4 interface is up\n");
}

TEST_F(PerInterfaceSend, InterfacesAreLookedUpAtEverySend) {
    sender.sendCommand(Family::First, command);
    // A cable plugged in after the first probe is used by the next one.
    sockets.setInterfaces({{"eth0", 3, {10, 77, 0, 1}, true, false, true},
                           {"eth1", 7, {10, 78, 0, 1}, true, false, true}});
    sender.sendCommand(Family::First, command);
    // The first call went out on 2 and 3, the second on 3 and 7 from the new list, so the list is
    // read again on each call.
    EXPECT_EQ(sentInterfaces(), (std::vector<int>{2, 3, 3, 7}));
}

// A third argument gives the interface the device answered on; when it is usable, it alone gets
// the datagram.
TEST_F(PerInterfaceSend, AModifyCommandGoesOutWhereItsDeviceAnswered) {
    EXPECT_TRUE(sender.sendCommand(Family::First, command, 3));
    EXPECT_EQ(sentInterfaces(), (std::vector<int>{3}));
    // An interface no longer usable: better every usable one than none.
    EXPECT_TRUE(sender.sendCommand(Family::First, command, 9));
    // Index 9 is not enumerated, so the call falls back to every usable interface, 2 then 3, and
    // still succeeds.
    EXPECT_EQ(sentInterfaces(), (std::vector<int>{3, 2, 3}));
}

// limitToInterfaces keeps only the named interfaces, so wlan0 gets nothing here.
TEST_F(PerInterfaceSend, NamedInterfacesLimitTheSends) {
    sender.limitToInterfaces({"eth0"});
    EXPECT_TRUE(sender.sendCommand(Family::First, command));
    EXPECT_EQ(sentInterfaces(), (std::vector<int>{3}));
}

// A name list matching nothing is not widened to all interfaces: nothing is sent, the call fails
// and the no-interface line comes last.
TEST_F(PerInterfaceSend, NamedInterfacesThatAreGoneSendNothingAnywhere) {
    sender.limitToInterfaces({"eth5"});
    EXPECT_FALSE(sender.sendCommand(Family::First, command));
    EXPECT_TRUE(sockets.sent().empty());
    EXPECT_EQ(diagnostics.printed().back(), "ERROR:  no usable IPv4 interface is up\n");
}

// With only loopback enumerated the send is still made, once, with index 0, and counts as a
// success.
TEST_F(PerInterfaceSend, NoUsableInterfaceLeavesTheWayToTheRoutingTable) {
    sockets.setInterfaces({{"lo", 1, {127, 0, 0, 1}, true, true, false}});
    EXPECT_TRUE(sender.sendCommand(Family::First, command));
    EXPECT_EQ(sentInterfaces(), (std::vector<int>{0}));
}

// A directed broadcast address ignores the given index 3 and sends once with index 0; naming
// interfaces brings per-interface sending back, adding one send on wlan0 (index 2).
TEST_F(PerInterfaceSend, AGivenDirectedBroadcastTakesTheRoutingTablesWay) {
    BroadcastSender directed(sockets, diagnostics, {10, 77, 255, 255});
    EXPECT_TRUE(directed.sendCommand(Family::First, command, 3));
    const auto sent = sockets.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].interfaceIndex, 0);
    EXPECT_EQ(sent[0].to.address, (common::Ipv4{10, 77, 255, 255}));
    // Unless interfaces were named as well.
    directed.limitToInterfaces({"wlan0"});
    EXPECT_TRUE(directed.sendCommand(Family::First, command));
    EXPECT_EQ(sentInterfaces(), (std::vector<int>{0, 2}));
}
