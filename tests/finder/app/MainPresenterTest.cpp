/*
 * Drives MainPresenter through the window's events (init, paint, clicks, buttons, exit) against
 * fakes for the view, the progress dialog, the search library and the setup dialog. It checks the
 * buttons, rows, events and library calls that result. FakeProgress writes into FakeMainView's
 * events vector, so progress steps and view steps interleave in one log. A search completes only
 * when library.finishSearch is called (unless completeSearchAtOnce is set). Tests can therefore
 * place that call inside the progress script or after it returns. The fixture adds three cameras
 * in an order that differs from the order the list shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

#include "finder/app/MainPresenter.h"
#include "finder/app/MainTexts.h"
#include "tests/finder/support/FakeSearchLibrary.h"

namespace finder::app {
namespace {

using finder::testing::FakeSearchLibrary;
using finder::testing::sampleRecord;

// Stores what the presenter sets and logs the visible steps in order; askOkCancel pops scripted
// answers and falls back to Cancel when none are left.
struct FakeMainView final : MainView {
    // A button missing from this map counts as disabled in buttons().
    std::map<Button, bool> enabled;
    std::vector<std::array<std::string, 5>> rows;
    std::optional<std::size_t> selection;
    std::vector<std::string> events;
    std::deque<bool> answers;  ///< askOkCancel answers; unscripted: Cancel
    std::vector<std::string> urls;
    int closed = 0;

    void setEnabled(Button b, bool on) override { enabled[b] = on; }
    // Clearing the rows also clears the selection, so after a list rebuild selectedRow returns
    // nullopt; the header-click test relies on this.
    void deleteAllRows() override {
        rows.clear();
        selection.reset();
        events.push_back("delete rows");
    }
    void addRow(const std::array<std::string, 5>& texts) override { rows.push_back(texts); }
    std::optional<std::size_t> selectedRow() const override { return selection; }
    void showError(const std::string& text, const std::string& caption) override {
        events.push_back("error " + caption + ": " + text);
    }
    bool askOkCancel(const std::string& text, const std::string& caption) override {
        events.push_back("ask " + caption + ": " + text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showAbout() override { events.push_back("about"); }
    void setLogInAvailable(bool, const std::string&) override {}
    void openUrl(const std::string& url) override {
        urls.push_back(url);
        events.push_back("url " + url);
    }
    void close() override {
        ++closed;
        events.push_back("close");
    }

    /// Search, Setup, Connect as 'S'/'-' for a compact comparison.
    std::string buttons() const {
        // A button counts as on only if the presenter has set it to true.
        auto on = [&](Button b) {
            auto it = enabled.find(b);
            return it != enabled.end() && it->second;
        };
        // The letters stand for Search, Setup and Connect in that order, e.g. "S--" means only
        // Search is enabled.
        return std::string(on(Button::Search) ? "S" : "-") + (on(Button::Setup) ? "S" : "-") +
               (on(Button::Connect) ? "C" : "-");
    }
};

// runModal logs "progress" and runs whileShown at most once. std::exchange empties the script
// before running it, so a later dialog runs without it unless the test sets a new one. With no
// script, runModal returns at once, which the tests treat as the user pressing Escape.
struct FakeProgress final : setup::ProgressView {
    std::vector<std::string>& events;
    std::function<void()> whileShown;
    explicit FakeProgress(std::vector<std::string>& e) : events(e) {}
    void runModal() override {
        events.push_back("progress");
        if (auto script = std::exchange(whileShown, nullptr)) script();
    }
    void end() override { events.push_back("progress end"); }
};

struct FakeSetup final : setup::SetupLauncher {
    /// The records as they were handed over (the entries themselves go with the
    /// list's next rebuild).
    std::vector<kovra::RecordFields> opened;
    // When true, doModalForDevice reports the dialog closed right away through the owner's
    // StatusCallBack, after which the setup test expects a second search.
    bool closeAtOnce = true;
    void doModalForDevice(kovra::RecordFields& record, setup::CStatusCallBack2& owner) override {
        // push_back stores a copy, so the test sees the record as it was handed over.
        opened.push_back(record);
        if (closeAtOnce) owner.StatusCallBack();
    }
};

class MainPresenterTest : public ::testing::Test {
protected:
    // The records arrive as B, A, C with models M2, M1, M3 and addresses .12, .11, .13, so a list
    // shown as A, B, C proves that the presenter reordered them.
    MainPresenterTest() {
        library.records = {sampleRecord("Cam B", "M2", 12), sampleRecord("Cam A", "M1", 11),
                           sampleRecord("Cam C", "M3", 13)};
    }
    FakeMainView view;
    FakeProgress progress{view.events};
    FakeSearchLibrary library;
    FakeSetup setup;
    MainPresenter presenter{view, progress, library, setup};

    /// Init, first paint, and the search completing while the progress shows.
    void startWithList() {
        presenter.onInitDialog();
        // Lets the search finish while the progress dialog is modal, which is the ordinary case.
        progress.whileShown = [&] { library.finishSearch(); };
        presenter.onPaint(false);
    }
    // The first column of each shown row, which holds the device name.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& row : view.rows) out.push_back(row[0]);
        return out;
    }
};

// A minimised paint must not search. The first normal paint searches once, and a second paint does
// not search again. While the progress dialog shows, every button is off.
TEST_F(MainPresenterTest, FirstPaintSearchesOnceAndListsInModelOrder) {
    presenter.onInitDialog();
    EXPECT_EQ(view.buttons(), "S--");
    presenter.onPaint(true);  // minimised: no search yet
    EXPECT_TRUE(library.calls.empty());
    progress.whileShown = [&] {
        EXPECT_EQ(view.buttons(), "---");
        library.finishSearch();
    };
    presenter.onPaint(false);
    presenter.onPaint(false);
    // Exactly one duration-and-search pair, even after two paints.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"duration 8000", "search"}));
    EXPECT_EQ(view.events, (std::vector<std::string>{"delete rows", "progress", "progress end"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"Cam A", "Cam B", "Cam C"}));
    // Row texts are name, location, IP, the MAC in upper case with dashes, and the firmware.
    EXPECT_EQ(view.rows[0], (std::array<std::string, 5>{"Cam A", "Hall", "192.168.1.11",
                                                        "00-1A-2B-3C-4D-0B", "V1.2A"}));
    EXPECT_EQ(view.buttons(), "S--");
}

// When the library refuses to start the search, the rows are still cleared first. An error names
// kSearchNotStarted, no progress dialog opens, and Search is enabled again.
TEST_F(MainPresenterTest, SearchNotStartedSaysSoAndReenablesSearch) {
    library.searchStarts = false;
    presenter.onInitDialog();
    presenter.onPaint(false);
    EXPECT_EQ(view.events, (std::vector<std::string>{"delete rows", std::string("error Error: ") +
                                                                        texts::kSearchNotStarted}));
    EXPECT_EQ(view.buttons(), "S--");
    presenter.onHeaderClick(0);  // nothing was ever found: still an empty list
    EXPECT_TRUE(view.rows.empty());
}

// completeSearchAtOnce finishes the search inside the search call, so the progress dialog never
// opens and only "delete rows" is logged.
TEST_F(MainPresenterTest, CompletionBeforeTheSearchCallReturnsShowsNoProgress) {
    library.completeSearchAtOnce = true;
    presenter.onInitDialog();
    presenter.onPaint(false);
    EXPECT_EQ(view.events, (std::vector<std::string>{"delete rows"}));
    EXPECT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.buttons(), "S--");
}

// No script is set, so runModal returns at once while the search is still pending and all buttons
// are off; the later finishSearch then fills the list and enables Search again.
TEST_F(MainPresenterTest, CompletionAfterTheUserDismissedTheProgressStillFillsTheList) {
    presenter.onInitDialog();
    presenter.onPaint(false);  // progress returns at once: Escape
    EXPECT_EQ(view.buttons(), "---");
    library.finishSearch();
    EXPECT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.buttons(), "S--");
}

// Without finishSearch the search stays pending, so onSearch is ignored and no second request
// reaches the library.
TEST_F(MainPresenterTest, MissingCompletionKeepsSearchDisabled) {
    presenter.onInitDialog();
    presenter.onPaint(false);
    presenter.onSearch();  // cannot be pressed, and would not start a second request
    EXPECT_EQ(library.calls, (std::vector<std::string>{"duration 8000", "search"}));
    EXPECT_EQ(view.buttons(), "---");
}

TEST_F(MainPresenterTest, ClicksDecideSetupAndConnect) {
    startWithList();
    view.selection = 1;
    presenter.onListClick();
    EXPECT_EQ(view.buttons(), "SSC");
    view.selection.reset();
    presenter.onListClick();
    EXPECT_EQ(view.buttons(), "S--");
    view.selection = 0;
    presenter.onListDoubleClick();
    EXPECT_EQ(view.buttons(), "SSC");
    EXPECT_EQ(view.urls, (std::vector<std::string>{"http://192.168.1.11:80"}));
    view.selection.reset();
    presenter.onListDoubleClick();
    EXPECT_EQ(view.buttons(), "S--");
    EXPECT_EQ(view.urls.size(), 1u);
}

// Sorting reuses the last result and does not search again. The first click sorts ascending and
// the next one, though on column 3, sorts descending, because the direction is kept across
// columns. The rebuild drops the selection but leaves the buttons as they were, so Connect and
// Setup then do nothing.
TEST_F(MainPresenterTest, HeaderClickReordersFromTheLastResultAndKeepsButtons) {
    startWithList();
    view.selection = 0;
    presenter.onListClick();
    presenter.onHeaderClick(0);  // name, ascending
    EXPECT_EQ(names(), (std::vector<std::string>{"Cam A", "Cam B", "Cam C"}));
    presenter.onHeaderClick(3);  // MAC, direction shared: now descending
    EXPECT_EQ(names(), (std::vector<std::string>{"Cam C", "Cam B", "Cam A"}));
    // Still only the two calls from the first search.
    EXPECT_EQ(library.calls.size(), 2u);  // no new search
    EXPECT_EQ(view.buttons(), "SSC");     // left as they were
    presenter.onConnect();                // no row selected after the rebuild: nothing
    presenter.onSetup();
    EXPECT_TRUE(view.urls.empty());
    EXPECT_TRUE(setup.opened.empty());
}

// The library's first record, Cam B, gets port 8080 and is shown in row 1, so the URL proves that
// the presenter maps the shown row back to the right record.
TEST_F(MainPresenterTest, ConnectOpensTheSelectedDevicesPage) {
    library.records[0].httpPort = 8080;
    startWithList();
    view.selection = 1;  // Cam B, the library's first record
    presenter.onListClick();
    presenter.onConnect();
    EXPECT_EQ(view.urls, (std::vector<std::string>{"http://192.168.1.12:8080"}));
}

// Setup opens the record of the selected row, row 2 (Cam C). Closing the dialog at once starts a
// second search, finished here inside its progress dialog. Afterwards Setup and Connect are off,
// because the rebuilt list has no selection.
TEST_F(MainPresenterTest, SetupEditsTheShownEntryAndLeavingSearchesAgain) {
    startWithList();
    view.selection = 2;
    presenter.onListClick();
    progress.whileShown = [&] { library.finishSearch(); };
    presenter.onSetup();
    ASSERT_EQ(setup.opened.size(), 1u);
    EXPECT_EQ(kovra::fieldText(setup.opened[0].deviceName), "Cam C");
    EXPECT_EQ(library.calls,
              (std::vector<std::string>{"duration 8000", "search", "duration 8000", "search"}));
    EXPECT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.buttons(), "S--");
}

// Exit asks every time. Cancel leaves the window and the rows alone; OK closes the window, and
// destroy is the library's last call. The onEnter in between neither asks nor closes, as the count
// of two questions shows.
TEST_F(MainPresenterTest, ExitAsksAndOnlyOkReleasesTheLibrary) {
    startWithList();
    presenter.onEnter();
    presenter.onExit();  // Cancel
    EXPECT_EQ(view.closed, 0);
    EXPECT_EQ(view.rows.size(), 3u);
    view.answers = {true};
    presenter.onExit();
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(library.calls.back(), "destroy");
    const std::string ask = std::string("ask Message: ") + texts::kExitQuestion;
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), ask), 2);
}

// After OK on exit while a search is still pending, the late completion must leave the event log
// and rows unchanged, and a new search must not reach the released library.
TEST_F(MainPresenterTest, ExitWhileASearchRunsThenLateCompletionTouchesNothing) {
    presenter.onInitDialog();
    presenter.onPaint(false);  // progress dismissed with Escape
    view.answers = {true};
    presenter.onExit();
    const auto events = view.events;
    library.finishSearch();
    EXPECT_EQ(view.events, events);
    EXPECT_TRUE(view.rows.empty());
    presenter.onSearch();  // nothing reaches a released library
    EXPECT_EQ(library.calls.back(), "destroy");
}

// A presenter destroyed while its search is pending must not be reached by the later completion;
// the rows stay empty.
TEST_F(MainPresenterTest, CompletionAfterThePresenterIsGoneIsDropped) {
    {
        MainPresenter shortLived(view, progress, library, setup);
        shortLived.onPaint(false);
    }
    library.finishSearch();
    EXPECT_TRUE(view.rows.empty());
}

// About is logged between two searches, and the second search opens the progress dialog again,
// running the new script set for it.
TEST_F(MainPresenterTest, AboutAndTwoSearchesInARowReuseTheProgress) {
    startWithList();
    presenter.onAbout();
    progress.whileShown = [&] { library.finishSearch(); };
    presenter.onSearch();
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"delete rows", "progress", "progress end", "about",
                                        "delete rows", "progress", "progress end"}));
}

}  // namespace
}  // namespace finder::app
