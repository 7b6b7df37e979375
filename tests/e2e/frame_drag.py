"""Dragging the frame's edges under a window manager that lets the player resize the
window whatever its frame says (metacity): the designed size comes back once the drag
is over, on a quiet machine and on a busy one."""

import re
import time

from frame import check_saved, wait_normal, wait_still, wm_caught_up
from harness import CLIENT_SIZE, SCALE, Failure, check, machine_busy, under, wait_until
from play import move, wait_board

# What a drag does: the corner grabbed, how far it goes, and how long the player holds
# the button still before letting go. Held still, the window manager's last configure
# comes long before the release, and nothing comes after it.
DRAGS = [
    ("bottom right outwards, held", "bottom right", (110, 127), 0.8),
    ("bottom right outwards, let go at once", "bottom right", (90, 60), 0.0),
    ("top left outwards, held", "top left", (-70, -45), 0.8),
    ("bottom right a little, held", "bottom right", (30, 20), 0.8),
]


def close_by_key(game):
    """Closes the window with the window manager's own key (Alt+F4), as a player does.
    A close request without a timestamp (wmctrl's) now and then makes metacity end on an
    X error of its own as the window goes away (1 close in 23 with every core busy)."""
    game.activate()
    game.x.key("alt+F4")
    game.wait_exit()


def corner(frame, which):
    """A point on the frame's corner, where a press starts a resize of both sides."""
    left, top, width, height = frame
    return {"bottom right": (left + width - 2, top + height - 2), "top left": (left + 1, top + 1)}[which]


def drag_corner(game, frame, which, delta, hold):
    """Presses on a corner of the frame, drags it in steps by delta with the real pointer
    and lets go after holding still for hold seconds; returns whether the client area
    was seen at another size than the designed one meanwhile."""
    x = game.x
    sx, sy = corner(frame, which)
    x.xdotool("mousemove", sx, sy)
    wait_until(lambda: x.pointer() == (sx, sy), "the pointer on the frame's %s corner" % which)
    x.xdotool("mousedown", 1)
    sizes = set()
    try:
        steps = 6
        for i in range(1, steps + 1):
            x.xdotool("mousemove", sx + delta[0] * i // steps, sy + delta[1] * i // steps)
            time.sleep(0.03)
            sizes.add(game.client_size())
        end = time.monotonic() + hold
        while time.monotonic() < end:
            sizes.add(game.client_size())
            time.sleep(0.05)
    finally:
        x.xdotool("mouseup", 1)
    return sizes != {CLIENT_SIZE}


def corner_drags(ctx):
    """The player drags corners of the frame under metacity, which offers resize whatever
    the frame says: each time the client area comes back to the designed size (the frame
    standing where the drag left its top left corner), the close saves the frame as it
    stands, and the next start has the designed client area there."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    wait_still(game, "the window placed by the window manager")
    for what, which, delta, hold in DRAGS:
        before = wait_normal(game, what="the window in its normal size before the drag " + what)
        try:
            resized = drag_corner(game, before, which, delta, hold)
            # Held still, the dragged size lasts until the release: a drag that was not
            # seen to resize the window tested nothing.
            check(resized or not hold, "test error: the drag did not resize the window")
            frame = wait_normal(game, what="the designed size put back")
            if which == "bottom right":
                # Only the size changed; the window stays where it stood.
                wait_normal(game, before, "the window where it stood")
            # A late configure from the window manager comes before its answer to a
            # later request.
            wm_caught_up(game)
            wait_normal(game, frame, "the designed size still there after the window manager's last word")
        except Failure as failure:
            ctx.keep("drag-failure.png", game.window)
            raise Failure("drag %s: %s" % (what, failure)) from None
    close_by_key(game)
    check_saved(game, "0", frame, "closed after the drags")
    game.x.restart_wm_if_ended()
    game.start()
    wait_board(game, 3, empty=7)
    wait_normal(game, frame, "the next start, with the designed client area where it was closed")
    close_by_key(game)


def x_writes(game):
    """How many writes the program's main thread has made so far: its requests to the X
    server go out from there, and nothing else of it writes once the start-up is over
    (the sound goes out from a thread of its own)."""
    pid = game.proc.pid
    with open("/proc/%d/task/%d/io" % (pid, pid)) as f:
        return int(re.search(r"^syscw:\s*(\d+)", f.read(), re.M).group(1))


def wait_quiet(game, seconds, timeout):
    """Waits until the program has written nothing for seconds; returns how long that
    took."""
    started = time.monotonic()
    seen = {"writes": x_writes(game), "since": started}

    def probe():
        game.assert_running()
        writes = x_writes(game)
        if writes != seen["writes"]:
            seen["writes"], seen["since"] = writes, time.monotonic()
            return None
        return time.monotonic() - seen["since"] >= seconds

    wait_until(
        probe,
        "the program to fall quiet for %g s" % seconds,
        timeout=timeout,
        interval=0.2,
        seen=lambda: "%d writes, the last %.1f s ago" % (seen["writes"], time.monotonic() - seen["since"]),
    )
    return time.monotonic() - started


@under("i3")
def tile_refuses_the_size(ctx):
    """A tiling window manager never grants the window its own size: the program asks for
    it back a few times, ever more slowly, then stops; once idle it sends the X server
    nothing, and the board still plays."""
    game = ctx.game().start()
    board = wait_board(game, 3, empty=7)
    check(game.client_size() != CLIENT_SIZE, "test error: the window was not tiled")
    # The asks back off, the longest wait between two 12.8 s and all of them about 26 s;
    # a program that asked forever (every 100 ms, or ever more slowly) is never quiet
    # for longer than that.
    took = wait_quiet(game, 15, 120 * SCALE)
    print("quiet for 15 s after %.1f s" % took)
    move(game, board, 4)
    game.close_and_wait()


@under("metacity")
def corner_drags_metacity(ctx):
    corner_drags(ctx)


@under("metacity")
def corner_drags_metacity_busy(ctx):
    """The same with every core of the machine busy."""
    with machine_busy(ctx.out):
        corner_drags(ctx)


SCENARIOS = {
    "tile_refuses_the_size": tile_refuses_the_size,
    "corner_drags_metacity": corner_drags_metacity,
    "corner_drags_metacity_busy": corner_drags_metacity_busy,
}
