/*
 * Installs a SIGINT handler that only increments one process-wide atomic counter, and saves the
 * handling that was there before. The destructor puts that saved handling back. On Windows this
 * goes through std::signal; elsewhere it goes through sigaction with an empty mask.
 */
#include "finder/app/cli/Interrupts.h"

#include <csignal>

namespace finder::app::cli {

namespace {

std::atomic<int> g_interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "raised from a signal handler");

extern "C" void countInterrupt(int) {
    g_interrupts.fetch_add(1, std::memory_order_relaxed);
}

#if defined(_WIN32)
using Handler = void (*)(int);
Handler g_previous = SIG_DFL;
#else
struct sigaction g_previous {};
#endif

}  // namespace

std::atomic<int>& InterruptCatcher::count() {
    return g_interrupts;
}

// The earlier handling is stored in a single global. A second catcher alive at the same time would
// overwrite it, and the first saved handling would be lost.
InterruptCatcher::InterruptCatcher() {
#if defined(_WIN32)
    g_previous = std::signal(SIGINT, countInterrupt);
#else
    struct sigaction action {};
    action.sa_handler = countInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previous);
#endif
}

InterruptCatcher::~InterruptCatcher() {
#if defined(_WIN32)
    std::signal(SIGINT, g_previous);
#else
    sigaction(SIGINT, &g_previous, nullptr);
#endif
}

}  // namespace finder::app::cli
