/*
 * Tests svgIcon, which renders an SVG file into a QIcon at the given sizes; a missing or
 * unparsable file gives a null icon.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "common/qt/SvgIcon.h"

namespace {

using common::qt::svgIcon;

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function; the path
// is returned even if writing failed.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A red square in the middle of a transparent field: every size must show
// the picture scaled, not an empty or cropped image.
TEST(SvgIcon, DrawsThePictureAtEverySizeAskedFor) {
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, "square.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
                  "viewBox=\"0 0 32 32\"><rect x=\"8\" y=\"8\" width=\"16\" height=\"16\" "
                  "fill=\"#ff0000\"/></svg>");
    const QIcon icon = svgIcon(path, {16, 64});
    ASSERT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(64, 64)}));
    for (int size : {16, 64}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // The 16-unit square spans 8 to 24 of the 32-unit view. At 16 pixels it covers 4 to 12,
        // and at 64 pixels 16 to 48, so the centre lies inside it and pixel (1,1) lies outside.
        EXPECT_EQ(image.pixelColor(size / 2, size / 2), QColor(Qt::red)) << size;
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << size;
    }
}

TEST(SvgIcon, NoPictureGivesNoIcon) {
    QTemporaryDir dir;
    EXPECT_TRUE(svgIcon(dir.filePath(QStringLiteral("missing.svg"))).isNull());
    EXPECT_TRUE(svgIcon(writeFile(dir, "text.svg", "not a picture")).isNull());
}

}  // namespace
