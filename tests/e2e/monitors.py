"""A desktop of two monitors side by side: the window comes back on the monitor it was
closed on, maximised there too, also across the seam of monitors of different heights,
and a place on a monitor that has gone is pulled whole onto a remaining one."""

from frame import check_saved, saved_bounds, set_wm_state, wait_normal, wait_still
from harness import Failure, also_under, check, on_monitors
from play import move_window, set_window_section, wait_board, wait_maximised

# name, width, height, left, top; the left one is the primary monitor.
LEFT = ("LEFT", 1280, 1024, 0, 0)
RIGHT = ("RIGHT", 1280, 1024, 1280, 0)
# A taller one on the right: below the left one lies a corner that no monitor covers.
TALL_RIGHT = ("RIGHT", 1920, 1200, 1280, 0)


def on_right(bounds):
    left, top, width, height = bounds
    return RIGHT[3] <= left and left + width <= RIGHT[3] + RIGHT[1] and 0 <= top and top + height <= RIGHT[2]


def second_monitor(ctx):
    """Closed on the right monitor, the window starts again exactly there; saved
    maximised there, it starts maximised on the right monitor and a restore brings it
    back to its place there; a place on a third monitor, gone since, is pulled whole
    onto the right one, beside it."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    move_window(game, 1799, 300)
    frame = wait_still(game, "the window still on the right monitor")
    check(on_right(frame), "test error: the window is not on the right monitor: %s" % (frame,))
    game.close_and_wait()
    check_saved(game, "0", frame, "closed on the right monitor")
    for run in (1, 2):
        game.start()
        wait_board(game, 3, empty=7)
        try:
            wait_normal(game, frame, "the start %d on the right monitor" % run)
        except Failure:
            raise Failure("start %d: at %s, closed at %s" % (run, game.x.frame_bounds(game.window), frame)) from None
        game.close_and_wait()
        check_saved(game, "0", frame, "closed after start %d" % run)

    set_window_section(game, Max=1)
    game.start()
    wait_maximised(game)
    maximised = game.x.geometry(game.window)
    check(on_right(maximised), "maximised at %s, not on the right monitor" % (maximised,))
    set_wm_state(game, "remove", "maximized_vert", "maximized_horz")
    wait_normal(game, frame, "the window restored on the right monitor")
    game.close_and_wait()
    check_saved(game, "0", frame, "closed after the restore")

    width, height = frame[2:]
    gone = (RIGHT[3] + RIGHT[1] + 400, 300)
    set_window_section(game, Max=0, Left=gone[0], Top=gone[1])
    game.start()
    wait_board(game, 3, empty=7)
    pulled = (RIGHT[3] + RIGHT[1] - width, gone[1], width, height)
    wait_normal(game, pulled, "the window pulled onto the right monitor from one gone")
    game.close_and_wait()
    check_saved(game, "0", pulled, "closed after the pull")
    check(saved_bounds(game)[1] == pulled, "saved %s" % (saved_bounds(game),))


@on_monitors(LEFT, RIGHT)
def two_monitors(ctx):
    second_monitor(ctx)


@on_monitors(LEFT, RIGHT, whole_screen=True)
def two_monitors_and_the_whole(ctx):
    """The same with the X server's own monitor of the whole screen beside the two."""
    second_monitor(ctx)


def comes_back(game, frame, what):
    """Closes the window standing at frame, and starts it again: it comes back there."""
    game.close_and_wait()
    check_saved(game, "0", frame, "closed " + what)
    game.start()
    # At its place again (the start-up has read the settings and placed it), whatever a
    # panel of the window manager covers of the board there.
    try:
        wait_normal(game, frame, "the start after closing " + what)
    except Failure:
        raise Failure("%s: started at %s, closed at %s" % (what, game.x.frame_bounds(game.window), frame)) from None


@also_under("fluxbox", "icewm")
@on_monitors(LEFT, TALL_RIGHT)
def seam_corner(ctx):
    """Monitors of different heights: a window closed across their seam with a part in
    the corner below the smaller one, which no monitor covers, comes back exactly where it
    was, as one across the seam with nothing in the corner does; one saved hanging past
    the bottom of both is pulled whole onto the taller one."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    width, height = wait_still(game, "the window placed by the window manager")[2:]
    bottom = TALL_RIGHT[2]
    seam = LEFT[1]
    places = [
        ("across the seam, nothing in the corner", (seam - 140, 300)),
        ("across the seam, into the corner", (seam - 140, min(900, bottom - height))),
        ("across the seam, down to the corner's bottom", (seam - 100, bottom - height)),
        ("across the seam, a little into the corner", (seam - 60, LEFT[2] - height + 40)),
    ]
    for what, place in places:
        frame = move_window(game, *place)
        frame = wait_still(game, "the window still " + what)
        into_corner = frame[1] + frame[3] > LEFT[2]
        check(
            frame[0] < seam < frame[0] + frame[2] and into_corner != what.endswith("nothing in the corner"),
            "test error: %s: the window stands at %s" % (what, frame),
        )
        comes_back(game, frame, what)

    game.close_and_wait()
    past = (seam - 140, bottom - height + 30)
    set_window_section(game, Left=past[0], Top=past[1])
    game.start()
    wait_board(game, 3, empty=7)
    pulled = (seam, bottom - height, width, height)
    wait_normal(game, pulled, "the window pulled onto the taller monitor from past the bottom of both")
    game.close_and_wait()
    check_saved(game, "0", pulled, "closed after the pull")


SCENARIOS = {
    "two_monitors": two_monitors,
    "two_monitors_and_the_whole": two_monitors_and_the_whole,
    "seam_corner": seam_corner,
}
