#include "common/cli/Display.h"

#include <cstdlib>

namespace common::cli {

// Checks only that each variable is set, so a set but empty one counts.
bool hasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ||
           std::getenv("QT_QPA_PLATFORM");
}

}  // namespace common::cli
