// The end of a search over the fake transport and a stepped clock: reading
// stops before the deadline, completions that come after that start nothing,
// and the reads cut off are cancelled only once the devices are handed over.

#include <gtest/gtest.h>

#include <algorithm>

#include "searchlib/SearchRun.h"
#include "tests/searchlib/FakeTransport.h"

namespace searchlib {
namespace {

using namespace std::chrono_literals;
using testing::FakeTransport;
using testing::okResponse;
using testing::SteppedClock;

class SearchDeadline : public ::testing::Test {
protected:
    SearchDeadline() {
        options.maxConnections = 1;
        options.searchRequestTimeout = 60s;
    }

    std::unique_ptr<SearchRun> start() {
        auto run = std::make_unique<SearchRun>(options, context, Credentials{}, nullptr, 2000ms);
        run->takeDueRounds();
        for (const char* address : {"10.0.0.5", "10.0.0.6"}) {
            DiscoveryMatch heard;
            heard.kind = DiscoveryKind::ProbeMatch;
            heard.endpoint = std::string("urn:") + address;
            heard.xaddrs.push_back(*parseServiceUrl(std::string("http://") + address + "/onvif"));
            run->heard(std::move(heard), *common::parseDotted(address));
        }
        return run;
    }

    bool traced(std::string_view text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    LibraryOptions options;
    SteppedClock clock;
    FakeTransport transport{clock};
    std::vector<std::string> lines;
    Trace trace{[this](std::string_view line) { lines.emplace_back(line); }};
    std::atomic<bool> stopping{false};
    CallContext context{transport, clock, trace, stopping};
};

TEST_F(SearchDeadline, AnswersAfterTheReadingEndStartNothingMore) {
    auto run = start();
    ASSERT_LT(run->readingEnds(), run->deadline());
    ASSERT_EQ(transport.waiting().size(), 1u);  // one device read at a time

    // Before the reading end, an answer starts the device's next read.
    transport.answer(transport.waiting().front(), okResponse(""));
    ASSERT_EQ(transport.waiting().size(), 1u);
    EXPECT_EQ(transport.started().size(), 2u);

    // At it, the answer ends the device's reading, and the device waiting
    // for its place is not admitted: the rest of the time is the records'.
    clock.advance(std::chrono::ceil<std::chrono::milliseconds>(run->readingEnds() - clock.now()));
    transport.answer(transport.waiting().front(), okResponse(""));
    EXPECT_TRUE(transport.waiting().empty());
    EXPECT_EQ(transport.started().size(), 2u);
    EXPECT_EQ(run->reading(), 0u);
    EXPECT_EQ(run->waiting(), 1u);
    EXPECT_TRUE(run->over());

    const auto devices = run->finish();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_TRUE(devices[0].service);
    EXPECT_FALSE(devices[1].service);
    EXPECT_TRUE(traced("fields missing for 10.0.0.5 urn:10.0.0.5: "));
    EXPECT_TRUE(traced("the search's time ran out"));
    EXPECT_TRUE(traced("fields missing for 10.0.0.6 urn:10.0.0.6: never read"));
}

TEST_F(SearchDeadline, TheReadsCutOffAreCancelledOnlyAfterTheHandOver) {
    auto run = start();
    const auto inFlight = transport.waiting();
    ASSERT_EQ(inFlight.size(), 1u);
    clock.advance(2000ms);
    ASSERT_TRUE(run->over());

    const auto devices = run->takeDevices();
    EXPECT_EQ(devices.size(), 2u);
    EXPECT_TRUE(transport.cancelled().empty());
    EXPECT_EQ(transport.waiting(), inFlight);

    run->dropReads();
    EXPECT_EQ(transport.cancelled(), inFlight);
    EXPECT_TRUE(transport.waiting().empty());
}

}  // namespace
}  // namespace searchlib
