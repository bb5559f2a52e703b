#pragma once
// A program's icon from its SVG asset: the window, the About box and the
// desktop's theme icons all show one picture, drawn from one file by one renderer.

#include <QIcon>
#include <QImage>
#include <QString>
#include <initializer_list>

namespace common::qt {

/// The sizes a dialog asks for: title bar, task switcher, About box.
inline constexpr std::initializer_list<int> kDialogIconSizes = {16, 32, 48};

/// The asset at path (a file, or a resource such as ":/icons/brevik.svg")
/// drawn into a size x size image with a transparent background. A null image
/// when the file is missing or is not an SVG picture.
QImage renderSvg(const QString& path, int size);

/// The asset drawn once at each size. A null icon when it cannot be drawn,
/// so a lost resource shows as no icon rather than a blank square.
QIcon svgIcon(const QString& path, std::initializer_list<int> sizes = kDialogIconSizes);

}  // namespace common::qt
