/*
 * Draws an SVG asset into square transparent images and gathers one image per size into an icon.
 * If any size cannot be drawn, the whole icon comes back null.
 */
#include "common/qt/SvgIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace common::qt {

QImage renderSvg(const QString& path, int size) {
    QSvgRenderer renderer(path);
    // A size of zero or less gives a null image even when the file is valid.
    if (!renderer.isValid() || size <= 0) return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

QIcon svgIcon(const QString& path, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes) {
        const QImage image = renderSvg(path, size);
        // One failed size discards the sizes already added.
        if (image.isNull()) return {};
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace common::qt
