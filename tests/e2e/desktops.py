"""Settings files carried from one desktop to another: other frames, tiles, full-screen
closes, other scales, window managers that restore in their own way, and platforms that
show no window at all. Whatever the file holds, the window comes up with its own client
area and a whole board, on the screen, and the close writes what the screen shows."""

import os
import re
import signal

from frame import saved_bounds, set_wm_state, wait_normal, wait_still
from harness import (
    CLIENT_SIZE,
    Failure,
    Game,
    Image,
    XSession,
    also_under,
    check,
    read_board,
    read_file,
    under,
    value,
    wait_until,
)
from play import move, set_window_section, wait_board, wait_maximised

LAYOUT_EMPTY = 7  # the empty cell of the first 3 x 3 board


def section_text(left, top, width, height, max_flag=0):
    return (
        "[Options]\nSlide Size=3\nSlideSound=0\n\n[WindowPos\\SlideWindow]\nVisible=1\nMax=%d\n"
        "Top=%d\nLeft=%d\nWidth=%d\nHeight=%d\n" % (max_flag, top, left, width, height)
    ).encode()


def every_other(img, scale):
    """The picture at one pixel in scale along each side: what the board is drawn at."""
    if scale == 1:
        return img
    w, h = img.width // scale, img.height // scale
    rows = []
    for y in range(h):
        row = img.data[(y * scale * img.width) * 3 : ((y * scale + 1) * img.width) * 3]
        rows.append(b"".join(row[x * scale * 3 : x * scale * 3 + 3] for x in range(w)))
    return Image(w, h, b"".join(rows))


def wait_designed(game, what, scale=1):
    """Waits until the window has stood still with its own client area (in device
    pixels at scale) and the whole first board on it, wholly on the screen; returns its
    frame."""
    want = (CLIENT_SIZE[0] * scale, CLIENT_SIZE[1] * scale)
    screen_w, screen_h = game.x.screen_size()
    frame = wait_still(game, what + ": the window still")

    def probe():
        if game.client_size() != want:
            return None
        img = every_other(game.capture(), scale)
        board = read_board(img, (5, 40), 3)
        return board == LAYOUT_EMPTY and game.x.frame_bounds(game.window)

    try:
        frame = wait_until(probe, "client area %s and the whole first board" % (want,))
    except Failure:
        raise Failure(
            "%s: client area %s, frame %s" % (what, game.client_size(), game.x.frame_bounds(game.window))
        ) from None
    left, top, width, height = frame
    check(
        left >= 0 and top >= 0 and left + width <= screen_w and top + height <= screen_h,
        "%s: the window %s is not wholly on the %dx%d screen" % (what, frame, screen_w, screen_h),
    )
    return frame


def tile_frame(x, window):
    """(left, top, right, bottom) of the frame a window manager draws around a window
    without saying so (i3 sets no _NET_FRAME_EXTENTS): the client within its parent."""
    out = x.run(["xwininfo", "-id", str(window), "-tree"]).stdout
    parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
    px, py, pw, ph = x.geometry(parent)
    cx, cy, cw, ch = x.geometry(window)
    return (cx - px, cy - py, px + pw - cx - cw, py + ph - cy - ch)


def check_saved_frame(game, frame, what):
    saved = saved_bounds(game)
    check(saved == ("0", frame), "%s: saved Max=%s %s, the screen showed %s" % (what, *saved, frame))


def carried_settings(ctx):
    """Settings files written under other frames, window managers and scales: each start
    has the window's own client area and the whole board, on the screen, and the close
    writes the real outer bounds."""
    game = ctx.game()
    screen_w, screen_h = ctx.x.screen_size()
    rows = [
        ("another frame's size", (300, 200, 262, 332)),
        ("a tile", (0, 0, 1024, 748)),
        ("the tile of the whole screen", (0, 0, screen_w, screen_h)),
        ("a frameless full-screen close", (0, 0, 252, 285)),
        ("no size", (400, 300, 0, 0)),
        ("no size, far away", (5000, 5000, 0, 0)),
    ]
    for what, bounds in rows:
        game.write_ini(section_text(*bounds))
        game.start()
        frame = wait_designed(game, what)
        game.close_and_wait()
        check_saved_frame(game, frame, what)
    # Written at one scale, read at another, both ways.
    for scale in (2, 1):
        what = "written at scale %d, read at scale %d" % (3 - scale, scale)
        game.env["QT_SCALE_FACTOR"] = str(scale)
        game.start()
        frame = wait_designed(game, what, scale)
        game.close_and_wait()
        saved = saved_bounds(game)
        check(saved[0] == "0", "%s: saved Max=%s" % (what, saved[0]))


@also_under("xfwm4", "icewm", "fluxbox", "fvwm3")
def far_maximised_restored(ctx):
    """Max=1 with the normal place far past the screen: the player's restore brings the
    whole window onto the screen, and the close saves what the screen shows."""
    game = ctx.game().start()
    wait_board(game, 3, empty=LAYOUT_EMPTY)
    game.close_and_wait()
    width, height = saved_bounds(game)[1][2:]
    game.write_ini(section_text(5000, 5000, width, height, max_flag=1))
    game.start()
    wait_maximised(game)
    set_wm_state(game, "remove", "maximized_vert", "maximized_horz")
    wait_normal(game, what="the window restored by the player")
    frame = wait_designed(game, "restored")
    game.close_and_wait()
    check_saved_frame(game, frame, "closed after the restore")


def restore_is_seen(ctx):
    """A window manager that restores a window by deleting its state: the program sees
    the normal state, and the close writes Max=0 with the normal place."""
    game = ctx.game().start()
    wait_board(game, 3, empty=LAYOUT_EMPTY)
    ctx.x.xdotool("windowmove", game.window, 300, 200)
    normal = wait_designed(game, "moved by the player")
    for run in range(1, 3):
        set_wm_state(game, "add", "maximized_vert", "maximized_horz")
        wait_maximised(game)
        set_wm_state(game, "remove", "maximized_vert", "maximized_horz")
        wait_normal(game, what="the window restored (%d)" % run)
    frame = wait_designed(game, "restored")
    game.close_and_wait()
    check_saved_frame(game, frame, "closed after a restore")
    check(frame[2:] == normal[2:], "the frame changed from %s to %s" % (normal, frame))


@under("fvwm3")
def restore_is_seen_fvwm3(ctx):
    """fvwm3 deletes the state on every restore."""
    restore_is_seen(ctx)


@under("fluxbox")
def restore_is_seen_fluxbox(ctx):
    """fluxbox deletes it on a restore from its button or from another program."""
    restore_is_seen(ctx)


@under("i3")
def tiled_then_floating(ctx):
    """Under a tiling window manager the window fills its tile and still plays; its close
    saves the window's own size at the tile's place, also after a start that asked for
    another place, and at a place on the screen when closed full-screen; a start under
    openbox then has the client area and the board it was made with."""
    game = ctx.game().start()
    board = wait_board(game, 3, empty=LAYOUT_EMPTY)
    screen_w, screen_h = ctx.x.screen_size()
    check(game.client_size() != CLIENT_SIZE, "test error: the window was not tiled")
    move(game, board, LAYOUT_EMPTY - 3)
    left, top, right, bottom = tile_frame(ctx.x, game.window)
    tile = ctx.x.geometry(game.window)
    own = (CLIENT_SIZE[0] + left + right, CLIENT_SIZE[1] + top + bottom)

    def check_saved_own_size(what, place=None):
        saved = saved_bounds(game)
        max_flag, (x, y, width, height) = saved
        check(max_flag == "0", "%s: saved Max=%s" % (what, max_flag))
        # The window's own client area in a frame no larger than i3's (full-screen, the
        # window has none), not the tile.
        check(
            CLIENT_SIZE[0] <= width <= own[0] and CLIENT_SIZE[1] <= height <= own[1],
            "%s: saved %s, the window's own size in its frame is %dx%d" % (what, saved, *own),
        )
        check(
            0 <= x <= screen_w - width and 0 <= y <= screen_h - height,
            "%s: saved place %d, %d is not on the screen" % (what, x, y),
        )
        check(place is None or (x, y) == place, "%s: saved at %d, %d, not %s" % (what, x, y, place))
        return saved[1]

    game.close_and_wait()
    saved = check_saved_own_size("closed in its tile", (tile[0] - left, tile[1] - top))
    check(saved[2:] == own, "closed in its tile: saved %s, not the size %s" % (saved, own))

    # A place saved under another window manager is asked for and refused: the close
    # stores the tile's place all the same, not the one asked for.
    set_window_section(game, Left=500, Top=300)
    game.start()
    wait_board(game, 3, empty=LAYOUT_EMPTY)
    game.close_and_wait()
    check_saved_own_size("closed in its tile after asking for 500, 300", (tile[0] - left, tile[1] - top))

    game.start()
    wait_board(game, 3, empty=LAYOUT_EMPTY)
    set_wm_state(game, "add", "fullscreen")
    wait_until(
        lambda: "FULLSCREEN" in ctx.x.wm_state(game.window) and game.client_size() == (screen_w, screen_h),
        "the window full-screen",
        seen=game.client_size,
    )
    game.close_and_wait()
    saved = check_saved_own_size("closed full-screen")

    other = XSession(os.path.join(ctx.out, "openbox"), "openbox")
    os.makedirs(other.logdir, exist_ok=True)
    try:
        other.start()
        floating = Game(other, ctx.exe, game.folder)
        ctx.games.append(floating)
        floating.start()
        frame = wait_designed(floating, "the start under openbox")
        check(frame[:2] == saved[:2], "under openbox at %s, saved at %s" % (frame[:2], saved[:2]))
        floating.close_and_wait()
        check_saved_frame(floating, frame, "closed under openbox")
    finally:
        other.stop()


def no_window_system(ctx):
    """On a platform that shows no window (offscreen, minimal) the close saves the sound
    switch and no place: the next start on the display is where the player left it."""
    game = ctx.game().start()
    wait_board(game, 3, empty=LAYOUT_EMPTY)
    # Past the bottom right of the offscreen platform's own screen (800 x 800).
    ctx.x.xdotool("windowmove", game.window, 900, 680)
    placed = wait_designed(game, "moved by the player")
    game.close_and_wait()
    check_saved_frame(game, placed, "closed on the display")
    kept = read_file(game.ini_path).decode("latin-1").split("[WindowPos\\SlideWindow]")[1]

    game.on_x = False
    for platform in ("offscreen", "minimal"):
        # Without the keys the start-up and the close write, both show when they ran.
        game.write_ini(("[WindowPos\\SlideWindow]" + kept).encode("latin-1"))
        game.platform = platform
        game.start()
        wait_until(
            lambda: value(read_file(game.ini_path), "Options", "Slide Size") == "3",
            "the start-up on %s" % platform,
        )
        game.proc.send_signal(signal.SIGTERM)
        game.wait_exit()
        raw = read_file(game.ini_path)
        check(value(raw, "Options", "SlideSound") == "1", "%s: the sound switch was not saved" % platform)
        section = raw.decode("latin-1").split("[WindowPos\\SlideWindow]")[1]
        check(
            section.split("[Options]")[0].strip() == kept.strip(),
            "%s: the window section became %r, was %r" % (platform, section, kept),
        )

    game.on_x = True
    game.platform = "xcb"
    game.start()
    frame = wait_designed(game, "back on the display")
    check(frame == placed, "back on the display at %s, left at %s" % (frame, placed))
    game.close_and_wait()


SCENARIOS = {
    "carried_settings": carried_settings,
    "far_maximised_restored": far_maximised_restored,
    "restore_is_seen_fvwm3": restore_is_seen_fvwm3,
    "restore_is_seen_fluxbox": restore_is_seen_fluxbox,
    "tiled_then_floating": tiled_then_floating,
    "no_window_system": no_window_system,
}
