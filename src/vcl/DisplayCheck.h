#pragma once
// Opening the display: a scale factor that would break the window is dropped, and a
// display that cannot be opened ends the program with one line of its own in place of
// the toolkit's abort. Private to the platform layer.
#include <memory>
#include <string>

namespace DisplayCheck {

// Drops QT_SCALE_FACTOR with a one-line warning when it is not a number from 0.25 to 8
// (a negative one crashes the first paint, a huge one never shows the window).
void DropBadScaleFactor(const std::string& Program);

// The display the toolkit is about to open, in words ("the X display \":1\" (DISPLAY)"),
// from QT_QPA_PLATFORM as the platform choice left it, DISPLAY and WAYLAND_DISPLAY.
std::string Described();

// While it lives, the toolkit's messages and whatever else goes to stderr are held back.
// A fatal message (the display could not be opened) is replaced by one line naming the
// display, and the program ends with status 1; the rest is passed on when it goes.
class TGuard {
  public:
    explicit TGuard(const std::string& Program);
    ~TGuard();
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;
};

} // namespace DisplayCheck
