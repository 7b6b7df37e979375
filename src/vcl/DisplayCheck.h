#pragma once
// Opening the display: the one place that reads QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY. Which display the toolkit is to open is decided here, a scale factor
// that would break the window is dropped, and a display that is missing or cannot be
// opened ends the program with one line of its own in place of the toolkit's abort.
// Private to the platform layer.
#include <memory>
#include <string>

namespace DisplayCheck {

// Chooses the toolkit's platform before the toolkit starts: X11 wherever an X display is
// at hand, since only there can a window be put back where it stood; Wayland where only
// WAYLAND_DISPLAY is set. An explicit QT_QPA_PLATFORM wins. With neither a display nor a
// platform named there is nothing to open: one line says so (Path, how the program was
// started, goes in its hint) and the program ends with status 1.
void ChoosePlatform(const std::string& Program, const std::string& Path);

// Keeps the product of every scale the environment asks for (QT_SCALE_FACTOR, each
// screen's in QT_SCREEN_SCALE_FACTORS, QT_FONT_DPI over 96) between 0.25 and 8: each
// variable that is no number, or would take the product out of that range, is dropped,
// in that order, with a one-line warning. (A negative factor crashes the first paint; a
// huge one makes a window of gigabytes that never shows.)
void DropBadScales(const std::string& Program);

// The display the toolkit is about to open, in words ("the X display \":1\" (DISPLAY)"),
// from QT_QPA_PLATFORM as the platform choice left it, DISPLAY and WAYLAND_DISPLAY.
std::string Described();

// Holds the scale of each screen, as the started toolkit has worked it out from every
// source (the variables, the rounding policy, the X resource Xft.dpi, the screen's own
// DPI), between 0.25 and 8. Returns whether a screen's was outside: one line then names
// the source, QT_SCREEN_SCALE_FACTORS (which overrides the DPI) is set to each screen's
// scale held within the range, and the toolkit must be started again to take it. Costs
// nothing more than a look at each screen when every scale is in range.
bool HoldScreenScales(const std::string& Program);

// Whether the toolkit's platform, once started, can show the program's window: it has a
// screen (linuxfb without a framebuffer has none), and it shows windows painted in memory
// (vkkhrdisplay shows only Vulkan surfaces, and would leave the program running with
// nothing shown).
bool ShowsWindows();

// While it lives, the toolkit's messages and whatever else goes to stderr are held back.
// A fatal message (the display could not be opened) is replaced by one line naming the
// display, and the program ends with status 1; the rest is passed on when it goes.
class TGuard {
  public:
    explicit TGuard(const std::string& Program);
    ~TGuard();
    // The toolkit started but cannot show a window: the one line, and status 1.
    [[noreturn]] void Fail();
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;
};

} // namespace DisplayCheck
