#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/qt/QtDispatcher.h"
#include "scanner/app/qt/QtDiagnostics.h"

namespace {

TEST(QtDiagnostics, BoxesFromAnotherThreadShowOnTheGuiThreadAndAreWaitedFor) {
    std::vector<QString> shown;
    QThread* shownOn = nullptr;
    common::qt::QtDispatcher gui(*qApp);
    scanner::app::qt::QtDiagnostics diagnostics(gui, [&](const QString& text) {
        shown.push_back(text);
        shownOn = QThread::currentThread();
    });
    std::atomic<bool> returned{false};
    std::thread receiver([&] {
        diagnostics.messageBox("ERROR:  10048 bind() failed");
        returned = true;
    });
    // Until the GUI thread runs its events the box is not shown, and the
    // receive thread waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
    receiver.join();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("ERROR:  10048 bind() failed"));
    EXPECT_EQ(shownOn, qApp->thread());

    // Shutting down releases a thread whose box can no longer be shown.
    diagnostics.shutdown();
    std::thread late([&] { diagnostics.messageBox("late"); });
    late.join();
}

}  // namespace
