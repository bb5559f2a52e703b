#pragma once
// The faces the scanner's dialog is drawn with, and the installed faces that
// stand in for them.

#include <QFont>

namespace scanner::app::qt {

/// The font the dialog is laid out with: "Courier", 9 points.
QFont dialogFont();
/// "Arial" at the given point size (labels, buttons and address fields at 9,
/// the help panel at 10).
QFont arialFont(int pointSize);
/// The list's font: face "新細明體", a cell height of 16 pixels.
QFont listFont();
/// The font the device list is drawn with: Latin letters and digits from a
/// clear sans-serif face, in which l, 1 and I differ at a glance (installers
/// tell devices apart by such names), and CJK text from the list's own face;
/// the whole cell still 16 pixels high.
QFont deviceListFont();

/// Faces to use where the ones the dialog names are missing: a metric twin of
/// Arial, a Courier, and a Ming-style CJK face for the list. Call once after
/// the application object exists.
void installFontSubstitutes();

}  // namespace scanner::app::qt
