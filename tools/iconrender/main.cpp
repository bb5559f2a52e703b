// iconrender: draws a program's SVG icon into the PNG sizes of the desktop's
// icon theme at build time, with the renderer the dialogs use, so the menu,
// the task bar and the dialogs show the same picture.
//
//   iconrender INPUT.svg OUTPUT_DIR NAME SIZE...
// writes OUTPUT_DIR/SIZExSIZE/apps/NAME.png for each size.

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "common/qt/SvgIcon.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: iconrender INPUT.svg OUTPUT_DIR NAME SIZE...\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString outputDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "iconrender: '%s' is not a size in pixels\n", argv[i]);
            return 2;
        }
        const QImage image = common::qt::renderSvg(input, size);
        if (image.isNull()) {
            std::fprintf(stderr, "iconrender: cannot draw %s\n", argv[1]);
            return 1;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outputDir).arg(size);
        const QString path = QStringLiteral("%1/%2.png").arg(folder, name);
        if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "iconrender: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
