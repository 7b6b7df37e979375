"""Settings files carried from one desktop to another: other frames, tiles, full-screen
closes, other scales, window managers that restore in their own way, and platforms that
show no window at all. Whatever the file holds, the window comes up with its own client
area and a whole board, on the screen, and the close writes what the screen shows."""

from frame import saved_bounds, set_wm_state, wait_normal, wait_still
from harness import CLIENT_SIZE, Failure, Image, check, read_board, under, wait_until
from play import wait_board, wait_maximised

LAYOUT_EMPTY = 7  # the empty cell of the first 3 x 3 board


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
        frame = wait_until(probe, "client area %s and the whole first board" % (want,), timeout=5)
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


def check_saved_frame(game, frame, what):
    saved = saved_bounds(game)
    check(saved == ("0", frame), "%s: saved Max=%s %s, the screen showed %s" % (what, *saved, frame))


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


SCENARIOS = {
    "restore_is_seen_fvwm3": restore_is_seen_fvwm3,
    "restore_is_seen_fluxbox": restore_is_seen_fluxbox,
}
