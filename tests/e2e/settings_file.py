"""The settings file as a player's desktop treats it: two copies of the game closing at
the same moment, a logout or a terminal ending the game with a signal, and a game kept
in a folder whose name is no valid text."""

import os
import signal
import subprocess
import tempfile

from harness import (
    PROGRAM_KEYS,
    WINDOW_SECTION,
    Game,
    check,
    check_kept,
    listing,
    read_file,
    saved_place,
    value,
)
from play import choose_size, move_window, sync_with_menu, toggle_sound, wait_board, wait_size_recorded

PLAYER_FILE = b"; my settings\n[Options]\nSlide Size=3\nSlideSound=1\n\n[Other]\nName=value\n"


def two_copies(ctx):
    """Two copies of the game in one folder, closed at the same moment, 20 times: every
    key of both is in the file, the saved place is one window's whole place, and the
    player's own lines are kept."""
    first = ctx.game()
    second = Game(ctx.x, ctx.exe, first.folder)
    second.starts = 1000  # its logs and sound files must not take the first one's names
    ctx.games.append(second)
    for round_ in range(20):
        first.write_ini(PLAYER_FILE)
        games = (first, second)
        for game in games:
            game.start()
            wait_board(game, 3, empty=7)
        frames = {
            move_window(first, 60, 50)[:2],
            move_window(second, 420, 300)[:2],
        }
        # Both close requests leave together.
        closers = [subprocess.Popen(["wmctrl", "-i", "-c", str(g.window)], env=ctx.x.env) for g in games]
        for closer in closers:
            closer.wait()
        for game in games:
            game.wait_exit()
        raw = read_file(first.ini_path)
        missing = [
            "%s/%s" % (s, k) for s, keys in PROGRAM_KEYS.items() for k in keys if value(raw, s, k) is None
        ]
        check(not missing, "round %d: keys lost: %s in %r" % (round_ + 1, missing, raw))
        check(
            saved_place(raw) in frames,
            "round %d: the saved place %s is neither window's place %s" % (round_ + 1, saved_place(raw), frames),
        )
        check_kept(PLAYER_FILE, raw, "round %d" % (round_ + 1))
        check(
            listing(first.folder) == ["slide-puzzle", "slide-puzzle.ini"],
            "round %d: the folder holds %s" % (round_ + 1, listing(first.folder)),
        )
    print("20 rounds of two copies closing at once: every key kept, each place whole")


def signal_close(ctx):
    """A logout (SIGTERM, SIGHUP) or Ctrl+C (SIGINT) ends the game as closing its window
    does: the sound switch and the window's place are saved, and the exit status is 0."""
    game = ctx.game()
    game.write_ini(PLAYER_FILE)
    places = {signal.SIGTERM: (90, 70), signal.SIGHUP: (300, 120), signal.SIGINT: (150, 260)}
    sound = "1"
    for sig, (left, top) in places.items():
        game.start()
        wait_board(game, 3, empty=7)
        toggle_sound(game)
        sound = "0" if sound == "1" else "1"
        frame = move_window(game, left, top)
        game.proc.send_signal(sig)
        game.wait_exit()
        raw = read_file(game.ini_path)
        check(
            value(raw, "Options", "SlideSound") == sound,
            "%s: SlideSound=%s saved, expected %s" % (sig.name, value(raw, "Options", "SlideSound"), sound),
        )
        check(
            saved_place(raw) == frame[:2],
            "%s: the saved place %s, the window stood at %s" % (sig.name, saved_place(raw), frame[:2]),
        )
        check_kept(PLAYER_FILE, raw, sig.name)
        print("%s: exit 0, sound %s and place %s saved" % (sig.name, sound, frame[:2]))


def non_utf8_folder(ctx):
    """A game kept in a folder whose name holds a Latin-1 byte: the player's settings are
    read, and every line of the file survives the game's writes."""
    folder = os.fsdecode(tempfile.mkdtemp(prefix=b"slide-caf\xe9-"))
    game = Game(ctx.x, ctx.exe, folder)
    ctx.games.append(game)
    mine = b"; my settings\n[Options]\nSlide Size=5\nSlideSound=0\n\n[Other]\nName=value\n"
    game.write_ini(mine)
    game.start()
    board = wait_board(game, 5, what="the 5x5 board of the player's file")
    choose_size(game, board, 4)
    wait_size_recorded(game, 4, "choosing 4x4")
    four = wait_board(game, 4)
    # The menu opens once the size's handler has returned: the close comes after it.
    sync_with_menu(game, *four.center(0))
    game.close_and_wait()
    raw = read_file(game.ini_path)
    check_kept(mine, raw, "the player's file")
    for section, key, want in (("Options", "Slide Size", "4"), ("Options", "SlideSound", "0")):
        got = value(raw, section, key)
        check(got == want, "%s=%r after the close, expected %r: %r" % (key, got, want, raw))
    check(value(raw, WINDOW_SECTION, "Top") is not None, "no window place saved: %r" % raw)
    check(listing(folder) == ["slide-puzzle", "slide-puzzle.ini"], "the folder holds %s" % listing(folder))
    print("folder %r: size 5 and sound off read, every line kept, size 4 saved" % os.fsencode(folder))


SCENARIOS = {f.__name__: f for f in (two_copies, signal_close, non_utf8_folder)}
