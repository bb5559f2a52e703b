/*
 * Tests ProgressPresenter, which shows a modal progress display between begin() and run() and
 * closes it when complete() arrives. The fake view logs "show" on entry to runModal, runs a script
 * while shown, and logs a marker if nothing ended the display before the script returned. The
 * cases cover completion during the display, completion before run() (no display at all), user
 * dismissal followed by a late completion, reuse for several requests, and a completion that never
 * comes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "finder/setup/ProgressPresenter.h"

namespace finder::setup {
namespace {

/// Runs a script while "modal"; the display stays up until end() or the script dismisses it.
struct FakeProgressView final : ProgressView {
    // The tests compare the whole log, so both the order and the number of show/end calls are
    // checked.
    std::vector<std::string> events;
    std::function<void()> whileShown;
    // Set on entry to runModal and cleared by end() or by the script; if it is still set
    // afterwards, the marker is logged.
    bool shown = false;
    void runModal() override {
        events.push_back("show");
        shown = true;
        if (whileShown) whileShown();
        if (shown) events.push_back("still shown when the modal loop returned");
        shown = false;
    }
    void end() override {
        events.push_back("end");
        shown = false;
    }
};

TEST(ProgressPresenterTest, CompletionWhileShownEndsIt) {
    FakeProgressView view;
    ProgressPresenter progress(view);
    // complete() arrives while runModal is running, so the presenter must call end() itself,
    // giving exactly "show", "end".
    view.whileShown = [&] { progress.complete(); };
    progress.begin();
    progress.run();
    EXPECT_EQ(view.events, (std::vector<std::string>{"show", "end"}));
    EXPECT_FALSE(progress.isShown());
}

TEST(ProgressPresenterTest, CompletionBeforeShowingMeansNoDisplay) {
    FakeProgressView view;
    ProgressPresenter progress(view);
    progress.begin();
    progress.complete();  // the library answered before the export returned
    // Because complete() came first, run() must not call runModal at all, so the log stays empty.
    progress.run();
    EXPECT_TRUE(view.events.empty());
}

TEST(ProgressPresenterTest, UserDismissalThenLateCompletionTouchesNothing) {
    FakeProgressView view;
    ProgressPresenter progress(view);
    // Clears the flag without end(), so after this dismissal the late complete() must not call
    // end(): the log holds only "show".
    view.whileShown = [&] { view.shown = false; };  // Escape
    progress.begin();
    progress.run();
    progress.complete();
    EXPECT_EQ(view.events, (std::vector<std::string>{"show"}));
}

TEST(ProgressPresenterTest, OneObjectServesRequestAfterRequest) {
    FakeProgressView view;
    ProgressPresenter progress(view);
    view.whileShown = [&] { progress.complete(); };
    for (int i = 0; i < 2; ++i) {
        progress.begin();
        progress.run();
    }
    // The first request's early completion must not suppress the second display.
    progress.begin();
    // This request completes early and shows nothing. With the two loop rounds before it and the
    // last request after it, that makes three show/end pairs.
    progress.complete();
    progress.run();
    progress.begin();
    progress.run();
    EXPECT_EQ(view.events, (std::vector<std::string>{"show", "end", "show", "end", "show", "end"}));
}

TEST(ProgressPresenterTest, MissingCompletionLeavesItToTheUser) {
    FakeProgressView view;
    ProgressPresenter progress(view);
    progress.begin();
    progress.run();
    // Nothing ends the display, so runModal returns while still shown; the presenter leaves
    // closing it to the user.
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"show", "still shown when the modal loop returned"}));
}

}  // namespace
}  // namespace finder::setup
