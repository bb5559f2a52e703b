// Row order after a rebuild, for a sequence of header clicks. Each case lists
// devices (named by their device name) in the library's order and the names
// top row first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finder/model/DeviceList.h"
#include "tests/support/kovra/RecordBuilder.h"

namespace {

using finder::model::DeviceList;
using finder::model::SortKey;
using finder::model::SortState;
using test_support::RecordBuilder;

// Each case builds records, applies a list of header clicks to a SortState, rebuilds a DeviceList
// and compares the stored device names top row first. The cases show that ip sorts by its
// fixed-width key text but in the opposite sense to the other keys, and that firmware sorts by its
// stored bytes, not its shown text. Names compare byte by byte, using the whole width of an
// unterminated field. All columns share one direction, and equal keys fall back to MAC ascending
// even when the direction is reversed. Separate tests pin the SortState transitions, the key texts
// and clicks on an empty list.
struct OrderCase {
    const char* name;
    std::vector<RecordBuilder> devices;
    std::vector<int> clicks;
    std::vector<std::string> topDown;  // device names as stored
};

// Lets gtest name a failing case instead of dumping its records.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

RecordBuilder device(std::string_view name) {
    return RecordBuilder().name(name);
}
RecordBuilder device(std::string_view name, common::Ipv4 ip) {
    return device(name).ip(ip);
}

// The clicks take effect only through the SortState passed to rebuild, so the returned names show
// the order the list was built in.
std::vector<std::string> orderAfter(const std::vector<RecordBuilder>& devices,
                                    const std::vector<int>& clicks) {
    std::vector<DeviceRecord> array;
    for (const auto& d : devices) array.push_back(d.c());
    SortState state;
    // An out-of-range column in a case fails the test here instead of being silently ignored.
    for (int column : clicks) EXPECT_TRUE(state.headerClicked(column));
    DeviceList list;
    EXPECT_EQ(list.rebuild(array.data(), static_cast<std::int32_t>(array.size()), state),
              finder::model::RebuildResult::Ok);
    std::vector<std::string> names;
    // Names are read back as stored, not as rowTexts would show them.
    for (const auto& entry : list.entries()) names.emplace_back(kovra::fieldText(entry.deviceName));
    return names;
}

class RowOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RowOrder, FollowsKeyAndDirection) {
    EXPECT_EQ(orderAfter(GetParam().devices, GetParam().clicks), GetParam().topDown);
}

const std::string kThreeByteName = "\xE5\xA4\xA7\xE9\x96\x80";  // 大門
// The 48 'B' bytes fill the name field with no terminator.
const std::string kUnterminated(48, 'B');

// After one click the direction is 1, which ascends for every key except ip. BB sorts before the
// 48 Bs because it is their shorter prefix, and C sorts after both. In the last case two clicks on
// location give direction -1, so Hall comes before Gate, while the two Hall rows keep MAC order
// one, two.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowOrder,
    ::testing::Values(
        // ip keys are 010-000-000-009 and 010-000-000-010, and ip sorts the other way round.
        OrderCase{"IpFirstClickPutsTenAboveNine",
                  {device("nine", {10, 0, 0, 9}), device("ten", {10, 0, 0, 10})},
                  {2},
                  {"ten", "nine"}},
        OrderCase{"IpSecondClickPutsNineAboveTen",
                  {device("ten", {10, 0, 0, 10}), device("nine", {10, 0, 0, 9})},
                  {2, 2},
                  {"nine", "ten"}},
        // Shown as 2.0A but sorted by 2.0a: 'a' (0x61) comes after 'B' (0x42).
        OrderCase{"FirmwareLowerCaseSortsAfterUpperCase",
                  {device("a").firmware("2.0a"), device("B").firmware("2.0B")},
                  {4},
                  {"B", "a"}},
        OrderCase{"ModelOrderBeforeAnyClick",
                  {device("first").model("ZX-9"), device("second").model("AB-1"),
                   device("third").model("M-5")},
                  {},
                  {"second", "third", "first"}},
        OrderCase{"DirectionSharedAcrossColumns",
                  {device("low").mac({0, 0, 0, 0, 0, 1}), device("high").mac({0, 0, 0, 0, 0, 2})},
                  {0, 3},
                  {"high", "low"}},
        OrderCase{"MultiByteNamesSortAfterAsciiByCodePoint",
                  {device(kThreeByteName), device("Caf\xC3\xA9"), device("Zed")},
                  {0},
                  {"Caf\xC3\xA9", "Zed", kThreeByteName}},
        OrderCase{"UnterminatedNameSortsByItsWholeWidth",
                  {device(kUnterminated), device("BB"), device("C")},
                  {0},
                  {"BB", kUnterminated, "C"}},
        OrderCase{"InvalidUtf8SortsByItsBytes",
                  {device("\xFF"
                          "bad"),
                   device("zed"),
                   device("\x80"
                          "x")},
                  {0},
                  {"zed",
                   "\x80"
                   "x",
                   "\xFF"
                   "bad"}},
        OrderCase{"EqualKeysByMacWhateverTheLibraryOrder",
                  {device("two").mac({0, 0, 0, 0, 0, 2}).model("same"),
                   device("one").mac({0, 0, 0, 0, 0, 1}).model("same"),
                   device("three").mac({0, 0, 0, 0, 0, 3}).model("same")},
                  {},
                  {"one", "two", "three"}},
        OrderCase{"EqualKeysStayByMacAscendingWhenReversed",
                  {device("two").mac({0, 0, 0, 0, 0, 2}).location("Hall"),
                   device("one").mac({0, 0, 0, 0, 0, 1}).location("Hall"),
                   device("gate").mac({0, 0, 0, 0, 0, 9}).location("Gate")},
                  {1, 1},
                  {"one", "two", "gate"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The direction goes 0, 1, -1, 1 over three clicks on three different columns, so it turns on
// every click whichever column is clicked.
TEST(SortState, HeaderClicksSetKeyAndTurnTheSharedDirection) {
    SortState state;
    EXPECT_EQ(state.key(), SortKey::Model);
    EXPECT_EQ(state.direction(), 0);
    EXPECT_TRUE(state.headerClicked(2));
    EXPECT_EQ(state.key(), SortKey::Ip);
    EXPECT_EQ(state.direction(), 1);
    EXPECT_TRUE(state.headerClicked(4));
    EXPECT_EQ(state.key(), SortKey::FirmwareVersion);
    EXPECT_EQ(state.direction(), -1);
    EXPECT_TRUE(state.headerClicked(0));
    EXPECT_EQ(state.direction(), 1);
    // A column that does not exist changes nothing.
    EXPECT_FALSE(state.headerClicked(5));
    // The key is still DeviceName from the click on column 0, and the direction is unchanged.
    EXPECT_FALSE(state.headerClicked(-1));
    EXPECT_EQ(state.key(), SortKey::DeviceName);
    EXPECT_EQ(state.direction(), 1);
}

// Each IP byte becomes three decimal digits joined by dashes, so 1 becomes 001. The MAC becomes
// lower-case hex pairs with no separator, unlike the shown 00-1A-2B-3C-4D-5E.
TEST(SortKeys, AddressesAsFixedWidthText) {
    const auto record = RecordBuilder().ip({192, 168, 1, 5}).mac({0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    EXPECT_EQ(finder::model::sortKeyText(record.fields(), SortKey::Ip), "192-168-001-005");
    EXPECT_EQ(finder::model::sortKeyText(record.fields(), SortKey::Mac), "001a2b3c4d5e");
}

// A null array with a zero count rebuilds Ok before and after the click, and the click still moves
// the key to DeviceLocation with direction 1.
TEST(EmptyResult, HeaderClickChangesOnlyTheSortState) {
    SortState state;
    DeviceList list;
    EXPECT_EQ(list.rebuild(nullptr, 0, state), finder::model::RebuildResult::Ok);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(state.headerClicked(1));
    EXPECT_EQ(state.key(), SortKey::DeviceLocation);
    EXPECT_EQ(state.direction(), 1);
    EXPECT_EQ(list.rebuild(nullptr, 0, state), finder::model::RebuildResult::Ok);
    EXPECT_TRUE(list.empty());
}

}  // namespace
