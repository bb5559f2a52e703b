// Start-up: one running copy (with a real second process), the registration
// switches of the real binary, and the socket-layer failure through its seam.

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include "finder/app/qt/FinderApp.h"
#include "finder/app/qt/Registration.h"
#include "finder/app/qt/SingleInstance.h"
#include "tests/finder/app/qt/FinderDialogTest.h"

namespace finder_qt_testing {
namespace {

using finder::app::qt::Registration;
using finder::app::qt::SingleInstance;

// A fresh name for each call, so tests never contend for the same instance name. Id128 gives the
// UUID as bare hex digits, without braces or dashes.
QString uniqueName() {
    return QStringLiteral("KovraTest-") + QUuid::createUuid().toString(QUuid::Id128);
}

/// Starts the real kovra binary as a second copy; its exit code, or -1 if it did not end.
int startSecondCopy(const QString& name) {
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child contends for the same name as this process's SingleInstance, and runs offscreen so
    // it needs no display.
    environment.insert(QStringLiteral("KOVRA_INSTANCE_NAME"), name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(KOVRA_BINARY), {});
    // The first copy answers from this process's event loop, so keep it running.
    if (!QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000)) {
        // After 20 seconds the child is killed and reaped, and -1 is reported.
        second.kill();
        second.waitForFinished();
        return -1;
    }
    // A crash also reports -1; a normal exit reports the child's own exit code.
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

TEST_F(FinderDialogTest, SecondStartRaisesTheFirstCopyWithItsModalDialogInFront) {
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    // Each raise request from a later copy brings the main dialog forward together with its modal.
    QObject::connect(&first, &SingleInstance::raiseRequested, dialog.get(),
                     [this] { finder::app::qt::raiseWithModal(dialog.get()); });

    library.postTo = nullptr;  // the search never completes: its progress display stays up
    // -2 differs from every value startSecondCopy returns, so the wait at the end can tell when
    // the callback has run.
    int secondExit = -2;
    bool modalInFront = false;
    whenModal([&](QWidget* modal) {
        ASSERT_EQ(modal, dialog->progress());
        // The window is minimized first, so the raise must also restore it.
        dialog->showMinimized();
        QTest::qWait(20);
        secondExit = startSecondCopy(name);
        modalInFront = QTest::qWaitFor(
            [&] {
                return !dialog->isMinimized() && dialog->isVisible() &&
                       QApplication::activeModalWidget() == dialog->progress() &&
                       QApplication::activeWindow() == dialog->progress();
            },
            5000);
        // Escape closes the progress display, which ends the modal and lets the test finish.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    // Showing the dialog starts the held search, and its progress display is the modal the
    // callback receives.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondExit != -2; }, 30000));
    // The second copy hands over to the first and exits with 0 instead of opening a window of its
    // own.
    EXPECT_EQ(secondExit, 0);
    EXPECT_TRUE(modalInFront);
    EXPECT_FALSE(dialog->isMinimized());
}

TEST(SingleInstanceTest, OnlyOneClaimsAndAStaleSocketIsTakenOver) {
    const QString name = uniqueName();
    {
        SingleInstance one(name);
        ASSERT_TRUE(one.claim());
        SingleInstance two(name);
        int raised = 0;
        QObject::connect(&one, &SingleInstance::raiseRequested, [&] { ++raised; });
        // The losing claim asks the holder to raise instead: exactly one raiseRequested signal
        // arrives.
        EXPECT_FALSE(two.claim());
        EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 2000));
    }
    // The first copy is gone (its lock released): the next start runs.
    SingleInstance three(name);
    EXPECT_TRUE(three.claim());
}

TEST(RegistrationTest, SwitchesWriteAndRemoveTheEntriesWithoutAWindow) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    auto run = [&](const QString& argument) {
        QProcess kovra;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // XDG_CONFIG_HOME points at the temporary directory, so the file lands at
        // Kovra/Registration.conf inside it and goes away with the directory.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // No display at all: registering must not need one.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        kovra.setProcessEnvironment(environment);
        kovra.start(QStringLiteral(KOVRA_BINARY), {argument});
        EXPECT_TRUE(kovra.waitForFinished(20000));
        return kovra.exitCode();
    };
    const QString file = config.path() + QStringLiteral("/Kovra/Registration.conf");
    // The switches are accepted with "/", "-" or "--" prefixes and in any letter case. Each run
    // exits with 0, and the file's state flips accordingly.
    EXPECT_EQ(run(QStringLiteral("/RegServer")), 0);
    EXPECT_TRUE(Registration(file).isRegistered());
    {
        QSettings settings(file, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("AppID/Kovra.EXE/AppID")).toString(),
                  QStringLiteral("{7C1D94E2-3B58-4AF0-9E61-2D0B85C3F4A7}"));
    }
    EXPECT_EQ(run(QStringLiteral("-unregserver")), 0);
    EXPECT_FALSE(Registration(file).isRegistered());
    EXPECT_EQ(run(QStringLiteral("--Register")), 0);
    EXPECT_TRUE(Registration(file).isRegistered());
    EXPECT_EQ(run(QStringLiteral("/Unregister")), 0);
    EXPECT_FALSE(Registration(file).isRegistered());
}

TEST(RegistrationTest, ServerStartStaysUpWithoutAWindowUntilStopped) {
    QProcess kovra;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    kovra.setProcessEnvironment(environment);
    kovra.start(QStringLiteral(KOVRA_BINARY), {QStringLiteral("-Embedding")});
    ASSERT_TRUE(kovra.waitForStarted());
    // waitForFinished returning false after half a second means the process is still running.
    EXPECT_FALSE(kovra.waitForFinished(500));  // still running
    // The test ends the process with terminate() and expects it to exit within five seconds.
    kovra.terminate();
    EXPECT_TRUE(kovra.waitForFinished(5000));
}

TEST(StartupTest, SocketLayerFailureShowsItsMessageAndEnds) {
    qt_testing::ScriptedPrompts prompts;
    finder::app::qt::StartupHooks hooks;
    // Socket start-up is made to fail through the hook. The unique name keeps this run from
    // meeting another copy.
    hooks.startSockets = [] { return false; };
    hooks.instanceName = uniqueName();
    EXPECT_EQ(finder::app::qt::runFinderWindow(hooks, prompts), 1);
    // The only prompt shown is a single message with this fixed text, and runFinderWindow returns
    // 1.
    EXPECT_EQ(
        prompts.events,
        QStringList{QStringLiteral("message:") +
                    QString::fromUtf8("Windows \u901A\u8A0A\u7AEF\u5B89\u88DD\u5931\u6557\u3002") +
                    QStringLiteral("|")});
}

}  // namespace
}  // namespace finder_qt_testing
