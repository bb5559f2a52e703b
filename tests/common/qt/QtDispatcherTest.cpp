/*
 * Tests QtDispatcher, which queues work tied to a QObject context. Work is never run by post
 * itself; the event loop runs it later on the application's thread, in posting order. Work still
 * queued when its context is destroyed does not run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/qt/QtDispatcher.h"

namespace {

using common::qt::QtDispatcher;

TEST(QtDispatcher, WorkFromAnotherThreadRunsOnTheGuiThreadInOrder) {
    QObject context;
    QtDispatcher gui(context);
    std::vector<int> ran;
    std::vector<QThread*> threads;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            gui.post([&, i] {
                ran.push_back(i);
                threads.push_back(QThread::currentThread());
            });
    });
    // Joining first means all three posts are done before any check.
    worker.join();
    // Posting never runs the work itself.
    EXPECT_TRUE(ran.empty());
    // qWaitFor spins the event loop for up to 5000 ms, and the posted work runs only there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, 5000));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    for (QThread* thread : threads) EXPECT_EQ(thread, qApp->thread());
}

TEST(QtDispatcher, PostFromTheGuiThreadWaitsForTheEventLoop) {
    QObject context;
    QtDispatcher gui(context);
    bool ran = false;
    gui.post([&] { ran = true; });
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(QtDispatcher, WorkQueuedForADestroyedContextIsDropped) {
    auto context = std::make_unique<QObject>();
    QtDispatcher gui(*context);
    bool ran = false;
    gui.post([&] { ran = true; });
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
