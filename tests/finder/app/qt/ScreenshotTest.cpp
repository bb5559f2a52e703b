// Renders the three dialogs for a look at the result: the main window with
// devices listed and one selected, the Setup dialog, and the progress line.
// Runs only when KOVRA_SCREENSHOT names the PNG to write (the others get
// -setup, -progress and -about inserted before ".png").

#include <QLineEdit>

#include "finder/app/qt/AboutBox.h"
#include "tests/finder/app/qt/FinderDialogTest.h"

namespace finder_qt_testing {
namespace {

QString sibling(const QString& path, const char* suffix) {
    return QString(path).replace(QStringLiteral(".png"),
                                 QStringLiteral("-") + QLatin1StringView(suffix) +
                                     QStringLiteral(".png"));
}

TEST_F(FinderDialogTest, Screenshot) {
    const QString path = qEnvironmentVariable("KOVRA_SCREENSHOT");
    if (path.isEmpty()) GTEST_SKIP() << "set KOVRA_SCREENSHOT to a PNG path";

    const char* names[] = {"Lobby Cam",   "Parking North", "Caf\xC3\xA9 Entr\xC3\xA9" "e",
                           "Warehouse 2", "\xE5\xA4\xA7\xE9\x96\x80 Gate",
                           "NVR Main",    "Stair B",       "Dock 7"};
    const char* places[] = {"Floor 1", "Outside", "Front", "Hall B", "North", "Rack 3"};
    library.records.clear();
    for (std::uint8_t i = 0; i < 14; ++i) {
        auto r = finder::testing::sampleRecord(names[i % 8], i % 2 ? "IPC-B" : "IPC-A",
                                               static_cast<std::uint8_t>(20 + i * 3));
        kovra::writeText(r.deviceLocation, places[i % 6]);
        kovra::writeText(r.firmwareVersion, i % 3 ? "v2.4.1b" : "v1.0.7");
        library.records.push_back(r);
    }
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list().rowCount() == 14; }, 5000));
    clickRow(2);
    QTest::qWait(200);
    ASSERT_TRUE(dialog->grab().save(path));

    whenModal([&](QWidget* modal) {
        auto* user = static_cast<QLineEdit*>(
            dialog->setupDialog()->field(finder::setup::SetupField::UserName));
        user->setText(QStringLiteral("admin"));
        static_cast<QLineEdit*>(dialog->setupDialog()->field(finder::setup::SetupField::Password))
            ->setText(QStringLiteral("secret"));
        QTest::qWait(200);
        EXPECT_TRUE(modal->grab().save(sibling(path, "setup")));
        library.postTo = nullptr;  // hold the next search, to photograph its progress line
        whenModal([&](QWidget* progress) {
            QTest::qWait(200);
            EXPECT_TRUE(progress->grab().save(sibling(path, "progress")));
            library.finishSearch();
        });
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::mouseClick(button(finder::app::Button::Setup), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list().rowCount() == 14; }, 5000));

    finder::app::qt::AboutBox about(dialog.get());
    about.show();
    QTest::qWait(100);
    EXPECT_TRUE(about.grab().save(sibling(path, "about")));
}

}  // namespace
}  // namespace finder_qt_testing
