#pragma once
// Whether a dialog can open: without a display Qt would abort with its own
// fatal message, so the programs check first and say what to do instead.

namespace common::cli {

/// True when X11 or Wayland is there, or when QT_QPA_PLATFORM names a platform
/// (offscreen, for tests and screenshots).
bool hasDisplay();

}  // namespace common::cli
