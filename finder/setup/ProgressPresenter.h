#pragma once
// The wait for one library request. A completion ends the display whenever it
// comes: while it is shown, or before it was ever shown (then it is not shown
// at all). The user may dismiss it early; the request is not cancelled by that.
// One object serves every request of its owner, one after another.

#include "finder/setup/ProgressView.h"

namespace finder::setup {

class ProgressPresenter {
public:
    explicit ProgressPresenter(ProgressView& view) : m_view(view) {}

    /// Call right before starting a request: the next complete() belongs to it.
    void begin();
    /// Call once the request has started: shows the display modally and
    /// returns when it has ended; returns at once if the request already completed.
    void run();
    /// The request's completion: ends the display if it is shown.
    void complete();

    bool isShown() const { return m_shown; }

private:
    ProgressView& m_view;
    bool m_shown = false;
    bool m_completed = false;
};

}  // namespace finder::setup
