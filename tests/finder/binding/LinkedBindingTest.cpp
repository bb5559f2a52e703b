// The binding over the exports linked at load time, here the scripted
// libKovra.so from the test-only library folder: the same hand-over through
// the real C entry points, and the optional export found by name.

#include <gtest/gtest.h>

#include <string>

#include "common/Hex.h"
#include "common/ManualDispatcher.h"
#include "finder/binding/ExportsBinding.h"
#include "finder/binding/LinkedExports.h"
#include "tests/support/kovra/RecordBuilder.h"
#include "tests/support/kovra/kovra_script_hooks.h"

namespace {

using finder::binding::ExportsBinding;
using finder::binding::LinkedExports;
using finder::binding::RequesterToken;
using finder::binding::SearchResults;

// Loads a script into the scripted library, then drives an ExportsBinding over LinkedExports with
// a ManualDispatcher through a search, a setup, credentials and destroy. Each completion reaches
// its callback only when pump runs the dispatcher. At the end the library's call log is compared
// with the exact sequence of C entry-point calls the binding made. A second test checks that a
// script with an unknown mode is refused with -1.
std::string callLog() {
    // The first call, with no buffer, gives the size to allocate; the second fills it, and the
    // final byte is cut because the expected log text ends at its last newline.
    std::string text(kovra_script_calls(nullptr, 0), '\0');
    kovra_script_calls(text.data(), text.size());
    text.resize(text.size() - 1);
    return text;
}

// Polls up to 500 times with a 10 ms wait each, so about five seconds at most, and returns how
// many tasks the first non-empty runPending ran; 0 means nothing was posted in that time.
std::size_t pump(common::ManualDispatcher& dispatcher) {
    for (int i = 0; i < 500; ++i) {
        if (const std::size_t ran = dispatcher.runPending(); ran > 0) return ran;
        dispatcher.waitForWork(std::chrono::milliseconds(10));
    }
    return 0;
}

TEST(LinkedBinding, SearchAndSetupThroughTheCEntryPoints) {
    ASSERT_EQ(kovra_script_load("search mode=thread delay_ms=5\n"
                                "record name=Caf\\xc3\\xa9 ip=10.0.0.9 mac=00:1a:2b:3c:4d:5e\n"
                                "record name=Hall ip=10.0.0.10\n"
                                "setup code=4106 mode=before\n"),
              0);
    common::ManualDispatcher dispatcher;
    LinkedExports exports;
    ExportsBinding binding(exports, dispatcher);
    RequesterToken requester;

    binding.setDuration(8000);
    SearchResults seen;
    ASSERT_EQ(binding.search(requester, [&](SearchResults r) { seen = r; }), 0);
    // The search completes on a library thread, but seen is filled only when exactly one
    // dispatcher task runs.
    ASSERT_EQ(pump(dispatcher), 1u);
    ASSERT_EQ(seen.count, 2);
    EXPECT_EQ(std::string(seen.records[0].deviceName), "Caf\xC3\xA9");
    EXPECT_EQ(seen.records[1].ip[3], 10);

    const auto record = test_support::RecordBuilder().name("Gate").mac({1, 2, 3, 4, 5, 6});
    std::uint32_t result = 0;
    binding.setDuration(20000);
    binding.setup(record.fields(), requester, [&](std::uint32_t code) { result = code; });
    ASSERT_EQ(pump(dispatcher), 1u);
    // Although the script completes the setup before IPT_Setup returns, the result still arrives
    // as one dispatcher task.
    EXPECT_EQ(result, KOVRA_SETUP_NO_RESPONSE);

    EXPECT_TRUE(binding.setCredentials("operator", "not-logged"));
    binding.destroy();

    // The log carries the setup record as hex of its encoded bytes, so the expected line is built
    // with the same encoder.
    const std::string recordHex = common::hexText(kovra::encodeRecord(record.fields()));
    EXPECT_EQ(callLog(), "IPT_SetDruation 8000\nIPT_Search\nIPT_SetDruation 20000\nIPT_Setup " +
                             recordHex + "\nIPT_SetCredentials operator\nIPT_Destory\n");
}

TEST(LinkedBinding, MalformedScriptIsRefused) {
    EXPECT_EQ(kovra_script_load("search mode=sometimes\n"), -1);
}

}  // namespace
