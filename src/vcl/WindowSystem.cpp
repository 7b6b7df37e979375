/*
 * Talks to the X server over the toolkit's own xcb connection, to read and change top-level
 * windows, and waits for the window manager's answers. The functions that act on a window over X11
 * need both the connection and a native window id; where either is missing they return false or do
 * nothing, which is how other platforms pass through. Questions block until the server replies,
 * while changes are merely sent, so their effect shows later, through events. The two waiting
 * functions therefore run the event loop while they watch the widget. The table of atoms is the
 * one state kept between calls.
 */
#include "vcl/WindowSystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace WindowSystem {

namespace {

// Null before the application object exists and on platforms other than X11, so callers must test
// it before any xcb call.
xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The native window of a shown or created top-level widget, or 0.
xcb_window_t NativeWindow(const QWidget* Window) {
    const QWindow* handle = Window->windowHandle();
    // The inner handle() test comes first because winId() would itself create the native window
    // where there is none yet.
    return handle && handle->handle() ? static_cast<xcb_window_t>(handle->winId()) : 0;
}

// The atoms the layer names. They are interned together the first time one is needed
// (the window's first show): one round trip for all of them, and none later, when a
// round trip would hold up a close.
enum AtomName : std::size_t {
    // These values index the table in Atom(), so a new name goes before AtomCount and its string
    // to the same place in that table.
    MotifHints,
    AllowedActions,
    ActionMaximiseHorizontal,
    ActionMaximiseVertical,
    State,
    StateMaximisedHorizontal,
    StateMaximisedVertical,
    StateFullScreen,
    FrameExtents,
    AtomCount
};

// The static table is filled by the first call, with that call's connection; later calls ignore C
// and just index it.
xcb_atom_t Atom(xcb_connection_t* C, AtomName Name) {
    static const std::array<xcb_atom_t, AtomCount> atoms = [C] {
        // In the order of AtomName: a string out of place would give another name's atom without
        // any error.
        static constexpr std::array<const char*, AtomCount> names = {
            "_MOTIF_WM_HINTS",
            "_NET_WM_ALLOWED_ACTIONS",
            "_NET_WM_ACTION_MAXIMIZE_HORZ",
            "_NET_WM_ACTION_MAXIMIZE_VERT",
            "_NET_WM_STATE",
            "_NET_WM_STATE_MAXIMIZED_HORZ",
            "_NET_WM_STATE_MAXIMIZED_VERT",
            "_NET_WM_STATE_FULLSCREEN",
            "_NET_FRAME_EXTENTS",
        };
        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
        // Sending the requests before reading any reply is what makes this one round trip instead
        // of one per name. The 0 asks the server to create a name it does not know yet.
        for (std::size_t i = 0; i < AtomCount; ++i)
            cookies[i] =
                xcb_intern_atom(C, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        std::array<xcb_atom_t, AtomCount> interned{};
        for (std::size_t i = 0; i < AtomCount; ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(C, cookies[i], nullptr);
            // A failed request leaves XCB_ATOM_NONE in the table for the rest of the run;
            // DeclareFrame tests for it.
            interned[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(reply);
        }
        return interned;
    }();
    return atoms[Name];
}

// The Motif window-manager hints, the one X11 way of saying which functions and
// decorations a frame has.
enum : std::uint32_t {
    // The bits belong to three different words of the property, so equal values do not clash: 1u
    // << 1 is HintsDecorations in the flags, FuncResize in the functions and DecorBorder in the
    // decorations.
    HintsFunctions = 1u << 0,
    HintsDecorations = 1u << 1,
    FuncResize = 1u << 1,
    FuncMove = 1u << 2,
    FuncMinimize = 1u << 3,
    FuncMaximize = 1u << 4,
    FuncClose = 1u << 5,
    DecorBorder = 1u << 1,
    DecorTitle = 1u << 3,
    DecorMenu = 1u << 4,
    DecorMinimize = 1u << 5,
    DecorMaximize = 1u << 6,
};

} // namespace

bool CanPlaceWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool ShowsWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Needs the native window to exist already, otherwise nothing is sent. A later call replaces the
// whole property, so Resizable can be changed by calling again.
void DeclareFrame(QWidget* Window, bool Resizable) {
    xcb_connection_t* c = X11Connection();
    const xcb_window_t window = NativeWindow(Window);
    if (!c || !window) return;
    const xcb_atom_t hintsAtom = Atom(c, MotifHints);
    if (hintsAtom == XCB_ATOM_NONE) return;
    // Flags, functions, decorations, then two words the flags do not announce, left 0. The
    // functions come to 4 + 8 + 16 + 32 = 60 for a fixed size and 62 with FuncResize.
    const std::uint32_t hints[5] = {
        HintsFunctions | HintsDecorations,
        FuncMove | FuncMinimize | FuncMaximize | FuncClose | (Resizable ? FuncResize : 0u),
        DecorBorder | DecorTitle | DecorMenu | DecorMinimize | DecorMaximize,
        0,
        0,
    };
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, hintsAtom, hintsAtom, 32, 5, hints);
    // xcb only buffers requests; without the flush this one could sit unsent until something else
    // is written.
    xcb_flush(c);
}

namespace {

// The atoms of an atom-list property of the window (empty when it has none).
std::vector<xcb_atom_t> AtomList(xcb_connection_t* C, xcb_window_t Window, xcb_atom_t Property) {
    // The length is counted in 32-bit units, so at most 64 atoms are read. The 0 keeps the
    // property from being deleted by the reading.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(C, 0, Window, Property, XCB_ATOM_ATOM, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(C, cookie, nullptr);
    std::vector<xcb_atom_t> atoms;
    // A property that does not exist is answered with format 0, and a failed request with no
    // reply; both give an empty list.
    if (reply && reply->format == 32) {
        const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes are 3 atoms. The atoms are copied because the reply
        // that holds them is freed below.
        atoms.assign(first, first + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

bool Holds(const std::vector<xcb_atom_t>& Atoms, xcb_atom_t Atom) {
    return std::find(Atoms.begin(), Atoms.end(), Atom) != Atoms.end();
}

} // namespace

// Both directions must be allowed: a window that may grow only in height is not offered a full
// maximise.
bool MaximiseOffered(const QWidget* Window) {
    xcb_connection_t* c = X11Connection();
    const xcb_window_t window = NativeWindow(Window);
    if (!c || !window) return false;
    const std::vector<xcb_atom_t> offered = AtomList(c, window, Atom(c, AllowedActions));
    return Holds(offered, Atom(c, ActionMaximiseHorizontal)) &&
           Holds(offered, Atom(c, ActionMaximiseVertical));
}

// One direction is enough here, unlike in MaximiseOffered: a window maximised only in height
// already counts as away. Blocks for a round trip to the server.
bool AwayOnServer(const QWidget* Window) {
    xcb_connection_t* c = X11Connection();
    const xcb_window_t window = NativeWindow(Window);
    if (!c || !window) return false;
    const std::vector<xcb_atom_t> now = AtomList(c, window, Atom(c, State));
    return Holds(now, Atom(c, StateMaximisedHorizontal)) ||
           Holds(now, Atom(c, StateMaximisedVertical)) || Holds(now, Atom(c, StateFullScreen));
}

bool StateDeleted(const void* Event, std::uint32_t Window, std::uint32_t State) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(Event);
    // The top bit marks an event sent by another client rather than the server, so it is masked
    // off before comparing. The type must be known before the event is read as a property notify
    // below.
    if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(Event);
    return notify->window == Window && notify->atom == State &&
           notify->state == XCB_PROPERTY_DELETE;
}

// Meant to be given the native events as they arrive, so the tests run from cheapest to dearest.
// The notify that its own answer causes reports a new value, not a deletion, so StateDeleted turns
// it down and there is no loop.
void FollowDeletedState(const QWidget* Window, const QByteArray& EventType, const void* Event) {
    // The type name vouches for what Event points to; the cast below is valid only after it.
    if (EventType != "xcb_generic_event_t") return;
    // Most events are no change of a property: they cost nothing more here.
    const auto* generic = static_cast<const xcb_generic_event_t*>(Event);
    if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
    xcb_connection_t* c = X11Connection();
    const xcb_window_t window = NativeWindow(Window);
    // Only a window on the screen: the toolkit itself deletes the state of a window about
    // to be mapped, and a window manager that of a window being withdrawn.
    const QWindow* handle = Window->windowHandle();
    if (!c || !window || !handle || !handle->isExposed()) return;
    const xcb_atom_t state = Atom(c, State);
    if (!StateDeleted(Event, window, state)) return;
    // Appending nothing makes an empty property where there is none and leaves one the
    // window manager has set meanwhile as it is; either way the toolkit hears of it.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 0, nullptr);
    xcb_flush(c);
}

// True means that the request was sent, not that the size was granted: the window manager may
// choose another. X11 takes no zero width or height, so Size must be positive.
bool RequestClientSize(QWidget* Window, QSize Size) {
    xcb_connection_t* c = X11Connection();
    const xcb_window_t window = NativeWindow(Window);
    if (!c || !window) return false;
    const std::uint32_t values[2] = {static_cast<std::uint32_t>(Size.width()),
                                     static_cast<std::uint32_t>(Size.height())};
    // The mask leaves out x and y, which is what keeps the position untouched. The values must
    // follow the order of the mask's bits, width before height.
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c);
    return true;
}

// Asks the server rather than the toolkit, so a button pressed on the window manager's frame
// counts too.
bool PointerHeld(const QWidget* Window) {
    xcb_connection_t* c = X11Connection();
    const xcb_window_t window = NativeWindow(Window);
    if (!c || !window) return false;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr);
    // The reply's mask also carries modifier keys, so the button bits are picked out: Shift alone
    // must not read as a held button.
    constexpr std::uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                      XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    const bool held = reply && (reply->mask & buttons);
    std::free(reply);
    return held;
}

QRect OuterBounds(const QWidget* Window) {
    // For example, a client area at (100, 100) of 800x600 with margins of 4 left, 24 top, 4 right
    // and 4 bottom gives (96, 76) and 808x628. A window that is not visible falls back to the
    // widget's own record.
    if (const QWindow* handle = Window->windowHandle(); handle && Window->isVisible())
        return Window->geometry().marginsAdded(handle->frameMargins());
    return Window->frameGeometry();
}

// Client and Frame are filled in step by step, so after a false return either may already have
// been overwritten; use them only after true.
bool ScreenBounds(const QWidget* Window, QRect& Client, QMargins& Frame) {
    xcb_connection_t* c = X11Connection();
    const xcb_window_t window = NativeWindow(Window);
    if (!c || !window) return false;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry) return false;
    const xcb_window_t root = geometry->root;
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    // The geometry reply places the window relative to its parent, which may be a frame window, so
    // its corner (0, 0) is translated to the root window instead.
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (!at) return false;
    Client = QRect(QPoint(at->dst_x, at->dst_y), size);
    std::free(at);
    // The frame as the window manager says it is, or else as the toolkit takes it: from
    // the window it was put in, the one that stands on the root window.
    const xcb_atom_t extents = Atom(c, FrameExtents);
    xcb_get_property_reply_t* said = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    // Four 32-bit values make 16 bytes; anything else counts as not told and leads to the search
    // below.
    const bool told = said && said->format == 32 && xcb_get_property_value_length(said) == 16;
    if (told) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(said));
        // The property lists left, right, top, bottom, while QMargins takes left, top, right,
        // bottom: 5, 6, 24, 7 becomes QMargins(5, 24, 6, 7).
        Frame = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                         static_cast<int>(v[3]));
    }
    std::free(said);
    if (told) return true;
    xcb_window_t top = window;
    // Climbs from parent to parent until the next one up is the root, which leaves top at the
    // outermost window around this one.
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree) return false;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        top = parent;
    }
    Frame = QMargins();
    // The window stands on the root itself, so nothing frames it and the margins stay zero.
    if (top == window) return true;
    xcb_get_geometry_reply_t* outer = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
    if (!outer) return false;
    const QRect frame(outer->x, outer->y, outer->width, outer->height);
    std::free(outer);
    // The outer window's parent is the root, so both rectangles share its coordinates. QRect's
    // right() is left + width - 1 on both sides, so the 1 cancels: a client at 104, 800 wide, ends
    // at 903, a frame at 100, 808 wide, at 907, and the right margin is 4.
    Frame = QMargins(Client.left() - frame.left(), Client.top() - frame.top(),
                     frame.right() - Client.right(), frame.bottom() - Client.bottom());
    return true;
}

bool MoveClientTo(QWidget* Window, QPoint Client) {
    xcb_connection_t* c = X11Connection();
    const xcb_window_t window = NativeWindow(Window);
    if (!c || !window) return false;
    // Negative coordinates are valid, and the cast keeps their bits for the server to read as
    // signed: -20 travels as 0xFFFFFFEC.
    const std::uint32_t values[2] = {static_cast<std::uint32_t>(Client.x()),
                                     static_cast<std::uint32_t>(Client.y())};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(c);
    return true;
}

// Returns without saying whether the window appeared or the time ran out. Timers and other
// non-input events are handled meanwhile, so the caller's code can be entered again, and Window
// must outlive the wait.
void AwaitFrame(QWidget* Window) {
    const QWindow* handle = Window->windowHandle();
    // A minimised window is not exposed until the player brings it back.
    if (!handle || !Window->isVisible() || handle->isExposed() ||
        (Window->windowState() & Qt::WindowMinimized) || !CanPlaceWindows())
        return;
    QElapsedTimer clock;
    clock.start();
    while (!handle->isExposed() && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
}

bool ConfigureNotified(const QWidget* Window, const QByteArray& EventType, const void* Event) {
    if (EventType != "xcb_generic_event_t") return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(Event);
    // Testing the type before NativeWindow keeps the many unrelated events cheap.
    if ((generic->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
    const auto* notify = static_cast<const xcb_configure_notify_event_t*>(Event);
    const xcb_window_t window = NativeWindow(Window);
    // Without the first test, a missing native window (0) could be compared as if it were an id.
    return window && notify->window == window;
}

// Each pass handles events, then either asks for the place again, notes a changed frame, or ends
// once nothing has changed for 100 ms. It gives no sign when the second runs out first.
void SettleAt(QWidget* Window, const QRect& Target, QPoint Skew) {
    QElapsedTimer clock;
    clock.start();
    QRect frame;
    qint64 stableSince = -1;
    while (clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // With Target at (100, 100) and a Skew of (4, 24) it asks for (96, 76), which the window
        // manager is expected to turn into (100, 100).
        const QRect asked = Target.translated(-Skew);
        // Both places are accepted, because the widget may read as the place asked for until the
        // window manager's answer arrives; otherwise the request would be repeated on each pass.
        if (Window->geometry() != Target && Window->geometry() != asked) {
            Window->setGeometry(asked);
            // Restarts the quiet period: the next pass that finds the window in place records the
            // frame afresh, even if it looks the same.
            stableSince = -1;
        } else if (OuterBounds(Window) != frame || stableSince < 0) {
            frame = OuterBounds(Window);
            stableSince = clock.elapsed();
        } else if (clock.elapsed() - stableSince >= 100) {
            return;
        }
        QThread::msleep(5);
    }
}

char LatinLetterOfKey(std::uint32_t Keycode) {
    // The range also keeps the narrowing to xcb's 8-bit keycode below from turning one key into
    // another.
    if (Keycode < 8 || Keycode > 255) return 0; // X11's keycodes
    if (xcb_connection_t* c = X11Connection()) {
        // Asked when such a key is typed, never cached: the layout may change at any time.
        const xcb_get_keyboard_mapping_cookie_t cookie =
            xcb_get_keyboard_mapping(c, static_cast<xcb_keycode_t>(Keycode), 1);
        if (xcb_get_keyboard_mapping_reply_t* reply =
                xcb_get_keyboard_mapping_reply(c, cookie, nullptr)) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
            char letter = 0;
            // Keysyms of the basic Latin letters equal their ASCII codes, so plain ranges find
            // them and letters of other scripts are passed over. Capitals are folded to lower
            // case, and the loop ends at the first hit.
            for (int i = 0; i < count && !letter; ++i)
                if (syms[i] >= 'a' && syms[i] <= 'z')
                    letter = static_cast<char>(syms[i]);
                else if (syms[i] >= 'A' && syms[i] <= 'Z')
                    letter = static_cast<char>(syms[i] - 'A' + 'a');
            std::free(reply);
            if (letter) return letter;
        }
    }
    // The US layout by the evdev key codes (plus 8) that X servers and Wayland use.
    struct Row {
        std::uint32_t first;
        const char* letters;
    };
    // Keycodes run without a gap within a row: 40 is past the first row (24 to 33) and falls in
    // the second (38 to 46) at place 2, giving 'd'. Codes between the rows, such as 35, give 0.
    for (const Row& row : {Row{24, "qwertyuiop"}, Row{38, "asdfghjkl"}, Row{52, "zxcvbnm"}})
        if (Keycode >= row.first && Keycode < row.first + std::strlen(row.letters))
            return row.letters[Keycode - row.first];
    return 0;
}

} // namespace WindowSystem
