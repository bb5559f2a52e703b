#pragma once
// The finder's fonts, with free faces standing in for the Windows ones:
// Carlito for "Calibri" (the same metrics), Liberation Sans for "Microsoft Sans
// Serif" and for "MS Shell Dlg" (the system's dialog face, a sans serif).

#include <QFont>

namespace finder::qt {

/// Call once after the application object exists.
void installFontSubstitutes();

/// The main window's face: "Microsoft Sans Serif", 9 points.
QFont mainDialogFont();
/// The Setup, progress and About dialogs' face: "MS Shell Dlg", 8 points.
QFont shellDialogFont();
/// The progress line: "Calibri" with a cell height of 24 pixels.
QFont progressFont();

}  // namespace finder::qt
