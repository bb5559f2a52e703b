// The main window's widgets reach the right presenter handlers.

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "common/qt/DialogUnits.h"
#include "common/qt/Ipv4Edit.h"
#include "tests/finder/app/qt/FinderDialogTest.h"

namespace finder_qt_testing {
namespace {

using finder::app::Button;

// None of these checks shows the window, so the empty call list at the end means no search runs
// before the first show.
TEST_F(FinderDialogTest, WindowAsDesigned) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Search Orlo Series"));
    EXPECT_TRUE(dialog->property("Kovra").toBool());
    const auto actions = dialog->menuBar()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("&Log in\u2026"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("&About"));
    EXPECT_EQ(button(Button::Search)->text(), QStringLiteral("Search"));
    EXPECT_EQ(button(Button::Connect)->text(), QStringLiteral("Connect"));
    EXPECT_EQ(button(Button::Setup)->text(), QStringLiteral("Setup"));
    EXPECT_TRUE(button(Button::Search)->isEnabled());
    EXPECT_FALSE(button(Button::Connect)->isEnabled());
    EXPECT_FALSE(button(Button::Setup)->isEnabled());
    ASSERT_EQ(list().columnCount(), 5);
    const QStringList headers{QStringLiteral("Device Name"), QStringLiteral("Device Location"),
                              QStringLiteral("IP Address"), QStringLiteral("MAC Address"),
                              QStringLiteral("F/W Version")};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(list().horizontalHeaderItem(c)->text(), headers[c]);
        // Every column starts at 150 pixels wide.
        EXPECT_EQ(list().columnWidth(c), 150);
    }
    EXPECT_EQ(list().selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list().selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list().showGrid());
    EXPECT_EQ(dialog->font().family(), QStringLiteral("Microsoft Sans Serif"));
    // The requested family and the family that QFontInfo reports as actually matched are checked
    // separately.
    EXPECT_EQ(QFontInfo(dialog->font()).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(dialog->font().pointSize(), 9);
    // 445 by 315 dialog units below the menu bar.
    const common::qt::DialogUnits units(dialog->font());
    EXPECT_EQ(dialog->width(), units.x(445));
    EXPECT_EQ(dialog->height(), units.y(315) + dialog->menuBar()->height());
    EXPECT_TRUE(library.calls.empty());  // nothing before the window is on screen
    // The icon comes from the SVG asset built into the program, at every size the window uses.
    EXPECT_EQ(dialog->windowIcon().availableSizes(),
              (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
}

TEST_F(FinderDialogTest, FirstPaintSearchesAndListsInModelOrder) {
    showWithRows();
    // The search duration is set before the search starts, and both calls happen once, on the
    // first show.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"duration 8000", "search"}));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Cam A"), QStringLiteral("Cam B"),
                                    QStringLiteral("Cam C")}));
    EXPECT_EQ(shown(0, 3), QStringLiteral("00-1A-2B-3C-4D-0B"));
    EXPECT_TRUE(button(Button::Search)->isEnabled());
    EXPECT_FALSE(button(Button::Setup)->isEnabled());
    EXPECT_FALSE(dialog->progress()->isVisible());
    // The extra 50 ms lets later paints happen, so a second search would show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(countCalls("search"), 1);  // later paints search no more
}

TEST_F(FinderDialogTest, ProgressShowsUntilTheCompletionAndEscapeDoesNotCancel) {
    // With no dispatcher, completions are held until finishSearch delivers them directly, which is
    // why the list fills at once below without any qWaitFor.
    library.postTo = nullptr;  // completions only when the test says
    bool sawProgress = false;
    // Escape hides the progress window but does not cancel the search: the list stays empty until
    // the held completion arrives.
    whenModal([&](QWidget* modal) {
        sawProgress = modal == dialog->progress() &&
                      dialog->progress()->label()->text() == QStringLiteral("Processing .....");
        EXPECT_FALSE(button(Button::Search)->isEnabled());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return countCalls("search") == 1; }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sawProgress && !dialog->progress()->isVisible(); }, 5000));
    EXPECT_EQ(list().rowCount(), 0);
    library.finishSearch();  // the late completion still fills the list
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_TRUE(button(Button::Search)->isEnabled());
}

TEST_F(FinderDialogTest, ClicksAndKeyboardMovesDecideSetupAndConnect) {
    showWithRows();
    clickRow(1);
    EXPECT_TRUE(button(Button::Setup)->isEnabled());
    EXPECT_TRUE(button(Button::Connect)->isEnabled());
    // Clicking below the rows leaves nothing selected.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {},
                      QPoint(10, list().viewport()->height() - 5));
    EXPECT_TRUE(list().selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(button(Button::Setup)->isEnabled());
    // A keyboard move selects a device as a click does.
    list().setFocus();
    // Down moves the current row, and the selection and the buttons follow it as they follow a
    // click.
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_FALSE(list().selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(button(Button::Connect)->isEnabled());
    EXPECT_TRUE(button(Button::Setup)->isEnabled());

    // Setup then opens on the highlighted device, and Enter on a row opens its page.
    QTest::keyClick(&list(), Qt::Key_Down);
    const int highlighted = list().currentRow();
    QString shownName;
    whenModal([&](QWidget* modal) {
        shownName = static_cast<QLineEdit*>(
                        dialog->setupDialog()->field(finder::setup::SetupField::DeviceName))
                        ->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::mouseClick(button(Button::Setup), Qt::LeftButton);
    EXPECT_EQ(shownName, shown(highlighted, 0));
    // Leaving Setup, here with Escape, starts a new search; the rows are awaited before the
    // keyboard is used again.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return countCalls("search") == 2 && list().rowCount() == 3; }, 5000));
    list().setFocus();
    // Three Downs reach the last row whatever row was current, since Down stays put on the last
    // row; that row is Cam C, whose page uses port 80.
    for (int i = 0; i < 3; ++i) QTest::keyClick(&list(), Qt::Key_Down);  // to the last row
    QTest::keyClick(&list(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.urls.size() == 1; }, 2000));
    EXPECT_EQ(prompts.urls[0], QStringLiteral("http://192.168.1.13:80"));
    // Return on a row opens the page and leaves the main window open.
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(FinderDialogTest, TabLeavesTheListAndReachesEveryControl) {
    showWithRows();
    clickRow(0);
    button(Button::Search)->setFocus();
    QList<QWidget*> visited;
    // Five Tabs from Search visit Search, Connect, Setup, the list and Search again, which shows
    // that the list passes Tab on.
    for (int i = 0; i < 5; ++i) {
        visited << dialog->focusWidget();
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (QList<QWidget*>{button(Button::Search), button(Button::Connect),
                                        button(Button::Setup), &list(), button(Button::Search)}));
}

TEST_F(FinderDialogTest, LongListNeedsNoHorizontalScrollBar) {
    library.records.clear();
    for (int i = 0; i < 1000; ++i)
        library.records.push_back(finder::testing::sampleRecord(
            "Camera " + std::to_string(i), "M", static_cast<std::uint8_t>(i % 250 + 1)));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list().rowCount() == 1000; }, 10000));
    QTest::qWait(50);  // the bars are laid out after the rows arrive
    EXPECT_TRUE(list().verticalScrollBar()->isVisible());
    EXPECT_EQ(list().horizontalScrollBar()->maximum(), 0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(list().columnWidth(c), 150);
    // The header's size hint for the title is the least width that still shows "F/W Version" in
    // full.
    const int title = list().horizontalHeader()->sectionSizeHint(4);
    EXPECT_GE(list().columnWidth(4), title) << "\"F/W Version\" still fits";
}

TEST_F(FinderDialogTest, DoubleClickAndConnectOpenTheWebPage) {
    // records[1] is Cam A, because the records are listed B, A, C; after sorting it is shown in
    // row 0.
    library.records[1].httpPort = 8080;  // Cam A
    showWithRows();
    // A double-click on row 0 opens Cam A's page at port 8080, and the click also selects the row,
    // which enables Connect.
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, rowPoint(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.urls.size() == 1; }, 2000));
    EXPECT_EQ(prompts.urls[0], QStringLiteral("http://192.168.1.11:8080"));
    EXPECT_TRUE(button(Button::Connect)->isEnabled());
    clickRow(2);
    QTest::mouseClick(button(Button::Connect), Qt::LeftButton);
    EXPECT_EQ(prompts.urls.back(), QStringLiteral("http://192.168.1.13:80"));
}

TEST_F(FinderDialogTest, HeaderClicksReorderWithoutSearching) {
    showWithRows();
    clickHeader(3);  // MAC ascending
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Cam A"), QStringLiteral("Cam B"),
                                    QStringLiteral("Cam C")}));
    clickHeader(0);  // the shared direction flips: name descending
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Cam C"), QStringLiteral("Cam B"),
                                    QStringLiteral("Cam A")}));
    clickHeader(2);  // direction +1 again, and IP's sense is reversed: descending
    EXPECT_EQ(shown(0, 2), QStringLiteral("192.168.1.13"));
    // Sorting rearranges only the rows already in the table, so the search count stays at 1.
    EXPECT_EQ(countCalls("search"), 1);
}

TEST_F(FinderDialogTest, SetupOpensForTheSelectedDeviceAndLeavingSearchesAgain) {
    showWithRows();
    clickRow(2);  // Cam C
    QString shownName;
    whenModal([&](QWidget* modal) {
        ASSERT_EQ(modal, dialog->setupDialog());
        shownName = static_cast<QLineEdit*>(
                        dialog->setupDialog()->field(finder::setup::SetupField::DeviceName))
                        ->text();
        // The Exit button closes Setup, and leaving it starts a new search as Escape does.
        QTest::mouseClick(dialog->setupDialog()->exitButton(), Qt::LeftButton);
    });
    QTest::mouseClick(button(Button::Setup), Qt::LeftButton);
    EXPECT_EQ(shownName, QStringLiteral("Cam C"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return countCalls("search") == 2 && list().rowCount() == 3; }, 5000));
    EXPECT_FALSE(dialog->setupDialog()->isVisible());
}

TEST_F(FinderDialogTest, MenuAboutAndExitQuestion) {
    showWithRows();
    // Menu indices follow the order checked in WindowAsDesigned: 0 Exit, 1 Log in, 2 About.
    dialog->menuBar()->actions()[2]->trigger();
    EXPECT_EQ(prompts.events.last(), QStringLiteral("about"));
    dialog->menuBar()->actions()[0]->trigger();  // Cancel
    EXPECT_EQ(prompts.events.last(), QStringLiteral("ask:Exit Program ?|Message"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(list().rowCount(), 3);
    QTest::keyClick(dialog.get(), Qt::Key_Return);  // Enter does nothing
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);  // asks again
    // Escape raises the same exit question, so two "ask:" events are recorded.
    EXPECT_EQ(prompts.events.filter(QStringLiteral("ask:")).size(), 2);
    // Queued answers are handed to the next questions, so the question raised by close gets true;
    // the window then hides, and destroying the library is its last recorded call.
    prompts.answers = {true};
    dialog->close();  // the close box
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(library.calls.back(), "destroy");
}

TEST_F(FinderDialogTest, SearchThatDoesNotStartShowsTheErrorBox) {
    // The search reports that it did not start, and the error box goes through the prompts as
    // "error:text|title", while Search stays enabled so the user can try again.
    library.searchStarts = false;
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.events.isEmpty(); }, 5000));
    EXPECT_EQ(prompts.events[0],
              QStringLiteral("error:Socket initial error, please close previous version tool "
                             "and restart.|Error"));
    EXPECT_TRUE(button(Button::Search)->isEnabled());
}

}  // namespace
}  // namespace finder_qt_testing
