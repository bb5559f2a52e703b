// The scripted library's script text: what each word sets, and lines it refuses.

#include <gtest/gtest.h>

#include "tests/support/kovra/ScriptedLibrary.h"

namespace {

using test_support::CompletionMode;
using test_support::parseScript;

TEST(ScriptParser, ReadsStepsAndRecords) {
    std::string error;
    // The 516 zero hex digits make 258 bytes, one whole record, which is why the second record
    // equals a value-initialised RecordBytes.
    const auto script = parseScript(
        "# a comment\n"
        "search start=0 mode=before delay_ms=15 count=9 null_array\n"
        "record name=A\\x20B fw=2.0a model=X ip=10.0.0.9 mac=00-1A-2B-3C-4D-5E http=-1 rtsp=554\n"
        "record hex=" +
            std::string(516, '0') +
            "\n"
            "search start=3\n"
            "setup code=4105 mode=never\n",
        &error);
    ASSERT_TRUE(script.has_value()) << error;
    ASSERT_EQ(script->searches.size(), 2u);
    const auto& first = script->searches[0];
    // The script word before maps to CompletionMode::BeforeReturn.
    EXPECT_EQ(first.mode, CompletionMode::BeforeReturn);
    EXPECT_EQ(first.delay.count(), 15);
    EXPECT_EQ(first.count, 9);
    EXPECT_TRUE(first.nullArray);
    ASSERT_EQ(first.records.size(), 2u);
    const auto fields = kovra::decodeRecord(first.records[0]);
    EXPECT_EQ(kovra::fieldText(fields->deviceName), "A B");
    EXPECT_EQ(kovra::fieldText(fields->firmwareVersion), "2.0a");
    // The MAC was written with dashes, yet it parses like the colon form used elsewhere.
    EXPECT_EQ(fields->ip, (common::Ipv4{10, 0, 0, 9}));
    EXPECT_EQ(fields->mac[5], 0x5E);
    // A negative port such as http=-1 is kept as given.
    EXPECT_EQ(fields->httpPort, -1);
    EXPECT_EQ(first.records[1], kovra::RecordBytes{});
    EXPECT_EQ(script->searches[1].startResult, 3);
    ASSERT_EQ(script->setups.size(), 1u);
    EXPECT_EQ(script->setups[0].result, 4105u);
    EXPECT_EQ(script->setups[0].mode, CompletionMode::Never);
}

class ScriptParserRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptParserRefuses, NamesTheLine) {
    std::string error;
    // The leading valid search line makes the bad line the second one.
    EXPECT_FALSE(parseScript(std::string("search\n") + GetParam(), &error).has_value());
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

// Refused lines: an unknown mode, a negative code, a three-part address, short hex, an unknown
// escape, an unknown word and a negative delay.
INSTANTIATE_TEST_SUITE_P(Lines, ScriptParserRefuses,
                         ::testing::Values("search mode=maybe", "setup code=-1", "record ip=10.0.0",
                                           "record hex=00", "record name=bad\\escape", "reboot",
                                           "search delay_ms=-5"));

}  // namespace
