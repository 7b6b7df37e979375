"""The game through a desktop's life: closed before it has started up, ended by a logout's
signals, started under nohup, its program file upgraded while it runs, and odd scale
factors in its environment."""

import os
import shutil
import signal
import sys
import time

from harness import (
    CLIENT_SIZE,
    WINDOW_SECTION,
    check,
    check_kept,
    listing,
    read_file,
    value,
    wait_until,
)
from installed import as_nobody
from play import choose_size, move_window, sync_with_menu, toggle_sound, wait_board, wait_size_recorded

PLAYER_FILE = b"; my settings\n[Options]\nSlide Size=4\nSlideSound=0\n\n[Other]\nName=value\n"


def saved_place(raw):
    return tuple(int(value(raw, WINDOW_SECTION, k) or -1) for k in ("Left", "Top"))


def early_close(ctx):
    """Closed within 0.6 s of its start, before the start-up has read the settings (by
    SIGTERM, SIGINT or the window manager), the game leaves the player's file byte for
    byte as it was: not the layout's sound switch nor the place the window manager chose."""
    game = ctx.game()
    # The player's file, as the game itself writes it after a normal run: sound off, a
    # 4x4 board, the window moved to 200, 100. A close that came after the start-up would write
    # these very bytes again, so only the layout's defaults can change them.
    game.write_ini(PLAYER_FILE)
    game.start()
    wait_board(game, 4)
    frame = move_window(game, 200, 100)
    game.close_and_wait()
    mine = read_file(game.ini_path)
    check(
        value(mine, "Options", "SlideSound") == "0" and saved_place(mine) == frame[:2],
        "the player's file was not written as set up: %r" % mine,
    )
    game.on_x = False  # the rounds below find the window themselves, or never wait for it

    def close_by_signal(sig):
        def close(delay):
            time.sleep(delay)
            game.proc.send_signal(sig)

        return close

    def close_by_window_manager(delay):
        deadline = time.monotonic() + delay
        game.window = wait_until(game._find_main_window, "the window to show")
        time.sleep(max(0.0, deadline - time.monotonic()))
        game.x.run(["wmctrl", "-i", "-c", str(game.window)])

    closes = (
        ("SIGTERM", close_by_signal(signal.SIGTERM), -signal.SIGTERM),
        ("SIGINT", close_by_signal(signal.SIGINT), -signal.SIGINT),
        ("window manager", close_by_window_manager, None),
    )
    delays = [i * 0.05 for i in range(13)]  # 0 to 0.6 s after the start
    for name, close, killed in closes:
        for delay in delays:
            what = "%s at %.2f s" % (name, delay)
            game.start()
            started = time.monotonic()
            close(max(0.0, delay - (time.monotonic() - started)))
            code = game.wait_exit(None)
            # A signal that comes before the game has set up its handlers ends it as usual.
            check(code in (0, killed), "%s: the game ended with code %d" % (what, code))
            raw = read_file(game.ini_path)
            check(raw == mine, "%s: the player's file changed:\nbefore %r\nafter  %r" % (what, mine, raw))
            check(
                listing(game.folder) == ["slide-puzzle", "slide-puzzle.ini"],
                "%s: the folder holds %s" % (what, listing(game.folder)),
            )
        print("%s at 0 to 0.6 s, %d times: the player's file kept byte for byte" % (name, len(delays)))


def upgrade_while_running(ctx):
    """The program file replaced by a rename while the game runs, as a package upgrade
    does: the size chosen afterwards and the place saved at the close go to the settings
    file of the name the game was started by, beside it or, for a user who may not write
    there, in the user's own copy; no stray "(deleted)" file appears."""
    homes = []
    try:
        for per_user in (False, True):
            game = ctx.game()
            where = "in the user's own copy" if per_user else "beside the program"
            if per_user:
                os.chmod(game.folder, 0o755)  # the user may run the program, not write there
                homes += as_nobody(ctx, game, "upgrade")
            game.start()
            board = wait_board(game, 3)
            # The new version is written under another name and renamed over the old one.
            new = os.path.join(game.folder, ".slide-puzzle.new")
            shutil.copy2(ctx.exe, new)
            os.rename(new, game.exe)
            choose_size(game, board, 5)
            wait_size_recorded(game, 5, "the upgrade")
            wait_board(game, 5, placed=True)
            frame = move_window(game, 150, 110)
            game.close_and_wait()
            raw = read_file(game.ini_path)
            check(
                saved_place(raw) == frame[:2],
                "%s: the saved place %s, the window stood at %s" % (where, saved_place(raw), frame[:2]),
            )
            expected = ["slide-puzzle"] if per_user else ["slide-puzzle", "slide-puzzle.ini"]
            check(
                listing(game.folder) == expected,
                "%s: the program's folder holds %s" % (where, listing(game.folder)),
            )
            if per_user:
                names = sorted(os.listdir(os.path.dirname(game.ini_path)))
                check(names == ["slide-puzzle.ini"], "the user's settings folder holds %s" % names)
            print("upgraded while running: size 5 and the place saved %s, %s" % (where, game.ini_path))
    finally:
        for folder in homes:
            shutil.rmtree(folder, ignore_errors=True)


SCENARIOS = {f.__name__: f for f in (early_close, upgrade_while_running)}
