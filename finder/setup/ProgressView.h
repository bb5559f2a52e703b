#pragma once
// What the "Processing ....." display needs of the screen.

namespace finder::setup {

class ProgressView {
public:
    virtual ~ProgressView() = default;
    /// Shows the display modally over the window it blocks; returns once it
    /// has ended, by end() or by the user (Enter or Escape).
    virtual void runModal() = 0;
    /// Ends the display as if OK were pressed; only called while it is shown.
    virtual void end() = 0;
};

}  // namespace finder::setup
