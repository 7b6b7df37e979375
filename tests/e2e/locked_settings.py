"""A settings file that another program keeps locked for as long as the game runs, as a
neighbour with read access could: the game never waits for it (its window does not
freeze), and the player's choices still reach the file."""

import os
import subprocess
import sys
import time

from harness import WINDOW_SECTION, check, read_file, value
from play import choose_size, wait_board, wait_size_recorded

# Takes the file's lock and keeps it, taking it again on each new file put in the old
# one's place; says "held" once it first has it.
HOLDER = r"""
import fcntl, os, sys, time
path, first = sys.argv[1], True
while True:
    fd = os.open(path, os.O_RDONLY)
    fcntl.flock(fd, fcntl.LOCK_EX)
    if first:
        print("held", flush=True)
        first = False
    ino = os.fstat(fd).st_ino
    while True:
        try:
            if os.stat(path).st_ino != ino:
                break
        except FileNotFoundError:
            break
        time.sleep(0.002)
    os.close(fd)
"""


def foreign_lock(ctx):
    """Another program holds the settings file's lock from before the start to after the
    close, the file being replaced by each write or written in place (it has a second
    name): the board comes as soon after the window shows as it does with no lock (the
    window does not freeze), a size change is in the file at once, the close ends the
    program at once, and the file holds what the player chose."""
    game = ctx.game()
    player_file = b"; mine\n[Options]\nSlide Size=4\nSlideSound=0\n"
    # How long the board takes after the window shows with no lock held, on this machine
    # now: the start-up's own delay.
    game.write_ini(player_file)
    game.start()
    shown = time.monotonic()
    wait_board(game, 4)
    unlocked = time.monotonic() - shown
    game.close_and_wait()
    for how in ("replaced", "in place"):
        game.write_ini(player_file)
        second = os.path.join(game.folder, "second-name.ini")
        if how == "in place":
            os.link(game.ini_path, second)
        holder = subprocess.Popen(
            [sys.executable, "-c", HOLDER, game.ini_path], stdout=subprocess.PIPE, text=True
        )
        try:
            check(holder.stdout.readline().strip() == "held", "the other program has no lock")
            started = time.monotonic()
            game.start()
            shown = time.monotonic()
            board = wait_board(game, 4)
            to_board = time.monotonic() - started
            check(to_board < 5, "%s: the board came %.1f s after the start" % (how, to_board))
            # A wait for the lock once the window shows is a frozen window: the board late
            # by that long.
            late = time.monotonic() - shown - unlocked
            check(late < 1.0, "%s: the board came %.1f s later than with no lock" % (how, late))

            choose_size(game, board, 5)
            chosen = time.monotonic()
            wait_size_recorded(game, 5, "the size change")
            to_size = time.monotonic() - chosen
            check(to_size < 1, "%s: the size reached the file %.1f s after the choice" % (how, to_size))
            wait_board(game, 5)

            closing = time.monotonic()
            game.close_and_wait()
            to_exit = time.monotonic() - closing
            check(to_exit < 2, "%s: the program ended %.1f s after the close" % (how, to_exit))
        finally:
            holder.kill()
            holder.wait()
        raw = read_file(game.ini_path)
        check(raw.startswith(b"; mine\n"), "%s: the player's line is gone: %r" % (how, raw))
        check(
            value(raw, "Options", "Slide Size") == "5" and value(raw, WINDOW_SECTION, "Top") is not None,
            "%s: the choices did not reach the file: %r" % (how, raw),
        )
        if how == "in place":
            check(read_file(second) == raw, "the second name shows another text")
            os.remove(second)
        print(
            "%s: board after %.1f s (%.2f s later than with no lock), size recorded after "
            "%.2f s, exit %.2f s after the close" % (how, to_board, late, to_size, to_exit)
        )


SCENARIOS = {f.__name__: f for f in (foreign_lock,)}
