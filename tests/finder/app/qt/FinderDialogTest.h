/*
 * Builds a MainDialog over a FakeSearchLibrary and ScriptedPrompts, so tests can drive the real
 * window without real devices or blocking boxes. The library posts its completions through a
 * QtDispatcher, so results reach the window only while the Qt event loop runs, as it does inside
 * qWaitFor. The helpers read the table back as text, click rows and headers, and count the
 * library's recorded calls. whenModal lets a test act inside a modal window whose exec would
 * otherwise hold the test's own code until it closes.
 */
#pragma once
// The main window over a scripted library whose completions come through the
// Qt event loop, with prompts that answer from a script and never block.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>

#include "common/qt/QtDispatcher.h"
#include "finder/app/qt/MainDialog.h"
#include "finder/qt/ProgressDialog.h"
#include "finder/setup/qt/SetupDialog.h"
#include "tests/finder/support/FakeSearchLibrary.h"
#include "tests/support/qt/ScriptedPrompts.h"
#include "tests/support/qt/TableClicks.h"

namespace finder_qt_testing {

class FinderDialogTest : public ::testing::Test {
protected:
    FinderDialogTest() {
        // Completions are posted through the dispatcher rather than run in place, so each test
        // must spin the event loop before it sees any rows.
        library.postTo = &dispatcher;
        // The records are listed as B, A, C, so a test that reads A, B, C shows that the window
        // sorts them and does not keep insertion order.
        library.records = {finder::testing::sampleRecord("Cam B", "M2", 12),
                           finder::testing::sampleRecord("Cam A", "M1", 11),
                           finder::testing::sampleRecord("Cam C", "M3", 13)};
        dialog = std::make_unique<finder::app::qt::MainDialog>(library, prompts);
    }

    /// Shows the window and waits for the first search's rows.
    void showWithRows() {
        dialog->show();
        // qWaitFor keeps the event loop running for up to 5000 ms; a count of 3 means the first
        // search's posted completion has filled every record into the table.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list().rowCount() == 3; }, 5000));
    }
    QTableWidget& list() const { return *dialog->list(); }
    QPushButton* button(finder::app::Button b) const { return dialog->button(b); }
    QString shown(int row, int column) const {
        auto* item = list().item(row, column);
        // A cell with no item reads as an empty string instead of dereferencing null.
        return item ? item->text() : QString();
    }
    QStringList names() const {
        QStringList out;
        for (int row = 0; row < list().rowCount(); ++row) out << shown(row, 0);
        return out;
    }
    QPoint rowPoint(int row) const { return qt_testing::rowPoint(list(), row); }
    void clickRow(int row) { qt_testing::clickRow(list(), row); }
    void clickHeader(int column) { qt_testing::clickHeader(list(), column); }
    /// Runs fn from the event loop once the current modal window is up.
    static void whenModal(std::function<void(QWidget*)> fn) {
        // The timer has no parent and deletes itself with deleteLater after it fires once. It
        // polls every 10 ms because the modal's exec blocks the caller, so fn runs from inside
        // that modal's nested event loop. Call it before the action that opens the modal.
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, fn] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                timer->stop();
                timer->deleteLater();
                fn(modal);
            }
        });
        timer->start();
    }
    int countCalls(const std::string& call) const {
        return static_cast<int>(std::count(library.calls.begin(), library.calls.end(), call));
    }

    // Members are initialized in declaration order, so this context exists before the dispatcher
    // that is built on it.
    QObject dispatchContext;
    common::qt::QtDispatcher dispatcher{dispatchContext};
    finder::testing::FakeSearchLibrary library;
    qt_testing::ScriptedPrompts prompts;
    // Created last in the constructor, after postTo and records are set, because the dialog holds
    // the library and the prompts.
    std::unique_ptr<finder::app::qt::MainDialog> dialog;
};

}  // namespace finder_qt_testing
