/*
 * Exercises onModify on entries of both families. Each test selects an entry, edits fields in
 * FakeMainView and compares the sent datagrams byte for byte or by flag offsets. A successful
 * Modify sends the command, then a probe of each family built from the same record, shows the
 * reboot notice and clears the table. The tests also cover the cases where onModify sends nothing
 * or only part of this: gateway and address-conflict questions, unusable addresses, refused input,
 * a busy receive side, failed sends, and devices that share a MAC or answer on a particular
 * interface.
 */
#include <gtest/gtest.h>

#include <array>

#include "PresenterFixture.h"
#include "scanner/app/UiTexts.h"

namespace scanner::app::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::Op;

/// A second-family datagram: the labelled head, zeros up to 193 bytes.
Bytes qzEdit(Bytes head) {
    // Second-family commands are 193 bytes long. The head is given up to its last labelled byte
    // and zero-filled after it.
    head.resize(193, 0);
    return head;
}

class ModifyTest : public PresenterFixture {
protected:
    /// Shows the device numbered n and edits its fields through edit.
    void selectAndEdit(int number, const std::function<void(FakeMainView&)>& edit = {}) {
        // click fills the fields from the entry first, so edit changes values that were shown for
        // that device.
        click(number);
        if (edit) edit(view);
    }
    Bytes onlyDatagram() {
        // A full Modify sends the command followed by the two probes, so three datagrams are
        // expected.
        const auto datagrams = sent();
        EXPECT_EQ(datagrams.size(), 3u) << "the command, then the two probes";
        // Returns empty when nothing was sent, so the caller's comparison fails instead of reading
        // out of range.
        return datagrams.empty() ? Bytes{} : datagrams.front().bytes;
    }
    bool noticeShown() const {
        // True only when the reboot notice is the single message; an extra message also fails it.
        return view.messages == std::vector<Message>{{uiTexts().rebootNotice, uiTexts().appName}};
    }
};

// ---- Byte-exact commands ---------------------------------------------------

TEST_F(ModifyTest, FirstFamilyPortOnlyChangeThenProbesCarryingItThenTheNotice) {
    feedFirst(firstFamilyCamera());  // port 80
    selectAndEdit(1, [](FakeMainView& v) { v.setText(Control::HttpPort, "8080"); });
    std::size_t sentWhenNoticeOpened = 0;
    // Records how many datagrams were out at the moment the notice opened, to prove that all sends
    // come before the notice.
    view.onMessage = [&](const Message&) { sentWhenNoticeOpened = sent().size(); };

    presenter.onModify();

    // clang-format off
    const Bytes expected = {
        'P', 'C', 'E', 'd', 'i', 't',                          // 0  magic
        0,                                                     // 6  address flag: unchanged
        'e', 't', 'h', '1',                                    // 7  interface
        192, 168, 1, 20,                                       // 11 IP address
        0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E,                    // 15 MAC address
        255, 255, 255, 0,                                      // 21 subnet mask
        0,                                                     // 25 gateway flag
        0, 0,                                                  // 26 "gw" tag (not written)
        0, 0, 0, 0,                                            // 28 gateway
        0,                                                     // 32 name flag
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 33 name
        1,                                                     // 51 port flag
        '8', '0', '8', '0', 0,                                 // 52 port as decimal text
        0,                                                     // 57 always zero
        0, 0, 0, 0, 0,                                         // 58 unused (60: start mark, cleared)
        0,                                                     // 63 DNS flag
        0, 0, 0, 0,                                            // 64 DNS 1
        0, 0, 0, 0,                                            // 68 DNS 2
        0,                                                     // 72 IP-mode flag
        0,                                                     // 73 DHCP
    };
    // clang-format on
    ASSERT_EQ(expected.size(), 74u);
    const auto datagrams = sent();
    ASSERT_EQ(datagrams.size(), 3u);
    EXPECT_EQ(datagrams[0].to.port, 4022);
    EXPECT_EQ(datagrams[0].bytes, expected);

    // The probes go out from the same record, so they carry the command's bytes.
    Bytes pcProbe = expected;
    // The probe sets the address flag and the gateway flag to 2, where the command had 0.
    pcProbe[6] = 2;
    pcProbe[25] = 2;
    EXPECT_EQ(datagrams[1].to.port, 4022);
    EXPECT_EQ(datagrams[1].bytes, pcProbe);
    Bytes qzProbe = pcProbe;
    // Six characters without the terminator overwrite the first-family magic, and qzEdit then pads
    // to 193 bytes.
    std::copy_n("QZEdit", 6, qzProbe.begin());
    EXPECT_EQ(datagrams[2].to.port, 4000);
    EXPECT_EQ(datagrams[2].bytes, qzEdit(qzProbe));

    EXPECT_TRUE(noticeShown());
    // All three datagrams went out before the notice appeared.
    EXPECT_EQ(sentWhenNoticeOpened, 3u);
    // After the notice the table, the selection and the fields are cleared, ready for the new
    // search's answers.
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.selected());
    EXPECT_EQ(view.texts[Control::DeviceName], "");
    EXPECT_EQ(view.texts[Control::HttpPort], "");
}

// Every group is edited, so every flag in the command is 1.
TEST_F(ModifyTest, FirstFamilyEveryGroupChanged) {
    feedFirst(firstFamilyCamera());
    selectAndEdit(1, [](FakeMainView& v) {
        v.setAddress(Control::IpAddress, {192, 168, 7, 30});
        v.setAddress(Control::SubnetMask, {255, 255, 0, 0});
        v.setAddress(Control::Gateway, {192, 168, 0, 254});
        v.setText(Control::DeviceName, "Lobby");
        // "65535" fills all five port bytes, so no terminating zero follows it.
        v.setText(Control::HttpPort, "65535");
        v.setAddress(Control::Dns1, {1, 1, 1, 1});
        v.setAddress(Control::Dns2, {9, 9, 9, 9});
        // Both radios are set by hand, as a user click would leave them, turning on the IP-mode
        // flag with DHCP.
        v.setChecked(Control::DhcpRadio, true);
        v.setChecked(Control::StaticRadio, false);
    });
    presenter.onModify();

    // clang-format off
    const Bytes expected = {
        'P', 'C', 'E', 'd', 'i', 't',                                    // 0  magic
        1,                                                               // 6  address flag
        'e', 't', 'h', '1',                                              // 7  interface
        192, 168, 7, 30,                                                 // 11 new IP address
        0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E,                              // 15 MAC address
        255, 255, 0, 0,                                                  // 21 new subnet mask
        1,                                                               // 25 gateway flag
        'g', 'w',                                                        // 26 gateway tag
        192, 168, 0, 254,                                                // 28 gateway
        1,                                                               // 32 name flag
        'L', 'o', 'b', 'b', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 33 name
        1,                                                               // 51 port flag
        '6', '5', '5', '3', '5',                                         // 52 five digits, no zero
        0,                                                               // 57 always zero
        0, 0, 0, 0, 0,                                                   // 58 unused
        1,                                                               // 63 DNS flag
        1, 1, 1, 1,                                                      // 64 DNS 1
        9, 9, 9, 9,                                                      // 68 DNS 2
        1,                                                               // 72 IP-mode flag
        1,                                                               // 73 DHCP on
    };
    // clang-format on
    EXPECT_EQ(onlyDatagram(), expected);
    EXPECT_TRUE(noticeShown());
}

// The parameter is the device's DHCP state, which the click copies into the radios.
class SecondFamilyNameOnly : public ModifyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SecondFamilyNameOnly, SendsTheNameAndTheModeByteOfTheDhcpButton) {
    auto recorder = secondFamilyRecorder();
    // Nothing touches the radios, so the mode byte sent is the one the click set.
    recorder.dhcp = GetParam();
    feedSecond(recorder);
    // Only the name changes. The command still repeats the entry's address, MAC and mask, and the
    // address flag is set regardless.
    selectAndEdit(1, [](FakeMainView& v) { v.setText(Control::DeviceName, "Gate"); });
    presenter.onModify();

    // clang-format off
    const Bytes expected = qzEdit({
        'Q', 'Z', 'E', 'd', 'i', 't',                                  // 0  magic
        1,                                                             // 6  address flag: always
        0, 0, 0, 0,                                                    // 7  no interface tag
        10, 0, 0, 5,                                                   // 11 IP address
        0x00, 0x11, 0x22, 0x33, 0x44, 0x55,                            // 15 MAC address
        255, 0, 0, 0,                                                  // 21 subnet mask
        0,                                                             // 25 gateway flag
        0, 0,                                                          // 26 never a tag
        0, 0, 0, 0,                                                    // 28 gateway
        1,                                                             // 32 name flag
        'G', 'a', 't', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 33 name
        0,                                                             // 51 port flag
        0, 0, 0, 0, 0,                                                 // 52 port
        0,                                                             // 57 always zero
        0, 0, 0, 0, 0, 0,                                              // 58 unused
        std::uint8_t(GetParam() ? 220 : 253),                          // 64 IP mode: DHCP / static
    });
    // clang-format on
    const auto datagrams = sent();
    ASSERT_EQ(datagrams.size(), 3u);
    EXPECT_EQ(datagrams[0].to.port, 4000);
    EXPECT_EQ(datagrams[0].bytes, expected);
    EXPECT_TRUE(noticeShown());
}

INSTANTIATE_TEST_SUITE_P(Mode, SecondFamilyNameOnly, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dhcp" : "Static"; });

TEST_F(ModifyTest, SecondFamilyEveryGroupChangedNeverCarriesDns) {
    // The recorder reports DHCP, and the edit switches it to static, so the mode byte becomes 253.
    feedSecond(secondFamilyRecorder());  // DHCP on
    selectAndEdit(1, [](FakeMainView& v) {
        v.setAddress(Control::IpAddress, {10, 1, 2, 3});
        v.setAddress(Control::SubnetMask, {255, 255, 0, 0});
        v.setAddress(Control::Gateway, {10, 1, 0, 1});
        // 18 characters fill the name bytes completely, leaving no terminating zero.
        v.setText(Control::DeviceName, "ABCDEFGHIJKLMNOPQR");
        v.setText(Control::HttpPort, "8000");
        // DNS 1 is edited, but second-family commands have no DNS bytes, so the edit leaves no
        // trace.
        v.setAddress(Control::Dns1, {1, 1, 1, 1});
        v.setChecked(Control::DhcpRadio, false);
        v.setChecked(Control::StaticRadio, true);
    });
    presenter.onModify();

    // clang-format off
    const Bytes expected = qzEdit({
        'Q', 'Z', 'E', 'd', 'i', 't',                                                              // 0
        1,                                                                                         // 6
        0, 0, 0, 0,                                                                                // 7
        10, 1, 2, 3,                                                                               // 11 new IP
        0x00, 0x11, 0x22, 0x33, 0x44, 0x55,                                                        // 15 MAC
        255, 255, 0, 0,                                                                            // 21 new mask
        1,                                                                                         // 25 gateway flag
        0, 0,                                                                                      // 26 no tag
        10, 1, 0, 1,                                                                               // 28 gateway
        1,                                                                                         // 32 name flag
        'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R',  // 33 name (18)
        1,                                                                                         // 51 port flag
        '8', '0', '0', '0', 0,                                                                     // 52 port
        0,                                                                                         // 57
        0, 0, 0, 0, 0, 0,                                                                          // 58 no DNS flag
        253,                                                                                       // 64 static
    });
    // clang-format on
    EXPECT_EQ(onlyDatagram(), expected);
}

// Only DNS changes, which the second family cannot carry. A command still goes out, with the
// address flag set and every other flag zero.
TEST_F(ModifyTest, SecondFamilyDnsOnlyChangeStillSendsACommandWithoutDns) {
    feedSecond(secondFamilyRecorder());
    selectAndEdit(1, [](FakeMainView& v) { v.setAddress(Control::Dns2, {9, 9, 9, 9}); });
    presenter.onModify();
    const Bytes datagram = onlyDatagram();
    ASSERT_EQ(datagram.size(), 193u);
    EXPECT_EQ(datagram[6], 1);
    EXPECT_EQ(datagram[25], 0);
    EXPECT_EQ(datagram[32], 0);
    EXPECT_EQ(datagram[51], 0);
    // The recorder is DHCP and the radios were not touched, so the mode byte sent is the DHCP
    // value.
    EXPECT_EQ(datagram[64], 220);
    for (std::size_t i : {63u, 65u, 68u, 69u, 70u, 71u}) EXPECT_EQ(datagram[i], 0) << "byte " << i;
}

TEST_F(ModifyTest, FirstFamilyDnsOnlyChangeCarriesBothDnsAddresses) {
    feedFirst(firstFamilyCamera());
    selectAndEdit(1, [](FakeMainView& v) { v.setAddress(Control::Dns1, {1, 0, 0, 1}); });
    presenter.onModify();
    const Bytes datagram = onlyDatagram();
    ASSERT_EQ(datagram.size(), 74u);
    EXPECT_EQ(datagram[63], 1);
    // Bytes 64 to 71 hold DNS 1 and then DNS 2, four bytes each.
    EXPECT_EQ(Bytes(datagram.begin() + 64, datagram.begin() + 72), (Bytes{1, 0, 0, 1, 8, 8, 4, 4}));
    EXPECT_EQ(datagram[6], 0);
    // The radios were not changed, so the IP-mode flag stays 0.
    EXPECT_EQ(datagram[72], 0);
}

// ---- IP mode that the device did not report --------------------------------

TEST_F(ModifyTest, NameChangeOfADeviceWithoutIpModeDoesNotSwitchItToDhcp) {
    auto dhcpCamera = firstFamilyCamera();
    dhcpCamera.dhcp = true;
    feedFirst(dhcpCamera);
    auto plain = firstFamilyCamera();
    plain.mac[5] = 0x61;
    feedFirst(plain, 60);  // too short to carry the IP mode
    // After this click the DHCP radio is set; the next click then resets it to static for the
    // entry without a mode.
    click(1);              // leaves the DHCP button set
    selectAndEdit(2, [](FakeMainView& v) { v.setText(Control::DeviceName, "Renamed"); });
    presenter.onModify();
    const Bytes datagram = onlyDatagram();
    ASSERT_EQ(datagram.size(), 74u);
    EXPECT_EQ(datagram[32], 1);
    // The entry never reported a mode, so renaming it must not send an IP-mode change.
    EXPECT_EQ(datagram[72], 0) << "no IP-mode change";
    EXPECT_EQ(datagram[73], 0);
}

// ---- Checks before anything is sent ----------------------------------------

struct GatewayCase {
    const char* label;
    Ipv4 gateway;
    bool asked;
    bool answer;
    bool sends;
};

void PrintTo(const GatewayCase& c, std::ostream* os) {
    *os << c.label;
}

class GatewayQuestion : public ModifyTest, public ::testing::WithParamInterface<GatewayCase> {};

TEST_P(GatewayQuestion, AskedOnlyForAGatewayOutsideTheSubnet) {
    const auto& c = GetParam();
    feedFirst(firstFamilyCamera());  // 192.168.1.20 / 255.255.255.0
    selectAndEdit(1, [&](FakeMainView& v) { v.setAddress(Control::Gateway, c.gateway); });
    // The scripted answer is used only if the question is asked.
    view.answers = {c.answer};
    presenter.onModify();

    if (c.asked) {
        EXPECT_EQ(view.questions,
                  (std::vector<Message>{{uiTexts().gatewayQuestion, uiTexts().gatewayCaption}}));
    } else {
        EXPECT_TRUE(view.questions.empty());
    }
    if (c.sends) {
        ASSERT_EQ(sent().size(), 3u);
        // The gateway flag shows that the edited gateway went out in the command.
        EXPECT_EQ(sent()[0].bytes[25], 1);
        EXPECT_TRUE(noticeShown());
    } else {
        EXPECT_TRUE(sent().empty());
        EXPECT_TRUE(view.messages.empty());
        // A cancelled question leaves the table as it was, with no notice and no new search.
        EXPECT_EQ(table.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gateways, GatewayQuestion,
    ::testing::Values(GatewayCase{"OtherSubnetOk", {192, 168, 2, 1}, true, true, true},
                      GatewayCase{"OtherSubnetCancel", {192, 168, 2, 1}, true, false, false},
                      GatewayCase{"SameSubnet", {192, 168, 1, 254}, false, false, true},
                      GatewayCase{"ZeroGateway", {0, 0, 0, 0}, false, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The parameter is the last octet of the new address: 0 or 255.
class UnusableAddress : public ModifyTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnusableAddress, LastOctetZeroOr255DoesNothingAtAll) {
    feedFirst(firstFamilyCamera());
    // Puts the start mark into the record, so the test can detect whether onModify cleared or
    // rewrote it.
    channel.edit([](protocol::ScanCommand& c) { c.markStart(); });
    const auto before = channel.snapshot().bytes();
    selectAndEdit(1, [](FakeMainView& v) {
        v.setAddress(Control::IpAddress, {192, 168, 1, static_cast<std::uint8_t>(GetParam())});
        // Without the address check, this gateway would trigger the gateway question.
        v.setAddress(Control::Gateway, {10, 9, 9, 9});  // would be asked about otherwise
    });
    presenter.onModify();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(view.questions.empty());
    EXPECT_TRUE(view.validationErrors.empty());
    // The record still holds its start mark, unlike the cleared record in the test without a
    // selection.
    EXPECT_EQ(channel.snapshot().bytes(), before);
    // The selected entry keeps its old address.
    EXPECT_EQ(table.selected()->ip, (Ipv4{192, 168, 1, 20}));
}

INSTANTIATE_TEST_SUITE_P(LastOctet, UnusableAddress, ::testing::Values(0, 255));

// devicePort is the entry's port before the edit. name and port are typed into the fields, and
// field and message are the expected validation target and text.
struct BadInput {
    const char* label;
    int devicePort;
    std::string name;
    std::string port;
    Control field;
    std::string message;
};

void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.label;
}

class RefusedInput : public ModifyTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(RefusedInput, ShowsTheValidationMessageSendsNothingAndKeepsTheInput) {
    const auto& c = GetParam();
    auto camera = firstFamilyCamera();
    camera.httpPort = c.devicePort;
    feedFirst(camera);
    selectAndEdit(1, [&](FakeMainView& v) {
        v.setText(Control::DeviceName, c.name);
        v.setText(Control::HttpPort, c.port);
    });
    presenter.onModify();
    ASSERT_EQ(view.validationErrors.size(), 1u);
    // The message text must match exactly, not just contain the expected words.
    EXPECT_EQ(view.validationErrors[0].first, c.field);
    EXPECT_EQ(view.validationErrors[0].second, c.message);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(view.messages.empty());
    // Refused input stays in the fields so that the user can correct it.
    EXPECT_EQ(view.texts[Control::DeviceName], c.name);
    EXPECT_EQ(view.texts[Control::HttpPort], c.port);
    EXPECT_EQ(table.size(), 1u);
}

// Shared by all port cases, since every port failure shows the same range message.
const std::string kPortMessage = uiTexts().portRange;
const std::string kNameMessage = uiTexts().nameTooLong;

INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedInput,
    ::testing::Values(
        BadInput{"Port65536", 80, "CAM-01", "65536", Control::HttpPort, kPortMessage},
        BadInput{"Port70000", 80, "CAM-01", "70000", Control::HttpPort, kPortMessage},
        BadInput{"NegativePort", 80, "CAM-01", "-1", Control::HttpPort, kPortMessage},
        BadInput{"PortNotANumber", 80, "CAM-01", "80a", Control::HttpPort, kPortMessage},
        BadInput{"PortBeyondInt", 80, "CAM-01", "99999999999", Control::HttpPort, kPortMessage},
        // An emptied field stands for port 0 only while the device has no port.
        BadInput{"EmptiedPortOfAPortedDevice", 8080, "CAM-01", "", Control::HttpPort, kPortMessage},
        BadInput{"Name19Characters", 80, "ABCDEFGHIJKLMNOPQRS", "80", Control::DeviceName,
                 kNameMessage}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ModifyTest, EmptyPortFieldOfAPortlessDeviceCountsAsZero) {
    auto camera = firstFamilyCamera();
    camera.httpPort = 0;
    feedFirst(camera);
    selectAndEdit(1, [](FakeMainView& v) { v.setText(Control::DeviceName, "Yard"); });
    ASSERT_EQ(view.texts[Control::HttpPort], "");
    // With the receive side busy there is no new search, so the fields can be checked as Modify
    // leaves them.
    table.markBusyForTest();  // keep the fields as Modify leaves them
    presenter.onModify();
    EXPECT_TRUE(view.validationErrors.empty());
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].bytes[32], 1);
    // The port flag is 0: the empty field counts as port 0, which equals the device's port, so
    // only the name changes.
    EXPECT_EQ(sent()[0].bytes[51], 0);
    EXPECT_EQ(view.texts[Control::HttpPort], "") << "port 0 is shown as an empty field";
}

// ---- Flow outcomes ---------------------------------------------------------

TEST_F(ModifyTest, WithoutASelectionOnlyTheQuestionAppearsAndTheRecordIsCleared) {
    feedFirst(firstFamilyCamera());
    // Puts the start mark into the record, so the test can see Modify reset it.
    channel.edit([](protocol::ScanCommand& c) { c.markStart(); });
    view.setAddress(Control::IpAddress, {192, 168, 1, 20});
    view.setAddress(Control::SubnetMask, {255, 255, 255, 0});
    // A gateway outside the subnet, so the question is asked even though nothing is selected.
    view.setAddress(Control::Gateway, {192, 168, 9, 1});
    view.answers = {true};
    presenter.onModify();
    EXPECT_EQ(view.questions.size(), 1u);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(table.size(), 1u);
    // Even after OK, nothing goes out and the record is reset to a default-constructed Bytes.
    EXPECT_EQ(channel.snapshot().bytes(), protocol::ScanCommand::Bytes{});
}

TEST_F(ModifyTest, NothingChangedStillSearchesAgainAndShowsTheNotice) {
    feedFirst(firstFamilyCamera());
    click(1);
    presenter.onModify();
    const auto datagrams = sent();
    // Nothing differs from the entry, so no command is sent, only the two probes.
    ASSERT_EQ(datagrams.size(), 2u);
    EXPECT_EQ(datagrams[0].to.port, 4022);
    // Address flag 2 marks the probe, the value that the full Modify's probes carry.
    EXPECT_EQ(datagrams[0].bytes[6], 2) << "a probe, not a command";
    EXPECT_EQ(datagrams[1].to.port, 4000);
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(ModifyTest, AFailedSendIsReportedInsteadOfTheNoticeAndTheSearchStillRuns) {
    feedFirst(firstFamilyCamera());
    selectAndEdit(1, [](FakeMainView& v) { v.setText(Control::HttpPort, "8080"); });
    // The first send and its retry both fail, so the command never gets out.
    sockets.failNth(Op::Send, 1);
    sockets.failNth(Op::Send, 2);  // the retry fails as well
    presenter.onModify();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, uiTexts().sendFailed);
    EXPECT_EQ(view.messages[0].caption, uiTexts().appName);
    // Two attempts at the command, then both probes, which still go out after the failure.
    EXPECT_EQ(sockets.calls(Op::Send), 4) << "two tries of the command, then both probes";
    // The failure replaces the notice, but the table is still cleared for the new search.
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(ModifyTest, BusyReceiveSideGetsTheCommandButNoNewSearch) {
    feedFirst(firstFamilyCamera());
    selectAndEdit(1, [](FakeMainView& v) {
        v.setText(Control::DeviceName, "Hall");
        v.setText(Control::HttpPort, "8080");
    });
    // With the receive side busy only the command goes out; the probes and the clear are skipped.
    table.markBusyForTest();
    presenter.onModify();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].to.port, 4022);
    EXPECT_TRUE(noticeShown());
    ASSERT_TRUE(table.selected());
    // The entry now holds what was sent.
    EXPECT_EQ(table.selected()->nameText(), "Hall");
    EXPECT_EQ(table.selected()->httpPort, 8080);
    EXPECT_EQ(view.texts[Control::DeviceName], "Hall");
}

TEST_F(ModifyTest, AddressFieldsAreReadEvenWhileDisabled) {
    auto dhcpCamera = firstFamilyCamera();
    dhcpCamera.dhcp = true;
    feedFirst(dhcpCamera);
    click(1);
    ASSERT_FALSE(view.isEnabled(Control::IpAddress));
    // Switching to static and back to DHCP leaves the address fields disabled and the radios on
    // the device's own mode.
    presenter.onStaticClicked();
    presenter.onDhcpClicked();
    // The address is written into a disabled field, which Modify must still read.
    view.setAddress(Control::IpAddress, {192, 168, 1, 21});
    presenter.onModify();
    const Bytes datagram = onlyDatagram();
    EXPECT_EQ(datagram[6], 1);
    EXPECT_EQ(Bytes(datagram.begin() + 11, datagram.begin() + 15), (Bytes{192, 168, 1, 21}));
    // The mode equals the device's, so the IP-mode flag stays 0 even though the address changed.
    EXPECT_EQ(datagram[72], 0);
}

}  // namespace
}  // namespace scanner::app::testing

namespace scanner::app::testing {
namespace {

// Giving a device the address another listed device answers with.
class ModifyConflictTest : public PresenterFixture {
protected:
    void SetUp() override {
        feedFirst(firstFamilyCamera());  // 192.168.1.20, number 1
        auto other = firstFamilyCamera();
        other.mac[5] = 0x77;
        other.ip = {192, 168, 1, 30};
        other.name = "LOBBY";
        feedFirst(other);  // number 2
        click(1);
        view.setAddress(Control::IpAddress, {192, 168, 1, 30});
    }
};

TEST_F(ModifyConflictTest, CancelSendsNothingAndKeepsTheList) {
    view.answers = {false};
    presenter.onModify();
    // A single question names the other device and its MAC, under the same caption as the gateway
    // question.
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].text,
              "IP 192.168.1.30 is already used by LOBBY (00:1a:2b:3c:4d:77). Are you continued?");
    EXPECT_EQ(view.questions[0].caption, uiTexts().gatewayCaption);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(view.messages.empty());
    // Cancel leaves both entries listed and sends nothing.
    EXPECT_EQ(table.size(), 2u);
}

TEST_F(ModifyConflictTest, OkSendsTheCommandThenSearchesAgain) {
    view.answers = {true};
    presenter.onModify();
    EXPECT_EQ(view.questions.size(), 1u);
    const auto datagrams = sent();
    ASSERT_EQ(datagrams.size(), 3u);
    EXPECT_EQ(datagrams[0].bytes[6], 1) << "the address change";
    // Offset 11 + 3 is the last octet of the IP address in the command.
    EXPECT_EQ(datagrams[0].bytes[11 + 3], 30);
}

TEST_F(ModifyConflictTest, ItsOwnAddressAsksNothing) {
    // The device keeps its own address. The port edit gives Modify something to send, so a command
    // goes out without any question.
    view.setAddress(Control::IpAddress, {192, 168, 1, 20});
    view.setText(Control::HttpPort, "8080");
    presenter.onModify();
    EXPECT_TRUE(view.questions.empty());
    EXPECT_EQ(sent().size(), 3u);
}

TEST_F(PresenterFixture, ModifyGoesOutOnTheInterfaceTheDeviceAnsweredOn) {
    // Two interfaces, given so the test can check which one the command uses.
    sockets.setInterfaces({{"eth0", 3, {192, 168, 1, 2}, true, false, true},
                           {"eth1", 4, {10, 0, 0, 2}, true, false, true}});
    const auto bytes = protocol::encodeSecondFamilyReply(secondFamilyRecorder(), 62);
    // Delivers the reply as if it arrived on interface 4, so the entry records that link.
    net::deliverDatagram(table, Family::Second, bytes, static_cast<int>(bytes.size()), {4, "eth1"});
    click(1);
    view.setText(Control::DeviceName, "NVR-2");
    presenter.onModify();
    const auto datagrams = sent();
    // One command on interface 4, then each of the two probes on both interfaces: 1 + 2 × 2 = 5.
    ASSERT_EQ(datagrams.size(), 5u) << "the command, then each probe on both interfaces";
    EXPECT_EQ(datagrams[0].interfaceIndex, 4);
    EXPECT_EQ(datagrams[0].bytes.size(), 193u);
}

TEST_F(ModifyConflictTest, ThePcsOwnAddressIsAskedAboutToo) {
    table.setLocalAddressSource([] {
        return std::vector<common::net::LocalAddress>{{{192, 168, 1, 2}, "eth0"}};
    });
    view.setAddress(Control::IpAddress, {192, 168, 1, 2});
    view.answers = {false};
    presenter.onModify();
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].text,
              "IP 192.168.1.2 is this PC's own address (on eth0). Are you continued?");
    EXPECT_EQ(view.questions[0].caption, uiTexts().gatewayCaption);
    EXPECT_TRUE(sent().empty());

    // The same edit is tried again with OK as the answer.
    view.answers = {true};
    presenter.onModify();
    const auto datagrams = sent();
    ASSERT_EQ(datagrams.size(), 3u) << "the command, then the probes";
    // Offset 11 + 3 holds the last octet, 2, of the PC's address that was accepted.
    EXPECT_EQ(datagrams[0].bytes[11 + 3], 2);
}

// Two devices that share a MAC, one on each link: each row is its own device,
// and Modify on a row goes out on that row's link with that device's values.
TEST_F(PresenterFixture, ModifyActsOnTheClickedTwinOnItsOwnLink) {
    sockets.setInterfaces({{"eth0", 3, {192, 168, 1, 2}, true, false, true},
                           {"eth1", 4, {192, 168, 2, 2}, true, false, true}});
    // Interface indexes 3 and 4. Each twin replies on one of them, with the same MAC.
    for (const int link : {3, 4}) {
        auto twin = firstFamilyCamera();
        // link - 2 gives third octets 1 and 2, placing each twin in the subnet of the interface it
        // answers on.
        twin.ip = {192, 168, static_cast<std::uint8_t>(link - 2), 50};
        twin.gateway = {192, 168, static_cast<std::uint8_t>(link - 2), 1};
        twin.name = link == 3 ? "twin-on-p1" : "twin-on-p2";
        const auto bytes = protocol::encodeFirstFamilyReply(twin, protocol::ReplyKind::Status, 70);
        net::deliverDatagram(table, Family::First, bytes, static_cast<int>(bytes.size()),
                             {link, link == 3 ? "eth0" : "eth1"});
    }
    // Sharing a MAC does not merge the twins; each gets its own row.
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"twin-on-p1", "twin-on-p2"}));
    click(2);
    EXPECT_EQ(view.address(Control::IpAddress), (Ipv4{192, 168, 2, 50}));
    EXPECT_EQ(view.text(Control::DeviceName), "twin-on-p2");
    view.setText(Control::DeviceName, "changed");
    presenter.onModify();
    const auto datagrams = sent();
    ASSERT_FALSE(datagrams.empty());
    // The command goes out on interface 4, where the clicked twin answered, and carries that
    // twin's own IP address.
    EXPECT_EQ(datagrams[0].interfaceIndex, 4);
    EXPECT_EQ((Ipv4{datagrams[0].bytes[11], datagrams[0].bytes[12], datagrams[0].bytes[13],
                    datagrams[0].bytes[14]}),
              (Ipv4{192, 168, 2, 50}));
    EXPECT_EQ(datagrams[0].bytes[32], 1) << "the name";
}

}  // namespace
}  // namespace scanner::app::testing
