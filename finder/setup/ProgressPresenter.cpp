/*
 * Tracks one request at a time: a completion before run() means the display never opens.
 */
#include "finder/setup/ProgressPresenter.h"

namespace finder::setup {

void ProgressPresenter::begin() {
    m_completed = false;
}

void ProgressPresenter::run() {
    // Also refuses a second, nested run.
    if (m_completed || m_shown) return;
    m_shown = true;
    m_view.runModal();
    m_shown = false;
}

void ProgressPresenter::complete() {
    m_completed = true;
    if (m_shown) m_view.end();
}

}  // namespace finder::setup
