// Rebuilding the list from what a library hands back, sound or not.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "finder/model/DeviceList.h"
#include "tests/support/kovra/RecordBuilder.h"

namespace {

using finder::model::DeviceList;
using finder::model::RebuildResult;
using finder::model::SortState;
using test_support::RecordBuilder;

// Tests DeviceList::rebuild, which copies a library's record array into the list, ordered by a
// SortState, and reports a RebuildResult. The first two tests show that the list holds its own
// copies, so editing an entry leaves the source array untouched, and that each rebuild replaces
// the earlier contents. The parameterised suite first fills the list with one record. It then
// calls rebuild with a null array or with a count that is zero, negative or above
// KOVRA_MAX_RECORDS, and expects the matching result and an empty list.
TEST(DeviceListRebuild, CopiesEveryRecordSoTheLibraryArrayIsNeverWritten) {
    std::vector<DeviceRecord> array{RecordBuilder().name("a").model("2").c(),
                                    RecordBuilder().name("b").model("1").c()};
    const std::vector<DeviceRecord> before = array;
    DeviceList list;
    ASSERT_EQ(list.rebuild(array.data(), 2, SortState()), RebuildResult::Ok);
    ASSERT_EQ(list.size(), 2u);
    // A default SortState orders by model, so model "1" (record b) comes before "2".
    EXPECT_EQ(kovra::fieldText(list.entry(0).deviceName), "b");
    // The Setup window changes an entry in place; the library's array stays as it was.
    kovra::writeText(list.entry(0).deviceName, "changed");
    // The whole source array is compared byte for byte, so a write through the list to the array
    // would show here.
    EXPECT_EQ(std::memcmp(array.data(), before.data(), sizeof(DeviceRecord) * 2), 0);
    EXPECT_EQ(kovra::fieldText(list.entry(0).deviceName), "changed");
}

TEST(DeviceListRebuild, StartsFromEmptyEveryTime) {
    const std::vector<DeviceRecord> array{RecordBuilder().name("a").c(), RecordBuilder().c()};
    DeviceList list;
    list.rebuild(array.data(), 2, SortState());
    // The second rebuild reads only one record and does not keep the earlier two.
    list.rebuild(array.data(), 1, SortState());
    EXPECT_EQ(list.size(), 1u);
}

struct BadArrayCase {
    const char* name;
    bool nullArray;
    std::int32_t count;
    RebuildResult result;
};

void PrintTo(const BadArrayCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceListUnsoundArray : public ::testing::TestWithParam<BadArrayCase> {};

// One real record behind the pointer: anything read beyond it shows under ASan.
TEST_P(DeviceListUnsoundArray, GivesAnEmptyListWithoutReading) {
    const auto record = std::make_unique<DeviceRecord>(RecordBuilder().name("x").c());
    DeviceList list;
    // The list starts non-empty, so the empty() check below shows that the bad call cleared it
    // rather than leaving it untouched.
    list.rebuild(record.get(), 1, SortState());
    ASSERT_EQ(list.size(), 1u);
    const BadArrayCase& c = GetParam();
    // A null array with a zero count is still Ok, because there is nothing to read.
    EXPECT_EQ(list.rebuild(c.nullArray ? nullptr : record.get(), c.count, SortState()), c.result);
    EXPECT_TRUE(list.empty());
}

// INT32_MIN and INT32_MAX test the extremes of the count's type on both sides of the valid range.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceListUnsoundArray,
    ::testing::Values(
        BadArrayCase{"ZeroCountNullArray", true, 0, RebuildResult::Ok},
        BadArrayCase{"ZeroCount", false, 0, RebuildResult::Ok},
        BadArrayCase{"NullArrayWithCount", true, 3, RebuildResult::NullArray},
        BadArrayCase{"NegativeCount", false, -1, RebuildResult::NegativeCount},
        BadArrayCase{"MostNegativeCount", false, INT32_MIN, RebuildResult::NegativeCount},
        BadArrayCase{"CountAboveLimit", false, KOVRA_MAX_RECORDS + 1, RebuildResult::CountTooLarge},
        BadArrayCase{"HugeCount", false, INT32_MAX, RebuildResult::CountTooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
