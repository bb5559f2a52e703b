// The device table and the rows it drives, fed with datagrams as devices send
// them. Rows are told apart by their hidden number (column 0), so most checks
// read the rows the way the dialog does.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "scanner/net/DeviceTable.h"
#include "scanner/net/ReceiveEngine.h"
#include "scanner/protocol/DeviceSide.h"
#include "tests/scanner/support/SampleDevices.h"

namespace {

using scanner::net::DeviceEntry;
using scanner::net::DeviceRows;
using scanner::net::DeviceTable;
using scanner::net::RowTexts;
using scanner::protocol::DeviceSettings;
using scanner::protocol::Family;
using scanner::protocol::ReplyKind;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// A first-family device whose MAC, last address byte and name all come from id, so two cam(n)
// replies match each other by MAC.
DeviceSettings cam(std::uint8_t id) {
    return testing_support::SampleDevice(Family::First)
        .mac({0x00, 0x1a, 0x2b, 0x00, 0x00, id})
        .ip({192, 168, 1, id})
        .gateway({192, 168, 1, 254})
        .name("Cam-" + std::to_string(id))
        .port(8080)
        .dns({8, 8, 8, 8}, {8, 8, 4, 4})
        .dhcp(true);
}

// Second-family counterpart; its MAC prefix differs from cam's, so cam(n) and nvr(n) are always
// different devices.
DeviceSettings nvr(std::uint8_t id) {
    return testing_support::SampleDevice(Family::Second)
        .mac({0x00, 0x2b, 0x3c, 0x00, 0x00, id})
        .ip({10, 0, 0, id})
        .gateway({192, 168, 1, 254})
        .name("NVR-" + std::to_string(id))
        .port(8080)
        .dns({8, 8, 8, 8}, {8, 8, 4, 4})
        .dhcp(true);
}

class DeviceTableTest : public ::testing::Test {
protected:
    // Counts each time the table tells its listener the rows changed.
    DeviceTableTest() {
        table.setRowsListener([this] { ++notifications; });
    }

    // Encodes d as a first-family status reply of length bytes and delivers it as the receive path
    // would; 70 carries every field, and the tests below show 60 dropping DNS and the address mode
    // and 55 dropping the port as well.
    void status(const DeviceSettings& d, std::size_t length = 70) {
        const Bytes bytes = scanner::protocol::encodeFirstFamilyReply(d, ReplyKind::Status, length);
        scanner::net::deliverDatagram(table, scanner::protocol::Family::First, bytes,
                                      static_cast<int>(bytes.size()));
    }
    // A 50-byte first-family ShortUpdate reply.
    void shortUpdate(const DeviceSettings& d) {
        const Bytes bytes =
            scanner::protocol::encodeFirstFamilyReply(d, ReplyKind::ShortUpdate, 50);
        scanner::net::deliverDatagram(table, scanner::protocol::Family::First, bytes,
                                      static_cast<int>(bytes.size()));
    }
    // A 62-byte second-family reply.
    void second(const DeviceSettings& d) {
        const Bytes bytes = scanner::protocol::encodeSecondFamilyReply(d, 62);
        scanner::net::deliverDatagram(table, scanner::protocol::Family::Second, bytes,
                                      static_cast<int>(bytes.size()));
    }

    // Rows are read only through withRows, the table's access to them.
    std::vector<RowTexts> rows() {
        return table.withRows([](DeviceRows& r) { return r.snapshot(); });
    }
    /// "number name" per row, top to bottom.
    Lines rowSummary() {
        Lines out;
        for (const auto& row : rows()) out.push_back(row.number + " " + row.name);
        return out;
    }
    // Marks the test failed when the MAC is unknown but returns a default entry, so the caller
    // goes on.
    DeviceEntry entryOf(const common::Mac& mac) {
        const auto entry = table.findByMac(mac);
        EXPECT_TRUE(entry);
        return entry.value_or(DeviceEntry{});
    }
    std::string selectedName() {
        const auto entry = table.selected();
        return entry ? entry->nameText() : "(none)";
    }

    DeviceTable table;
    int notifications = 0;
};

// ---- first family, status replies ----------------------------------------

using DeviceTableFirstFamily = DeviceTableTest;

// Numbers follow arrival, not the address: cam(30) gets 3. Addresses show three digits per octet,
// and sequenceIndex is zero-based.
TEST_F(DeviceTableFirstFamily, NewDevicesGetRowsNumberedInArrivalOrder) {
    status(cam(1));
    status(cam(2));
    status(cam(30));
    EXPECT_EQ(rows(), (std::vector<RowTexts>{{"1", "Cam-1", "192.168.001.001"},
                                             {"2", "Cam-2", "192.168.001.002"},
                                             {"3", "Cam-30", "192.168.001.030"}}));
    const auto entries = table.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].sequenceIndex, 2);
    EXPECT_EQ(entries[2].family, Family::First);
    EXPECT_EQ(entries[2].nameText(), "Cam-30");
    EXPECT_EQ(entries[2].gateway, (common::Ipv4{192, 168, 1, 254}));
    EXPECT_EQ(entries[2].httpPort, 8080);
    // One notification per new row.
    EXPECT_EQ(notifications, 3);
}

TEST_F(DeviceTableFirstFamily, RepeatedStatusRepliesKeepOneEntryAndLeaveTheRowAlone) {
    // Several devices, so that a device other than the table's first is matched too.
    for (int round = 0; round < 3; ++round)
        for (std::uint8_t id = 1; id <= 3; ++id) status(cam(id));
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(rowSummary(), (Lines{"1 Cam-1", "2 Cam-2", "3 Cam-3"}));
    EXPECT_EQ(notifications, 3);  // only the three first replies changed rows
    EXPECT_FALSE(table.isBusy());
}

// change edits a copy of cam(1) before it is sent again; redrawn says whether its row must move to
// the bottom.
struct RedrawCase {
    const char* name;
    void (*change)(DeviceSettings&);
    bool redrawn;
};

void PrintTo(const RedrawCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceTableRedraw : public DeviceTableTest,
                          public ::testing::WithParamInterface<RedrawCase> {};

// A changed address or name removes the row and appends it at the bottom with the same number;
// other changes update the entry only.
TEST_P(DeviceTableRedraw, KnownDeviceIsRedrawnOnlyWhenItsAddressOrNameChanged) {
    for (std::uint8_t id = 1; id <= 3; ++id) status(cam(id));
    DeviceSettings changed = cam(1);
    GetParam().change(changed);
    status(changed);

    // The first-family name field holds 18 characters, so the expected name is cut the same way.
    const std::string newName = changed.name.substr(0, 18);
    if (GetParam().redrawn)
        EXPECT_EQ(rowSummary(), (Lines{"2 Cam-2", "3 Cam-3", "1 " + newName}));
    else
        EXPECT_EQ(rowSummary(), (Lines{"1 Cam-1", "2 Cam-2", "3 Cam-3"}));
    // Either way the entry is updated in place and keeps its number.
    const DeviceEntry entry = entryOf(changed.mac);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(entry.sequenceIndex, 0);
    EXPECT_EQ(entry.ip, changed.ip);
    EXPECT_EQ(entry.mask, changed.mask);
    EXPECT_EQ(entry.httpPort, changed.httpPort);
    EXPECT_EQ(entry.nameText(), newName);
    EXPECT_EQ(table.entries().front().mac, changed.mac);  // still first in table order
}

// Only NewAddress, NewName and the eighteen-character name move the row; mask or port alone leaves
// it where it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceTableRedraw,
    ::testing::Values(RedrawCase{"Unchanged", [](DeviceSettings&) {}, false},
                      RedrawCase{"NewAddress",
                                 [](DeviceSettings& d) {
                                     d.ip = {192, 168, 7, 9};
                                 },
                                 true},
                      RedrawCase{"NewName", [](DeviceSettings& d) { d.name = "Gate"; }, true},
                      RedrawCase{"NameOfEighteenCharacters",
                                 [](DeviceSettings& d) { d.name = "ABCDEFGHIJKLMNOPQR"; }, true},
                      RedrawCase{"NewMaskOnly",
                                 [](DeviceSettings& d) {
                                     d.mask = {255, 255, 0, 0};
                                 },
                                 false},
                      RedrawCase{"NewPortOnly", [](DeviceSettings& d) { d.httpPort = 81; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Names compare over the whole field, not only up to the zero: one stray byte after the terminator
// moves the row while the shown name stays "Cam-1".
TEST_F(DeviceTableFirstFamily, BytesAfterTheNameInItsFieldForceARedraw) {
    status(cam(1));
    status(cam(2));
    Bytes bytes = scanner::protocol::encodeFirstFamilyReply(cam(1), ReplyKind::Status, 70);
    bytes[32 + 10] = 'x';  // "Cam-1", zero, then a stray byte inside the 18-byte field
    scanner::net::deliverDatagram(table, scanner::protocol::Family::First, bytes, 70);
    EXPECT_EQ(rowSummary(), (Lines{"2 Cam-2", "1 Cam-1"}));
    EXPECT_EQ(entryOf(cam(1).mac).nameText(), "Cam-1");
}

// At 55 bytes the port counts neither for a new device nor for a known one, and portPresent stays
// false; at 60 it counts.
TEST_F(DeviceTableFirstFamily, AShortReplyGivesNoPortWhicheverDeviceAnsweredFirst) {
    status(cam(1), 55);  // port field present but the reply is too short for it to count
    status(cam(2), 55);
    EXPECT_EQ(entryOf(cam(1).mac).httpPort, 0);
    EXPECT_FALSE(entryOf(cam(1).mac).portPresent);
    EXPECT_EQ(entryOf(cam(2).mac).httpPort, 0);
    EXPECT_FALSE(entryOf(cam(2).mac).portPresent);
    status(cam(1), 55);  // a known device's update follows the same rule
    EXPECT_EQ(entryOf(cam(1).mac).httpPort, 0);

    // After clear, cam(2) is new again, so the rule is seen on the create path once more before
    // the longer reply.
    table.clear();
    status(cam(2), 55);
    EXPECT_EQ(entryOf(cam(2).mac).httpPort, 0);
    status(cam(2), 60);  // long enough: the port counts
    EXPECT_EQ(entryOf(cam(2).mac).httpPort, 8080);
    EXPECT_TRUE(entryOf(cam(2).mac).portPresent);
}

// A 60-byte reply carries the port but not DNS or the address mode; those keep their values from
// the 70-byte reply, with their present flags false, until a full reply brings the new ones.
TEST_F(DeviceTableFirstFamily, OptionalFieldsMissingFromAShortReplyKeepTheirLastValues) {
    status(cam(1));
    DeviceSettings later = cam(1);
    later.dns1 = {9, 9, 9, 9};
    later.dhcp = false;
    status(later, 60);
    DeviceEntry entry = entryOf(cam(1).mac);
    EXPECT_FALSE(entry.dnsPresent);
    EXPECT_EQ(entry.dns1, (common::Ipv4{8, 8, 8, 8}));
    EXPECT_FALSE(entry.ipModePresent);
    EXPECT_TRUE(entry.dhcpOn);
    EXPECT_EQ(entry.httpPort, 8080);

    status(later, 70);
    entry = entryOf(cam(1).mac);
    EXPECT_TRUE(entry.dnsPresent);
    EXPECT_EQ(entry.dns1, (common::Ipv4{9, 9, 9, 9}));
    EXPECT_TRUE(entry.ipModePresent);
    EXPECT_FALSE(entry.dhcpOn);
}

// A reply whose address starts with 0 is never matched, so each one makes a new entry: three
// replies give three rows for cam(9).
TEST_F(DeviceTableFirstFamily, AddressBeginningWithZeroGetsAnotherEntryWithEveryReply) {
    status(cam(1));
    DeviceSettings unset = cam(9);
    unset.ip = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) status(unset);
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(rowSummary(), (Lines{"1 Cam-1", "2 Cam-9", "3 Cam-9", "4 Cam-9"}));
    EXPECT_EQ(rows().back().address, "000.000.000.000");

    // Once it reports a real address, its next reply makes one more entry,
    // and the reply after that finds it.
    unset.ip = {192, 168, 1, 9};
    // The first reply with a real address still creates an entry, since the 0.x.x.x entries are
    // never matched; the second finds it: 4 + 1 = 5.
    status(unset);
    status(unset);
    EXPECT_EQ(table.size(), 5u);
    EXPECT_EQ(rows().size(), 5u);
}

// Byte 5 changed, a length of -1, and a first-family datagram on the second-family path: none adds
// an entry or notifies.
TEST_F(DeviceTableFirstFamily, MalformedDatagramsChangeNothing) {
    status(cam(1));
    Bytes probe = scanner::protocol::encodeFirstFamilyReply(cam(2), ReplyKind::Status, 70);
    probe[5] = 7;
    scanner::net::deliverDatagram(table, scanner::protocol::Family::First, probe, 70);
    scanner::net::deliverDatagram(table, scanner::protocol::Family::First, probe, -1);
    scanner::net::deliverDatagram(table, scanner::protocol::Family::Second, probe, 70);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(notifications, 1);
}

// ---- first family, short updates ------------------------------------------

using DeviceTableShortUpdate = DeviceTableTest;

// A short update only changes known devices; for an unknown MAC nothing is added or drawn.
TEST_F(DeviceTableShortUpdate, UnknownDeviceChangesNothing) {
    status(cam(1));
    shortUpdate(cam(2));
    EXPECT_EQ(rowSummary(), Lines{"1 Cam-1"});
    EXPECT_EQ(notifications, 1);
}

// The redrawn row takes a number past every shown one: three rows already show 1 to 3, so it gets
// 4 rather than a count-based 3.
TEST_F(DeviceTableShortUpdate, TakesANumberNoOtherRowShowsSoClicksFindTheRightDevice) {
    for (std::uint8_t id = 1; id <= 3; ++id) status(cam(id));
    DeviceSettings update = cam(1);
    update.ip = {172, 16, 0, 1};
    update.name = "Renamed";
    update.gateway = {172, 16, 0, 254};
    shortUpdate(update);

    // Numbered from the row count it would show 3 twice; it gets a fresh 4.
    EXPECT_EQ(rowSummary(), (Lines{"2 Cam-2", "3 Cam-3", "4 Renamed"}));
    EXPECT_EQ(rows().back().address, "172.016.000.001");
    const DeviceEntry entry = entryOf(cam(1).mac);
    EXPECT_EQ(entry.sequenceIndex, 3);
    EXPECT_EQ(entry.nameText(), "Renamed");
    EXPECT_EQ(entry.gateway, (common::Ipv4{172, 16, 0, 254}));
    EXPECT_EQ(entry.ip, (common::Ipv4{192, 168, 1, 1}));  // address fields stay
    EXPECT_EQ(entry.httpPort, 8080);

    // selectByNumber goes by shown number; 1 is no longer shown, so that call fails.
    ASSERT_TRUE(table.selectByNumber(3));
    EXPECT_EQ(selectedName(), "Cam-3");
    ASSERT_TRUE(table.selectByNumber(4));
    EXPECT_EQ(selectedName(), "Renamed");
    EXPECT_FALSE(table.selectByNumber(1));
    EXPECT_EQ(selectedName(), "Renamed");  // a miss leaves the selection alone

    // A device found afterwards is not given a number already on screen either.
    status(cam(5));
    // Numbering continues from the highest number given, 4, so the new device shows 5.
    EXPECT_EQ(rowSummary().back(), "5 Cam-5");
}

// ---- second family -----------------------------------------------------

using DeviceTableSecondFamily = DeviceTableTest;

// Each second-family reply drops the old entry and appends a new one with a new id but the same
// number, even when nothing changed.
TEST_F(DeviceTableSecondFamily, EveryReplyReplacesTheEntryAndMovesItsRowToTheBottom) {
    second(nvr(1));
    second(nvr(2));
    const std::uint64_t firstId = entryOf(nvr(1).mac).id;
    DeviceSettings again = nvr(1);
    again.name = "NVR-1-renamed";
    second(again);

    EXPECT_EQ(rowSummary(), (Lines{"2 NVR-2", "1 NVR-1-renamed"}));
    const auto entries = table.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].mac, nvr(1).mac);  // appended at the end of the table
    EXPECT_EQ(entries[1].sequenceIndex, 0);
    EXPECT_NE(entries[1].id, firstId);  // a new entry
    EXPECT_EQ(entries[1].family, Family::Second);
    EXPECT_FALSE(entries[1].dnsPresent);
    EXPECT_TRUE(entries[1].ipModePresent);
    EXPECT_TRUE(entries[1].dhcpOn);
    EXPECT_EQ(notifications, 3);  // unchanged or not, a second-family reply redraws
}

// Second-family names keep 19 characters, one more than the first family's 18.
TEST_F(DeviceTableSecondFamily, NameKeepsAllNineteenCharacters) {
    DeviceSettings d = nvr(1);
    d.name = "ABCDEFGHIJKLMNOPQRS";
    second(d);
    EXPECT_EQ(rows().front().name, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(entryOf(d.mac).nameText(), "ABCDEFGHIJKLMNOPQRS");
}

// The selection follows a device through its replacement, so updateSelected writes to the new
// entry.
TEST_F(DeviceTableSecondFamily, SelectionMovesToTheEntryThatReplacedTheSelectedOne) {
    second(nvr(1));
    second(nvr(2));
    ASSERT_TRUE(table.selectByNumber(1));
    DeviceSettings again = nvr(1);
    again.ip = {10, 0, 0, 77};
    second(again);
    const auto selected = table.selected();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->ip, (common::Ipv4{10, 0, 0, 77}));
    EXPECT_TRUE(table.updateSelected([](DeviceEntry& e) { e.httpPort = 1234; }));
    EXPECT_EQ(entryOf(nvr(1).mac).httpPort, 1234);

    // Replacing an entry that is not selected leaves the selection where it was.
    second(nvr(2));
    EXPECT_EQ(table.selected()->mac, nvr(1).mac);
}

// One MAC answering in both families stays one entry: the second-family reply replaces it and
// moves its row, and a later status reply updates it back in place.
TEST_F(DeviceTableSecondFamily, DeviceAnsweringInBothFamiliesKeepsOneEntry) {
    status(cam(1));
    DeviceSettings asSecond = cam(1);
    asSecond.family = Family::Second;
    asSecond.name = "Dual";
    status(cam(2));
    second(asSecond);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(entryOf(cam(1).mac).family, Family::Second);
    EXPECT_EQ(rowSummary(), (Lines{"2 Cam-2", "1 Dual"}));

    // The name goes back to "Cam-1", so the row is redrawn; it was already at the bottom.
    status(cam(1));  // updated in place, back to the first family
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(entryOf(cam(1).mac).family, Family::First);
    EXPECT_EQ(rowSummary(), (Lines{"2 Cam-2", "1 Cam-1"}));
}

// ---- which row goes when numbers repeat ----------------------------------

// The table never shows a number twice itself, but the rows are the dialog's
// too; a stray row with a repeated number shows which way each family scans.
TEST_F(DeviceTableTest, FirstFamilyRemovesTheTopmostRowWithItsNumber) {
    // A stray "1" is added below Cam-2; the moved address forces a redraw, and the first family
    // removes the topmost "1", Cam-1's own row.
    status(cam(1));
    status(cam(2));
    table.withRows([](DeviceRows& r) {
        r.insert(r.count(), "1");
        r.setText(r.count() - 1, 1, "stray");
    });
    DeviceSettings moved = cam(1);
    moved.ip = {192, 168, 1, 101};
    status(moved);
    EXPECT_EQ(rowSummary(), (Lines{"2 Cam-2", "1 stray", "1 Cam-1"}));
}

// The stray "1" goes on top; the second family removes the bottommost "1", the real NVR-1 row, and
// the stray stays.
TEST_F(DeviceTableTest, SecondFamilyRemovesTheBottommostRowWithItsNumber) {
    second(nvr(1));
    second(nvr(2));
    table.withRows([](DeviceRows& r) {
        auto all = r.snapshot();
        all.insert(all.begin(), RowTexts{"1", "stray", ""});
        r.replaceAll(all);
    });
    second(nvr(1));
    EXPECT_EQ(rowSummary(), (Lines{"1 stray", "2 NVR-2", "1 NVR-1"}));
}

// ---- dialog side -------------------------------------------------------

using DeviceTableDialog = DeviceTableTest;

// The short update moves cam(1) to 3, leaving nvr(2) at 2; after clear, numbering restarts at 1.
TEST_F(DeviceTableDialog, ClearEmptiesEverythingAndNumberingStartsAgain) {
    status(cam(1));
    second(nvr(2));
    DeviceSettings update = cam(1);
    shortUpdate(update);  // pushes the next free number up
    ASSERT_TRUE(table.selectByNumber(2));
    const int before = notifications;
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(table.selected());
    EXPECT_FALSE(table.findByMac(cam(1).mac));
    EXPECT_EQ(notifications, before + 1);
    second(nvr(2));
    EXPECT_EQ(rowSummary(), Lines{"1 NVR-2"});
}

// Neither 0 nor 3 is shown, so both fail and Cam-2 stays selected; with no selection
// updateSelected returns false.
TEST_F(DeviceTableDialog, SelectByNumberTakesTheFirstEntryInTableOrder) {
    status(cam(1));
    status(cam(2));
    ASSERT_TRUE(table.selectByNumber(2));
    EXPECT_EQ(selectedName(), "Cam-2");
    EXPECT_FALSE(table.selectByNumber(0));
    EXPECT_FALSE(table.selectByNumber(3));
    EXPECT_EQ(selectedName(), "Cam-2");
    table.clearSelection();
    EXPECT_FALSE(table.selected());
    EXPECT_FALSE(table.updateSelected([](DeviceEntry&) {}));
}

// updateSelected applies the edit but keeps the entry's MAC, so lookup by the real MAC still finds
// it.
TEST_F(DeviceTableDialog, UpdateSelectedWritesSettingsButNeverTheMacKey) {
    status(cam(1));
    status(cam(2));
    ASSERT_TRUE(table.selectByNumber(1));
    ASSERT_TRUE(table.updateSelected([](DeviceEntry& e) {
        e.ip = {10, 1, 1, 1};
        e.setName("Moved", 18);
        e.mac = {0xde, 0xad, 0xbe, 0xef, 0, 2};  // a caller's mistake
    }));
    const DeviceEntry entry = entryOf(cam(1).mac);
    EXPECT_EQ(entry.ip, (common::Ipv4{10, 1, 1, 1}));
    EXPECT_EQ(entry.nameText(), "Moved");
    EXPECT_FALSE(table.findByMac({0xde, 0xad, 0xbe, 0xef, 0, 2}));

    // Replies still find it by its real MAC address.
    status(cam(1));
    EXPECT_EQ(table.size(), 2u);
}

// A device heard on two interfaces stays one entry and keeps the first one,
// whichever family it answers in and however often.
class DeviceTableInterface : public ::testing::TestWithParam<Family> {
protected:
    // Decodes an encoded status reply and applies it with an interface index and name, without
    // going through deliverDatagram.
    void reply(const DeviceSettings& d, int index, const char* name) {
        const Bytes bytes = scanner::protocol::encodeStatusReply(d);
        table.apply(d.family == Family::First ? *scanner::protocol::decodeFirstFamily(bytes)
                                              : *scanner::protocol::decodeSecondFamily(bytes),
                    {index, name});
    }
    DeviceTable table;
};

TEST_P(DeviceTableInterface, SameMacOnTwoInterfacesIsOneEntryThatKeepsTheFirst) {
    DeviceSettings d = GetParam() == Family::First ? cam(1) : nvr(1);
    reply(d, 0, "");  // not known yet: taken from the first reply that tells
    reply(d, 3, "eth0");
    reply(d, 4, "eth1");
    d.name = "Renamed";  // a redraw or a replacement keeps it too
    reply(d, 4, "eth1");
    ASSERT_EQ(table.size(), 1u);
    const auto entry = table.entries().front();
    // The first reply that names an interface, index 3 on eth0, fixes it for later replies.
    EXPECT_EQ(entry.interfaceIndex, 3);
    EXPECT_EQ(entry.interfaceName, "eth0");
    EXPECT_EQ(entry.nameText(), "Renamed");

    table.clear();  // a new search learns it afresh
    reply(d, 4, "eth1");
    EXPECT_EQ(table.entries().front().interfaceName, "eth1");
}

INSTANTIATE_TEST_SUITE_P(Families, DeviceTableInterface,
                         ::testing::Values(Family::First, Family::Second), [](const auto& info) {
                             return std::string(info.param == Family::First ? "First" : "Second");
                         });

// One MAC address heard on two links is either one device reachable on both
// (a bridged or looped segment: it reports the same address wherever it is
// heard) or two devices that share the MAC (cloned MACs, two sites with the
// same default MAC): they report different addresses. Twins are an entry each,
// and each entry's address, values and row come from its own link only.
struct LinkStep {
    const char* name;  // the device's name and address tell which one answered
    common::Ipv4 ip;
    // Interface index, 1 or 2, which also indexes linkNames.
    int link;
};
struct ExpectedEntry {
    const char* name;
    common::Ipv4 ip;
    int link;
};
struct LinkCase {
    const char* title;
    std::vector<LinkStep> replies;
    std::vector<ExpectedEntry> entries;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.title;
}

// Twins sit on different subnets; kMovedOnP1 is a new address on p1.
constexpr common::Ipv4 kOnP1{10, 99, 1, 50};
constexpr common::Ipv4 kOnP2{10, 99, 2, 50};
constexpr common::Ipv4 kMovedOnP1{10, 99, 1, 51};

class DeviceTableLinks : public ::testing::TestWithParam<std::tuple<LinkCase, Family>> {};

// For each case and family, the replies come in order from one MAC, then entries, rows and
// selection are checked.
TEST_P(DeviceTableLinks, TwinsAreOneEntryEachAndOneDeviceOnTwoLinksStaysOne) {
    const auto& [c, family] = GetParam();
    DeviceTable table;
    // The cases use only 1 and 2; index 0 pairs with an empty name.
    const char* linkNames[] = {"", "p1", "p2"};
    for (const LinkStep& step : c.replies) {
        DeviceSettings d = family == Family::First ? cam(1) : nvr(1);
        d.mac = {0x02, 0xbb, 0, 0, 0, 1};
        d.ip = step.ip;
        d.name = step.name;
        const Bytes bytes = scanner::protocol::encodeStatusReply(d);
        scanner::net::deliverDatagram(table, family, bytes, static_cast<int>(bytes.size()),
                                      {step.link, linkNames[step.link]});
    }
    const auto entries = table.entries();
    const auto rows = table.withRows([](DeviceRows& r) { return r.snapshot(); });
    ASSERT_EQ(entries.size(), c.entries.size());
    ASSERT_EQ(rows.size(), c.entries.size());
    for (const ExpectedEntry& expected : c.entries) {
        SCOPED_TRACE(expected.name);
        // By name: a second-family reply moves its entry to the end.
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const DeviceEntry& e) {
            return e.nameText() == expected.name;
        });
        ASSERT_NE(entry, entries.end());
        EXPECT_EQ(entry->ip, expected.ip);
        EXPECT_EQ(entry->interfaceIndex, expected.link);
        EXPECT_EQ(entry->interfaceName, linkNames[expected.link]);
        // Its row shows its own name and address, whoever answered last.
        const int number = entry->sequenceIndex + 1;
        // A row's number is its entry's sequenceIndex + 1.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const RowTexts& r) {
            return r.number == std::to_string(number);
        });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->name, expected.name);
        EXPECT_EQ(row->address, common::formatPadded(expected.ip));
    }
    // Selecting a row selects that row's device, with its own link.
    for (const auto& entry : entries) {
        // Each entry's number selects that entry, so twins never share a number.
        ASSERT_TRUE(table.selectByNumber(entry.sequenceIndex + 1));
        EXPECT_EQ(table.selected()->interfaceIndex, entry.interfaceIndex);
    }
    // findAllByMac returns every entry with the MAC: two for twins, one otherwise.
    EXPECT_EQ(table.findAllByMac({0x02, 0xbb, 0, 0, 0, 1}).size(), c.entries.size());
}

// Twins alternating; one device heard on link 2 first keeping it; a new address on its own link
// updating it; a twin beside a device heard on both links; a twin moving within its link.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceTableLinks,
    ::testing::Combine(
        ::testing::Values(LinkCase{"TwinsOnTwoLinks",
                                   {{"twin-on-p1", kOnP1, 1},
                                    {"twin-on-p2", kOnP2, 2},
                                    {"twin-on-p1", kOnP1, 1},
                                    {"twin-on-p2", kOnP2, 2}},
                                   {{"twin-on-p1", kOnP1, 1}, {"twin-on-p2", kOnP2, 2}}},
                          LinkCase{
                              "OneDeviceHeardOnBothLinksKeepsTheFirst",
                              {{"bridged", kOnP1, 2}, {"bridged", kOnP1, 1}, {"bridged", kOnP1, 2}},
                              {{"bridged", kOnP1, 2}}},
                          LinkCase{"ANewAddressOnItsOwnLinkIsTheSameDevice",
                                   {{"cam", kOnP1, 1}, {"cam", kMovedOnP1, 1}},
                                   {{"cam", kMovedOnP1, 1}}},
                          LinkCase{"ATwinBesideADeviceHeardOnBothLinks",
                                   {{"bridged", kOnP1, 1},
                                    {"twin", kOnP2, 2},
                                    {"bridged", kOnP1, 2},
                                    {"twin", kOnP2, 2},
                                    {"bridged", kOnP1, 1}},
                                   {{"bridged", kOnP1, 1}, {"twin", kOnP2, 2}}},
                          LinkCase{"ATwinThatMovesStaysOnItsLink",
                                   {{"twin-on-p1", kOnP1, 1},
                                    {"twin-on-p2", kOnP2, 2},
                                    {"twin-on-p2", {10, 99, 2, 77}, 2}},
                                   {{"twin-on-p1", kOnP1, 1}, {"twin-on-p2", {10, 99, 2, 77}, 2}}}),
        ::testing::Values(Family::First, Family::Second)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).title) +
               (std::get<1>(info.param) == Family::First ? "First" : "Second");
    });

// A short update heard on p2 renames the p2 twin and leaves p1's alone.
TEST(DeviceTableLinksShortUpdate, RedrawsTheTwinOnItsOwnLink) {
    DeviceTable table;
    const auto hear = [&](const char* name, common::Ipv4 ip, int link, ReplyKind kind) {
        DeviceSettings d = cam(1);
        d.ip = ip;
        d.name = name;
        const Bytes bytes =
            scanner::protocol::encodeFirstFamilyReply(d, kind, kind == ReplyKind::Status ? 70 : 50);
        scanner::net::deliverDatagram(table, Family::First, bytes, static_cast<int>(bytes.size()),
                                      {link, link == 1 ? "p1" : "p2"});
    };
    hear("twin-on-p1", kOnP1, 1, ReplyKind::Status);
    hear("twin-on-p2", kOnP2, 2, ReplyKind::Status);
    hear("renamed", kOnP2, 2, ReplyKind::ShortUpdate);
    const auto entries = table.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].nameText(), "twin-on-p1");
    EXPECT_EQ(entries[1].nameText(), "renamed");
    EXPECT_EQ(entries[1].interfaceName, "p2");
}

// setName keeps at most width characters and stops at the first zero; name[3] reads zero, not 'c',
// so nothing after the zero is copied.
TEST(DeviceEntryName, CutToTheWidthAndAtTheFirstZero) {
    DeviceEntry entry;
    entry.setName("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 18);
    EXPECT_EQ(entry.nameText(), "ABCDEFGHIJKLMNOPQR");
    entry.setName("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 19);
    EXPECT_EQ(entry.nameText(), "ABCDEFGHIJKLMNOPQRS");
    entry.setName(std::string_view("ab\0cd", 5), 18);
    EXPECT_EQ(entry.nameText(), "ab");
    EXPECT_EQ(entry.name[3], '\0');
}

// ---- invariants under a random mix of replies ------------------------------

TEST_F(DeviceTableTest, RandomRepliesKeepOneRowPerEntryAndEveryNumberUnique) {
    // Fixed seed, so a failing step can be replayed.
    std::mt19937 random(7);
    const char* names[] = {"A", "B", "Cam", "ABCDEFGHIJKLMNOPQR"};
    for (int step = 0; step < 3000; ++step) {
        // Twelve MACs, ids 0 to 11, so repeats are frequent.
        const auto id = static_cast<std::uint8_t>(random() % 12);
        DeviceSettings d = cam(id);
        // One address in eight starts with 0, the never-matched case; a last byte of 0 to 2 makes
        // different MACs share addresses.
        d.ip = {static_cast<std::uint8_t>(random() % 8 == 0 ? 0 : 192), 168, 1,
                static_cast<std::uint8_t>(random() % 3)};
        d.name = names[random() % 4];
        // 4 in 10 status replies, 2 short updates, 3 second-family replies, and 1 in 10 a chance
        // of clear.
        switch (random() % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
                // Lengths from 50 to 100, so fields drop in and out.
                status(d, 50 + random() % 51);
                break;
            case 4:
            case 5:
                shortUpdate(d);
                break;
            case 6:
            case 7:
            case 8:
                second(d);
                break;
            default:
                // One in 20 of those, about one step in 200.
                if (random() % 20 == 0) table.clear();
                break;
        }

        const auto entries = table.entries();
        const auto shown = rows();
        // One row per entry, no number twice, and each entry's number selects that very entry.
        ASSERT_EQ(shown.size(), entries.size()) << "step " << step;
        std::set<std::string> numbers;
        for (const auto& row : shown)
            ASSERT_TRUE(numbers.insert(row.number).second)
                << "number " << row.number << " twice, step " << step;
        for (const auto& entry : entries) {
            ASSERT_EQ(numbers.count(std::to_string(entry.sequenceIndex + 1)), 1u)
                << "step " << step;
            ASSERT_TRUE(table.selectByNumber(entry.sequenceIndex + 1));
            ASSERT_EQ(table.selected()->id, entry.id) << "step " << step;
        }
        // The index agrees with a scan in table order.
        std::map<common::Mac, std::uint64_t> firstByMac;
        // emplace keeps the first entry per MAC in table order, which is what findByMac must
        // return.
        for (const auto& entry : entries) firstByMac.emplace(entry.mac, entry.id);
        for (const auto& [mac, id] : firstByMac)
            ASSERT_EQ(table.findByMac(mac)->id, id) << "step " << step;
    }
}

// ---- busy mark ------------------------------------------------------------

TEST(ThreadedDeviceTable, BusyMarkIsSetWhileAKnownDeviceIsRedrawn) {
    // The table holds 50 devices before the redraws are watched.
    DeviceTable table;
    for (std::uint8_t id = 1; id <= 50; ++id) {
        const Bytes bytes =
            scanner::protocol::encodeFirstFamilyReply(cam(id), ReplyKind::Status, 70);
        scanner::net::deliverDatagram(table, scanner::protocol::Family::First, bytes, 70);
    }
    // Mid-handling, another thread reads the mark while the receive side
    // waits for it: what the dialog's thread would see, at a known moment.
    std::vector<bool> seenByWatcher;
    // seenByWatcher gets one value per hook call, so the four redraws below must give four values.
    table.setBusyHook([&] {
        std::thread watcher([&] { seenByWatcher.push_back(table.isBusy()); });
        watcher.join();
    });
    // Alternate the address so that every reply redraws the row.
    bool clearAfterEach = true;
    for (int i = 0; i < 4; ++i) {
        DeviceSettings d = cam(25);
        // The last byte alternates 100, 101, 100, 101, so each reply changes the address.
        d.ip[3] = static_cast<std::uint8_t>(100 + i % 2);
        const Bytes bytes = scanner::protocol::encodeFirstFamilyReply(d, ReplyKind::Status, 70);
        EXPECT_TRUE(
            scanner::net::deliverDatagram(table, scanner::protocol::Family::First, bytes, 70));
        // After each delivery returns, the mark must be clear again.
        clearAfterEach = clearAfterEach && !table.isBusy();
    }
    EXPECT_EQ(seenByWatcher,
              (std::vector<bool>{true, true, true, true}));  // seen set on every redraw
    EXPECT_TRUE(clearAfterEach);
}

}  // namespace
