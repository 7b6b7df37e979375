#pragma once
// What the window system lets a program do with its top-level windows, how to wait for
// the window manager, and the few X11 requests the toolkit makes no room for. Private to
// the platform layer.
#include <cstdint>

class QByteArray;
class QMargins;
class QPoint;
class QRect;
class QSize;
class QWidget;

namespace WindowSystem {

// Whether the program can place its windows and learn where they stand (not on Wayland).
bool CanPlaceWindows();

// Whether the platform shows windows to anyone (not offscreen or minimal).
bool ShowsWindows();

// Tells an X11 window manager what the frame offers: moving, minimising, maximising and
// closing, and resizing only when Resizable. Does nothing on other platforms.
void DeclareFrame(QWidget* Window, bool Resizable);

// Whether an X11 window manager says it would maximise the window as it stands
// (_NET_WM_ALLOWED_ACTIONS); false when it says nothing.
bool MaximiseOffered(const QWidget* Window);

// Whether an X11 window manager has the window maximised or full-screen by now
// (_NET_WM_STATE as it stands on the server, which the toolkit may not have read yet).
bool AwayOnServer(const QWidget* Window);

// Whether an X11 event says that _NET_WM_STATE (the atom State) was deleted from Window.
bool StateDeleted(const void* Event, std::uint32_t Window, std::uint32_t State);

// Some window managers restore a window by deleting its _NET_WM_STATE rather than
// emptying it, and the toolkit takes no notice of a deletion. Given each native event of
// the window, this answers such a deletion with an empty state (added to whatever the
// window manager may have set since), which the toolkit reads as the normal state.
void FollowDeletedState(const QWidget* Window, const QByteArray& EventType, const void* Event);

// Asks for a new client size (in the screen's own pixels) and nothing else, so that the window
// stays where the window manager keeps it; false where the platform has no such request.
bool RequestClientSize(QWidget* Window, QSize Size);

// Whether a pointer button is held down now (on X11; false elsewhere): a window manager
// may be in the middle of a drag of the window's frame.
bool PointerHeld(const QWidget* Window);

// The window's outer bounds. The frame is asked of the window system each time: the
// window manager changes it (a maximised window loses its borders) without moving the
// window, and the widget's own copy of it is only renewed when the window moves.
QRect OuterBounds(const QWidget* Window);

// The window's client area (on the root window) and the frame around it in the screen's
// own pixels, as the X server has them now: what the toolkit's logical pixels are
// rounded from at a scale other than 1. False where the platform cannot tell.
bool ScreenBounds(const QWidget* Window, QRect& Client, QMargins& Frame);

// Asks for the client area to stand at Client on the screen, in the screen's own pixels
// (the window manager keeps it there, the frame around it); false where the platform
// has no such request.
bool MoveClientTo(QWidget* Window, QPoint Client);

// A window just shown is framed and mapped by the window manager in its own time, and
// until then its frame reads as none. Outer bounds set before that would be taken for
// the client's: wait (two seconds at most) until the window is on the screen. A minimised
// window is not waited for: it is not exposed until the player brings it back.
void AwaitFrame(QWidget* Window);

// A window manager answers a change of state in its own time, and may first put the
// window where it thinks best. Wait (a second at most) until the window stands at Target
// and its frame has stopped changing, putting it back whenever it was moved (asking for
// Target less Skew, what the window manager is known to add to a place asked for), so
// that its bounds read afterwards are those of its new state. Input waits meanwhile.
void SettleAt(QWidget* Window, const QRect& Target, QPoint Skew);

// Whether a native event of Window tells it where it now stands (an X11 ConfigureNotify:
// the window manager's answer to a move, or a move of its own).
bool ConfigureNotified(const QWidget* Window, const QByteArray& EventType, const void* Event);

// The Latin letter ('a' to 'z') that the key with this native key code (an X11 keycode)
// carries on the keyboard's Latin layout, or 0 when it carries none: for a key typing a
// letter of another script, as the desktop's shortcuts match it. The first Latin letter
// of the key's keysyms on the X server (a "us,ru" keyboard gives the "us" one, a Dvorak
// one Dvorak's); where no layout has one (a Russian layout alone, or no X server), the
// letter of the key's place on the US layout.
char LatinLetterOfKey(std::uint32_t Keycode);

} // namespace WindowSystem
