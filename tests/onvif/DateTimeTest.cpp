/*
 * Checks that parseDateTime reads timestamps into a UTC time point and refuses malformed text, and
 * that formatDateTime writes them back with or without milliseconds. Bad inputs sit in one table
 * that runs through a single parameterized test.
 */
#include <gtest/gtest.h>

#include "onvif/DateTime.h"

namespace onvif {
namespace {

using namespace std::chrono;

// The epoch count pins the parse to UTC: 1419438596 seconds is the same instant whatever the local
// zone, and the fraction appears only when formatDateTime is asked for it.
TEST(DateTime, RoundTripWithMilliseconds) {
    const auto t = parseDateTime("2014-12-24T16:29:56.117Z");
    ASSERT_TRUE(t);
    EXPECT_EQ(formatDateTime(*t, true), "2014-12-24T16:29:56.117Z");
    EXPECT_EQ(formatDateTime(*t), "2014-12-24T16:29:56Z");
    EXPECT_EQ(duration_cast<seconds>(t->time_since_epoch()).count(), 1419438596);
}

// An offset is taken off to reach UTC (17:29 at +01:00 is 16:29Z), and text with no zone at all is
// read as UTC too.
TEST(DateTime, OffsetsAreTurnedIntoUtc) {
    EXPECT_EQ(parseDateTime("2014-12-24T17:29:56+01:00"), parseDateTime("2014-12-24T16:29:56Z"));
    EXPECT_EQ(parseDateTime("2014-12-24T16:29:56"), parseDateTime("2014-12-24T16:29:56Z"));
}

struct BadCase {
    const char* name;
    std::string_view text;
};
class DateTimeRefuses : public testing::TestWithParam<BadCase> {};
TEST_P(DateTimeRefuses, Nullopt) {
    EXPECT_FALSE(parseDateTime(GetParam().text));
}
// Every case must give nullopt; the last lambda turns each case's name into the test's name, so a
// failure shows which text was accepted.
INSTANTIATE_TEST_SUITE_P(Table, DateTimeRefuses,
                         testing::Values(BadCase{"empty", ""}, BadCase{"date_only", "2014-12-24"},
                                         BadCase{"month_13", "2014-13-24T16:29:56Z"},
                                         BadCase{"feb_30", "2014-02-30T16:29:56Z"},
                                         BadCase{"hour_24", "2014-12-24T24:00:00Z"},
                                         BadCase{"empty_fraction", "2014-12-24T16:29:56.Z"},
                                         BadCase{"trailing", "2014-12-24T16:29:56Zx"},
                                         BadCase{"bad_zone", "2014-12-24T16:29:56+1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace onvif
