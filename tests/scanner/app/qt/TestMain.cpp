// The widget tests need one QApplication for the whole run; they run on the
// offscreen platform so no display is needed.

#include <gtest/gtest.h>

#include <QApplication>

#include "scanner/app/qt/Fonts.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    scanner::app::qt::installFontSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
