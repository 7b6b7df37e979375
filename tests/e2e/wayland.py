"""Wayland sessions (weston): X11 is preferred where an X display is at hand; under
Wayland alone the game runs, keeps the designed client area, and its close writes back
the place it read, which it can neither set nor learn there, with its own size."""

from harness import BLACK, CLIENT_SIZE, GREY, WINDOW_SECTION, Failure, check, wait_until
from play import FIRST_BOARD, set_window_section, wait_board

# The empty cell of the first board, in the client area: cell 7 of the 3 x 3 layout.
EMPTY_CELL = (5 + 80, 40 + 160, 80)


def wayland_prefers_x(ctx):
    """A Wayland session that also offers X11 (XDG_SESSION_TYPE=wayland, WAYLAND_DISPLAY
    and DISPLAY set, QT_QPA_PLATFORM not): the window shows on the X display."""
    wayland = ctx.x.start_weston("headless")
    game = ctx.game()
    game.platform = None
    game.env = dict(wayland, XDG_SESSION_TYPE="wayland")
    game.start()  # waits for the window on the X display
    wait_board(game, 3, empty=FIRST_BOARD.index(0))
    game.close_and_wait()
    check(game.ini().get(WINDOW_SECTION, {}).get("Max") == "0", "settings after close: %s" % game.ini())


def find_client(img):
    """The top-left corner of the game's client area in a picture of the compositor's
    output, found from the first board's empty cell; None while it is not there. The
    cell is a solid grey square; right of it and below it nothing is grey."""
    left, top, side = EMPTY_CELL

    def solid(x, y):
        return all(img.pixel(x + i, y + j) == GREY for i in range(0, 60, 10) for j in range(0, 60, 10))

    for y in range(0, img.height - 60, 20):
        for x in range(0, img.width - 60, 20):
            if img.pixel(x, y) == GREY and solid(x, y):
                left_end, right, top_end, bottom = x, x, y, y
                while right + 1 < img.width and img.pixel(right + 1, y) == GREY:
                    right += 1
                while left_end > 0 and img.pixel(left_end - 1, y) == GREY:
                    left_end -= 1
                while bottom + 1 < img.height and img.pixel(x, bottom + 1) == GREY:
                    bottom += 1
                while top_end > 0 and img.pixel(x, top_end - 1) == GREY:
                    top_end -= 1
                # Full size (a neighbouring tile's grey shadow may add a line), not drawn
                # scaled on its way in or out.
                full = (side, side + 1)
                if right - left_end + 1 not in full or bottom - top_end + 1 not in full:
                    return None
                return (right - (left + side - 1), bottom - (top + side - 1))
    return None


def wayland_alone(ctx):
    """Under Wayland alone (no DISPLAY), with bounds stored larger and smaller than the
    window: the client area stays 252 x 285 (no black margin, no board cut off), and the
    close through the window's own title bar writes back the place it read, with the
    window's own size."""
    # weston as a window on the X display, so that a click can reach the game's title bar.
    wayland = ctx.x.start_weston("x11")
    x = ctx.x
    output = wait_until(
        lambda: [int(w.split()[0], 16) for w in x.run(["wmctrl", "-l"]).stdout.splitlines() if "Weston" in w],
        "weston's output window",
    )[0]
    game = ctx.game()
    game.platform = None
    game.on_x = False
    game.env = dict(wayland, DISPLAY=None, XDG_SESSION_TYPE="wayland")
    game.write_ini(b"[%s]\nVisible=1\nMax=0\nTop=0\nLeft=0\nWidth=0\nHeight=0\n" % WINDOW_SECTION.encode())
    cases = [("larger", 60, 50, 400, 500), ("smaller, as saved under X11 elsewhere", 385, 231, 200, 200)]
    sizes = {}
    for what, left, top, width, height in cases:
        set_window_section(game, Left=left, Top=top, Width=width, Height=height)
        game.start()
        try:
            seen = {}

            def probe():
                game.assert_running()
                img = x.capture(output)
                origin = find_client(img)
                seen["origin"] = origin
                if origin is None:
                    return None
                ox, oy = origin
                inside = ox + CLIENT_SIZE[0] - 3, oy + CLIENT_SIZE[1] - 3
                beyond = [(ox + CLIENT_SIZE[0], oy + 100), (ox + 100, oy + CLIENT_SIZE[1])]
                if img.pixel(*inside) == BLACK or any(img.pixel(*p) == BLACK for p in beyond):
                    return None
                return origin

            def settled():
                # Seen twice at the same place: the window stands still.
                first = probe()
                return first is not None and probe() == first and first

            origin = wait_until(settled, "the first board in a 252 x 285 client area", seen=lambda: seen)
            # The close button is the last of the title bar's, just above the right edge.
            wx, wy = x.geometry(output)[:2]
            x.xdotool("mousemove", wx + origin[0] + CLIENT_SIZE[0] - 14, wy + origin[1] - 16)
            x.xdotool("click", 1)
            game.wait_exit()
            # Gone from the output before the next start looks for the board.
            wait_until(
                lambda: find_client(x.capture(output)) is None, "the closed window gone from the output"
            )
            saved = game.ini().get(WINDOW_SECTION, {})
            got = tuple(saved.get(k) for k in ("Left", "Top"))
            want = tuple(str(v) for v in (left, top))
            check(got == want, "saved %s, read %s" % (saved, want))
            # The size is the window's own in the frame the toolkit draws, whatever was read.
            size = tuple(int(saved.get(k, 0)) for k in ("Width", "Height"))
            check(
                min(size[0] - CLIENT_SIZE[0], size[1] - CLIENT_SIZE[1]) >= 0
                and size == sizes.setdefault("first", size),
                "saved size %s, after the first case %s" % (size, sizes["first"]),
            )
        except Failure as failure:
            raise Failure("bounds stored %s: %s" % (what, failure)) from None


SCENARIOS = {
    "wayland_prefers_x": wayland_prefers_x,
    "wayland_alone": wayland_alone,
}
