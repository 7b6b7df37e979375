"""A desktop of two monitors side by side: the window comes back on the monitor it was
closed on, maximised there too, and a place on a monitor that has gone is pulled whole
onto a remaining one."""

from frame import check_saved, saved_bounds, set_wm_state, wait_normal, wait_still
from harness import Failure, check, on_monitors
from play import move_window, set_window_section, wait_board, wait_maximised

# name, width, height, left, top; the left one is the primary monitor.
LEFT = ("LEFT", 1280, 1024, 0, 0)
RIGHT = ("RIGHT", 1280, 1024, 1280, 0)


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


SCENARIOS = {
    "two_monitors": two_monitors,
    "two_monitors_and_the_whole": two_monitors_and_the_whole,
}
