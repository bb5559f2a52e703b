// The finder's windows under a style that needs more room than Fusion, in
// DejaVu Sans (wider and taller than the metric-compatible face, as on a
// system without it). One QApplication for the run, offscreen.

#include <gtest/gtest.h>

#include <QApplication>

#include "finder/qt/FinderFonts.h"
#include "tests/support/qt/RoomyStyle.h"

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(new qt_style_testing::RoomyStyle);
    // First in the lists, so they win over the program's own substitutes.
    for (const char* face : {"Microsoft Sans Serif", "MS Shell Dlg"})
        QFont::insertSubstitution(QString::fromLatin1(face), QStringLiteral("DejaVu Sans"));
    finder::qt::installFontSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
