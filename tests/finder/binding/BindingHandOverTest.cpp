// The binding's hand-over of completions to the owner's thread, driven by the
// scripted library in-process: completions from another thread, from inside
// the export before it returns, and never; requesters that go away; a search
// that does not start; the end of the library with completions outstanding.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "common/ManualDispatcher.h"
#include "finder/binding/ExportsBinding.h"
#include "finder/model/DeviceList.h"
#include "tests/support/kovra/RecordBuilder.h"
#include "tests/support/kovra/ScriptedLibrary.h"

namespace {

using finder::binding::ExportsBinding;
using finder::binding::RequesterToken;
using finder::binding::SearchResults;
using test_support::CompletionMode;
using test_support::LibraryCall;
using test_support::RecordBuilder;
using test_support::Script;
using test_support::ScriptedLibrary;
using namespace std::chrono_literals;

// Runs the binding against the scripted library, with the test thread as owner. Nothing posted to
// m_dispatcher runs until the test pumps it.
class BindingFixture : public ::testing::Test {
protected:
    // Runs the owner's queue until something ran or a generous timeout passed.
    std::size_t pumpUntilSomethingRan() {
        // Up to 500 waits of 10 ms, about five seconds in all. The result is the count from the
        // first pump that ran anything, or 0 on timeout.
        for (int i = 0; i < 500; ++i) {
            if (const std::size_t ran = m_dispatcher.runPending(); ran > 0) return ran;
            m_dispatcher.waitForWork(10ms);
        }
        return 0;
    }

    // Members are destroyed in reverse order, so m_binding ends the library while the dispatcher
    // and the library still exist.
    common::ManualDispatcher m_dispatcher;
    ScriptedLibrary m_library;
    // Declared after what it uses, so it ends the library before they go.
    ExportsBinding m_binding{m_library, m_dispatcher};
    // Taken during construction, so it is the test's own thread, against which callbacks are
    // checked.
    const std::thread::id m_ownerThread = std::this_thread::get_id();
};

// One search step whose records are encoded the way the library returns them. Script's first list
// holds searches and its second holds setups.
Script searchScript(CompletionMode mode, std::vector<RecordBuilder> records = {},
                    std::chrono::milliseconds delay = 0ms) {
    test_support::SearchStep step;
    step.mode = mode;
    step.delay = delay;
    for (const auto& r : records) step.records.push_back(kovra::encodeRecord(r.fields()));
    return Script{{step}, {}};
}

// One setup step that posts code as its result after delay.
Script setupScript(CompletionMode mode, std::uint32_t code, std::chrono::milliseconds delay = 0ms) {
    test_support::SetupStep step;
    step.mode = mode;
    step.result = code;
    step.delay = delay;
    return Script{{}, {step}};
}

class CompletionModes : public BindingFixture,
                        public ::testing::WithParamInterface<CompletionMode> {};

// Runs once for each mode instantiated below.
TEST_P(CompletionModes, SearchResultsReachTheOwnerThreadOnceAndOnlyWhenPumped) {
    m_library.load(searchScript(
        GetParam(), {RecordBuilder().name("b").model("2"), RecordBuilder().name("a").model("1")}));
    RequesterToken requester;
    int calls = 0;
    SearchResults seen;
    std::thread::id ranOn;
    ASSERT_EQ(m_binding.search(requester,
                               [&](SearchResults results) {
                                   ++calls;
                                   seen = results;
                                   ranOn = std::this_thread::get_id();
                               }),
              0);
    // Whenever the library completed, nothing of the owner's ran on its own.
    EXPECT_EQ(calls, 0);

    // Exactly one task runs, and it runs on the owner thread with the library's two records.
    EXPECT_EQ(pumpUntilSomethingRan(), 1u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, m_ownerThread);
    ASSERT_EQ(seen.count, 2);
    ASSERT_NE(seen.records, nullptr);
    // lastResults points at the same array the callback was given.
    EXPECT_EQ(m_binding.lastResults().records, seen.records);

    finder::model::DeviceList list;
    // The default SortState reorders the list: entry 0 is "a" although the library returned "b"
    // first.
    ASSERT_EQ(list.rebuild(seen.records, seen.count, finder::model::SortState()),
              finder::model::RebuildResult::Ok);
    EXPECT_EQ(kovra::fieldText(list.entry(0).deviceName), "a");

    // A further pump runs nothing, so the results are delivered once.
    m_dispatcher.runPending();
    EXPECT_EQ(calls, 1);
}

TEST_P(CompletionModes, SetupResultReachesTheOwnerThreadWithTheRecordHandedOver) {
    m_library.load(setupScript(GetParam(), KOVRA_SETUP_NO_PERMISSION));
    const auto record = RecordBuilder().name("Gate").ip({10, 0, 0, 7}).ports(8080, 554).fields();
    RequesterToken requester;
    std::optional<std::uint32_t> result;
    m_binding.setup(record, requester, [&](std::uint32_t code) {
        EXPECT_EQ(std::this_thread::get_id(), m_ownerThread);
        result = code;
    });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(pumpUntilSomethingRan(), 1u);
    EXPECT_EQ(result, KOVRA_SETUP_NO_PERMISSION);

    // The library saw a single call, and its record is byte-for-byte the encoding of the record
    // passed to setup.
    const auto calls = m_library.calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_TRUE(calls[0].record.has_value());
    EXPECT_EQ(*calls[0].record, kovra::encodeRecord(record));
}

// The third argument gives each parameter a readable test name.
INSTANTIATE_TEST_SUITE_P(Modes, CompletionModes,
                         ::testing::Values(CompletionMode::OtherThread,
                                           CompletionMode::BeforeReturn),
                         [](const auto& info) {
                             return info.param == CompletionMode::OtherThread
                                        ? std::string("FromAnotherThread")
                                        : std::string("BeforeTheExportReturns");
                         });

TEST_F(BindingFixture, CompletionBeforeAnyoneWaitsStaysQueuedUntilTheOwnerRuns) {
    m_library.load(searchScript(CompletionMode::BeforeReturn, {RecordBuilder()}));
    RequesterToken requester;
    bool done = false;
    m_binding.search(requester, [&](SearchResults) { done = true; });
    // The library is finished already; the owner shows its progress window now,
    // and the queued completion ends the wait as soon as the owner's loop runs.
    EXPECT_EQ(m_dispatcher.pending(), 1u);
    EXPECT_FALSE(done);
    m_dispatcher.runPending();
    EXPECT_TRUE(done);
}

TEST_F(BindingFixture, CompletionThatNeverComesLeavesNothingQueuedAndEndsCleanly) {
    m_library.load(searchScript(CompletionMode::Never));
    RequesterToken requester;
    bool done = false;
    EXPECT_EQ(m_binding.search(requester, [&](SearchResults) { done = true; }), 0);
    // Nothing is posted within 50 ms, and destroy() leaves nothing queued behind.
    EXPECT_FALSE(m_dispatcher.waitForWork(50ms));
    m_binding.destroy();
    EXPECT_EQ(m_dispatcher.runPending(), 0u);
    EXPECT_FALSE(done);
}

TEST_F(BindingFixture, SearchThatDoesNotStartNeverCompletes) {
    Script script = searchScript(CompletionMode::OtherThread);
    script.searches[0].startResult = 7;
    m_library.load(script);
    RequesterToken requester;
    bool done = false;
    // A non-zero start result is passed back unchanged, and no completion or array follows it.
    EXPECT_EQ(m_binding.search(requester, [&](SearchResults) { done = true; }), 7);
    EXPECT_FALSE(m_dispatcher.waitForWork(50ms));
    EXPECT_FALSE(done);
    EXPECT_EQ(m_binding.lastResults().records, nullptr);
}

TEST_F(BindingFixture, CompletionForAGoneRequesterIsDropped) {
    // The 30 ms delay lets the token go out of scope before the library completes.
    m_library.load(setupScript(CompletionMode::OtherThread, 0, 30ms));
    bool done = false;
    {
        RequesterToken closedDialog;
        m_binding.setup(RecordBuilder().fields(), closedDialog,
                        [&](std::uint32_t) { done = true; });
    }
    // The posted task still runs, counting as one, but the callback of the gone requester is
    // skipped.
    EXPECT_EQ(pumpUntilSomethingRan(), 1u);  // the posted completion ran, and did nothing
    EXPECT_FALSE(done);
}

TEST_F(BindingFixture, GoneSearchRequesterStillLeavesTheNewArrayForRebuilds) {
    m_library.load(searchScript(CompletionMode::BeforeReturn, {RecordBuilder(), RecordBuilder()}));
    {
        RequesterToken gone;
        m_binding.search(gone, [](SearchResults) { ADD_FAILURE() << "requester is gone"; });
    }
    m_dispatcher.runPending();
    // The requester is gone, yet the binding still keeps the new array, so lastResults reports
    // both records.
    EXPECT_EQ(m_binding.lastResults().count, 2);
}

TEST_F(BindingFixture, NewSearchForgetsThePreviousArrayUntilItCompletes) {
    // The 20 ms delay keeps the second search outstanding while lastResults is checked.
    m_library.load(searchScript(CompletionMode::OtherThread, {RecordBuilder()}, 20ms));
    RequesterToken requester;
    m_binding.search(requester, [](SearchResults) {});
    pumpUntilSomethingRan();
    EXPECT_EQ(m_binding.lastResults().count, 1);
    m_binding.search(requester, [](SearchResults) {});
    // The library may already be rewriting its array: nothing may read the old one.
    EXPECT_EQ(m_binding.lastResults().records, nullptr);
    EXPECT_EQ(m_binding.lastResults().count, 0);
    pumpUntilSomethingRan();
    EXPECT_EQ(m_binding.lastResults().count, 1);
}

TEST_F(BindingFixture, EndingTheLibraryDropsCompletionsQueuedOrStillWaiting) {
    m_library.load(searchScript(CompletionMode::BeforeReturn));
    RequesterToken requester;
    int done = 0;
    m_binding.search(requester, [&](SearchResults) { ++done; });  // queued, not yet run
    // Loading replaces the script, so the setup waits ten seconds before completing.
    m_library.load(setupScript(CompletionMode::OtherThread, 0, 10s));
    m_binding.setup(RecordBuilder().fields(), requester, [&](std::uint32_t) { ++done; });
    m_binding.destroy();  // must not wait out the setup's delay to finish
    // The search's queued task now runs nothing, and the array is forgotten as well.
    m_dispatcher.runPending();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(m_binding.lastResults().records, nullptr);
}

TEST_F(BindingFixture, UnsoundArrayIsHandedOnForTheListToRefuse) {
    Script script = searchScript(CompletionMode::OtherThread);
    // The library reports three records with no array. seen starts with a non-null pointer and -9,
    // so the test can tell that both were overwritten.
    script.searches[0].nullArray = true;
    script.searches[0].count = 3;
    m_library.load(script);
    RequesterToken requester;
    SearchResults seen{reinterpret_cast<const DeviceRecord*>(&requester), -9};
    m_binding.search(requester, [&](SearchResults results) { seen = results; });
    pumpUntilSomethingRan();
    EXPECT_EQ(seen.records, nullptr);
    EXPECT_EQ(seen.count, 3);
    finder::model::DeviceList list;
    // The binding passes the pair on as it is, and it is the list that refuses it with NullArray.
    EXPECT_EQ(list.rebuild(seen.records, seen.count, finder::model::SortState()),
              finder::model::RebuildResult::NullArray);
}

// Leaving the Setup dialog while its setup still runs starts a search: the
// library sees it only after the setup's completion, with the search's duration.
TEST_F(BindingFixture, SearchAskedForDuringASetupStartsWhenTheSetupCompletes) {
    Script script = setupScript(CompletionMode::OtherThread, KOVRA_SETUP_SUCCESS, 50ms);
    script.searches = searchScript(CompletionMode::OtherThread, {RecordBuilder()}).searches;
    m_library.load(script);
    RequesterToken requester;
    std::optional<std::uint32_t> setupResult;
    int searches = 0;
    // The setup goes out under 20000. The search is then asked for under 8000 while the setup is
    // still running.
    m_binding.setDuration(20000);
    m_binding.setup(RecordBuilder().fields(), requester,
                    [&](std::uint32_t code) { setupResult = code; });
    m_binding.setDuration(8000);
    EXPECT_EQ(m_binding.search(requester,
                               [&](SearchResults results) {
                                   EXPECT_TRUE(setupResult.has_value());
                                   EXPECT_EQ(results.count, 1);
                                   ++searches;
                               }),
              KOVRA_SEARCH_STARTED);

    auto kinds = [&] {
        std::vector<LibraryCall::Kind> out;
        for (const auto& call : m_library.calls()) out.push_back(call.kind);
        return out;
    };
    using Kind = LibraryCall::Kind;
    // Only the setup has reached the library so far: the search is held back.
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::SetDuration, Kind::Setup}));

    // The setup's result runs first, and only then does the search go out. Its
    // own completion may land in the same pump, so wait on what ran, not on counts.
    const auto pumpUntil = [&](const auto& done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            m_dispatcher.runPending();
            if (!done()) m_dispatcher.waitForWork(10ms);
        }
        return done();
    };
    ASSERT_TRUE(pumpUntil([&] { return setupResult.has_value(); }));
    EXPECT_EQ(setupResult, KOVRA_SETUP_SUCCESS);
    EXPECT_EQ(kinds(),
              (std::vector<Kind>{Kind::SetDuration, Kind::Setup, Kind::SetDuration, Kind::Search}));
    // The held search carries the duration in force when it was asked for, not the setup's 20000.
    EXPECT_EQ(m_library.calls()[2].duration, 8000);
    EXPECT_TRUE(pumpUntil([&] { return searches == 1; }));
    EXPECT_EQ(searches, 1);
}

TEST_F(BindingFixture, DurationsAndCredentialsPassThrough) {
    m_binding.setDuration(8000);
    // Each call goes straight to the library, in order, and setCredentials reports true when the
    // library accepts it.
    EXPECT_TRUE(m_binding.setCredentials("admin", "secret"));
    const auto calls = m_library.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].duration, 8000);
    EXPECT_EQ(calls[1].user, "admin");
    EXPECT_EQ(calls[1].password, "secret");
}

TEST(BindingWithoutCredentialsExport, SaysSoAndWorksOn) {
    common::ManualDispatcher dispatcher;
    ScriptedLibrary library(searchScript(CompletionMode::BeforeReturn), false);
    ExportsBinding binding(library, dispatcher);
    // This library rejects credentials, and setCredentials reports false. Searching still starts
    // and completes.
    EXPECT_FALSE(binding.setCredentials("admin", "secret"));
    RequesterToken requester;
    bool done = false;
    EXPECT_EQ(binding.search(requester, [&](SearchResults) { done = true; }), 0);
    dispatcher.runPending();
    EXPECT_TRUE(done);
}

// Many rounds with the library's thread racing the owner's: for the thread sanitizer.
TEST_F(BindingFixture, RepeatedSearchesAndSetupsFromAnotherThread) {
    Script script = searchScript(CompletionMode::OtherThread, {RecordBuilder(), RecordBuilder()});
    // A setup step is given as result, delay, then mode.
    script.setups.push_back({KOVRA_SETUP_FAILED, 0ms, CompletionMode::OtherThread});
    m_library.load(script);
    RequesterToken requester;
    int searches = 0;
    int setups = 0;
    // Each of the 40 rounds waits for its own completion before the next request. A round counts
    // only when it brings the expected count or code.
    for (int round = 0; round < 40; ++round) {
        m_binding.setDuration(8000);
        m_binding.search(requester,
                         [&](SearchResults results) { searches += results.count == 2 ? 1 : 0; });
        pumpUntilSomethingRan();
        m_binding.setDuration(20000);
        m_binding.setup(RecordBuilder().fields(), requester,
                        [&](std::uint32_t code) { setups += code == KOVRA_SETUP_FAILED ? 1 : 0; });
        pumpUntilSomethingRan();
    }
    EXPECT_EQ(searches, 40);
    EXPECT_EQ(setups, 40);
}

}  // namespace
