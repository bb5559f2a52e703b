// The dialog under a style that needs more room than Fusion, with labels and
// buttons in a wider face than the one the dialog units are measured from
// (Arial falling back to DejaVu Sans, as on a system without the
// metric-compatible fonts). One QApplication for the run, offscreen.

#include <gtest/gtest.h>

#include <QApplication>

#include "scanner/app/qt/Fonts.h"
#include "tests/support/qt/RoomyStyle.h"

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(new qt_style_testing::RoomyStyle);
    // First in the list, so it wins over the program's own substitute.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
    scanner::app::qt::installFontSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
