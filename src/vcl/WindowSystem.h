#pragma once
// What the window system lets a program do with its top-level windows, and the few X11
// requests the toolkit makes no room for. Private to the platform layer.
class QWidget;
class QSize;

namespace WindowSystem {

// Chooses the toolkit's platform before the toolkit starts: X11 wherever an X display is
// at hand, since only there can a window be put back where it stood. An explicit
// QT_QPA_PLATFORM wins.
void ChoosePlatform();

// Whether the program can place its windows and learn where they stand (not on Wayland).
bool CanPlaceWindows();

// Tells an X11 window manager what the frame offers: moving, minimising, maximising and
// closing, and resizing only when Resizable. Does nothing on other platforms.
void DeclareFrame(QWidget* Window, bool Resizable);

// Whether an X11 window manager says it would maximise the window as it stands
// (_NET_WM_ALLOWED_ACTIONS); false when it says nothing.
bool MaximiseOffered(const QWidget* Window);

// Whether an X11 window manager has the window maximised or full-screen by now
// (_NET_WM_STATE as it stands on the server, which the toolkit may not have read yet).
bool AwayOnServer(const QWidget* Window);

// Asks for a new client size and nothing else, so that the window stays where the
// window manager keeps it; false where the platform has no such request.
bool RequestClientSize(QWidget* Window, QSize Size);

} // namespace WindowSystem
