#pragma once
// Opening the display: a scale factor that would break the window is dropped, and a
// display that cannot be opened ends the program with one line of its own in place of
// the toolkit's abort. Private to the platform layer.
#include <memory>
#include <string>

namespace DisplayCheck {

// Keeps the product of every scale the environment asks for (QT_SCALE_FACTOR, each
// screen's in QT_SCREEN_SCALE_FACTORS, QT_FONT_DPI over 96) between 0.25 and 8: each
// variable that is no number, or would take the product out of that range, is dropped,
// in that order, with a one-line warning. (A negative factor crashes the first paint; a
// huge one makes a window of gigabytes that never shows.)
void DropBadScales(const std::string& Program);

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
    // The toolkit started but cannot show a window (no screen): the one line, and status 1.
    [[noreturn]] void Fail();
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;
};

} // namespace DisplayCheck
