// Renders the dialog with devices listed and one selected, for a look at the
// result. Runs only when BREVIK_SCREENSHOT names the PNG to write; under an X
// server, BREVIK_SCREENSHOT_ROOT also captures the whole screen with
// ImageMagick's import.

#include <gtest/gtest.h>

#include <QProcess>

#include "scanner/app/qt/AboutBox.h"
#include "scanner/app/qt/Ipv4Edit.h"
#include "tests/scanner/app/qt/DialogTestSupport.h"

namespace {

using namespace qt_testing;
using scanner::protocol::Family;

TEST_F(DialogTest, Screenshot) {
    const QString path = qEnvironmentVariable("BREVIK_SCREENSHOT");
    if (path.isEmpty()) GTEST_SKIP() << "set BREVIK_SCREENSHOT to a PNG path";

    // Names whose l, 1 and I must be told apart at a glance.
    const char* names[] = {"Lobby-Cam", "Hall-c143", "IPCAM-4022", "Warehouse 2",
                           "Gate Il1l", "NVR-Main",  "Stair B",    "Caf\xe9 Dock 7"};
    for (std::uint8_t i = 0; i < 24; ++i) {
        auto settings = device(static_cast<std::uint8_t>(10 + i * 7), names[i % 8],
                               i % 3 == 2 ? Family::Second : Family::First);
        settings.httpPort = i % 4 == 0 ? 8080 : 80;
        settings.dns1 = {8, 8, 8, 8};
        settings.dns2 = {192, 168, 1, 1};
        settings.dhcp = i % 5 == 1;
        hear(table, settings);
    }
    ASSERT_TRUE(waitForRows(24));
    clickRow(2);
    QTest::mouseMove(list().viewport(), rowPoint(5));
    QTest::qWait(200);
    ASSERT_TRUE(dialog->grab().save(path));
    scanner::app::qt::AboutBox about(dialog.get());
    about.show();
    QTest::qWait(100);
    ASSERT_TRUE(about.grab().save(
        QString(path).replace(QStringLiteral(".png"), QStringLiteral("-about.png"))));
    about.hide();

    const QString root = qEnvironmentVariable("BREVIK_SCREENSHOT_ROOT");
    if (!root.isEmpty()) {
        dialog->move(0, 0);
        QTest::qWait(500);
        EXPECT_EQ(QProcess::execute(QStringLiteral("import"),
                                    {QStringLiteral("-window"), QStringLiteral("root"), root}),
                  0);
    }
}

}  // namespace
