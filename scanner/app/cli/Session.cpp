#include "scanner/app/cli/Session.h"

#include <thread>

namespace scanner::app::cli {

void sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace scanner::app::cli
