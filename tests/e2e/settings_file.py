"""The settings file as a player's desktop treats it: two copies of the game closing at
the same moment, a logout or a terminal ending the game with a signal, a game kept
in a folder whose name is no valid text, and a large file written once at the close and
never half-written by a close cut off."""

import ctypes
import os
import random
import signal
import struct
import subprocess
import tempfile
import time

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
    wait_until,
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


class Renames:
    """Counts the files put in place under a name in a folder (inotify's IN_MOVED_TO: a
    rename onto it), and the temporary files made for it (IN_CREATE of "<name>.tmp.*"),
    as they happen. IN_MOVED_FROM is watched too: inotify merges an event with an unread
    one just like it before it, and the temporary file's name, each time another, stands
    between two renames onto the same name."""

    IN_CREATE, IN_MOVED_FROM, IN_MOVED_TO = 0x100, 0x40, 0x80
    IN_NONBLOCK, IN_CLOEXEC = 0o4000, 0o2000000

    def __init__(self, folder, name):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(self.IN_NONBLOCK | self.IN_CLOEXEC)
        check(self.fd >= 0, "inotify_init1: %s" % os.strerror(ctypes.get_errno()))
        mask = self.IN_CREATE | self.IN_MOVED_FROM | self.IN_MOVED_TO
        watched = libc.inotify_add_watch(self.fd, os.fsencode(folder), mask)
        check(watched >= 0, "inotify_add_watch: %s" % os.strerror(ctypes.get_errno()))
        self.name = os.fsencode(name)
        self.seen = 0  # renames onto the name
        self.made = 0  # temporary files made for it

    def count(self):
        """The renames onto the name since the watch began."""
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.seen
            at = 0
            while at < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16 : at + 16 + length].rstrip(b"\0")
                if mask & self.IN_MOVED_TO and name == self.name:
                    self.seen += 1
                if mask & self.IN_CREATE and name.startswith(self.name + b".tmp."):
                    self.made += 1
                at += 16 + length

    def wait(self, what, above, deadline):
        """Polls until the count what ("seen" or "made") is above the given one; the
        instant it was seen (time.monotonic), or None past the deadline."""
        while time.monotonic() < deadline:
            self.count()
            if getattr(self, what) > above:
                return time.monotonic()
            time.sleep(0.001)
        return None

    def close(self):
        os.close(self.fd)


def large_player_file(size):
    """The player's file grown to about size bytes with comment lines before its sections."""
    line = b"; " + b"c" * 77 + b"\n"
    return PLAYER_FILE[:14] + line * max(0, (size - len(PLAYER_FILE)) // len(line)) + PLAYER_FILE[14:]


def start_after_its_write(game, renames):
    """Starts the game and waits for its board and for the start-up's write of the size
    (a rename onto the file), so that what follows is the close's alone."""
    before = renames.count()
    game.start()
    wait_board(game, 3, empty=7)
    wait_until(lambda: renames.count() > before, "the start-up's write of the size")


def large_file_close(ctx):
    """A settings file of 100 KB and one of 20 MB: the close writes it once (one new file
    put in its place, counted with inotify), with the sound switch and the window's place,
    and every line of the player's kept."""
    game = ctx.game()
    renames = Renames(game.folder, "slide-puzzle.ini")
    try:
        for size in (100 * 1000, 20 * 1000 * 1000):
            mine = large_player_file(size)
            game.write_ini(mine)
            start_after_its_write(game, renames)
            toggle_sound(game)
            frame = move_window(game, 80, 60)
            before = renames.count()
            game.close_and_wait()
            written = renames.count() - before
            raw = read_file(game.ini_path)
            check(written == 1, "%d bytes: the close replaced the file %d times" % (len(mine), written))
            check(value(raw, "Options", "SlideSound") == "0", "%d bytes: the sound switch not saved" % len(mine))
            check(saved_place(raw) == frame[:2], "%d bytes: saved place %s" % (len(mine), saved_place(raw)))
            check_kept(mine, raw, "%d bytes" % len(mine))
            check(listing(game.folder) == ["slide-puzzle", "slide-puzzle.ini"], "the folder holds %s" % listing(game.folder))
            print("%d bytes: written once at the close, every key in, every line kept" % len(mine))
    finally:
        renames.close()


def killed_mid_close(ctx):
    """A 20 MB settings file, the game told to end (SIGTERM) and killed (SIGKILL) at a
    random instant of its close, 12 times: the file holds the old batch or the new, whole,
    byte for byte; and the next run takes away what a killed write left. Half the
    instants are drawn from the whole close, from the signal to the rename, the other half
    from the write itself, from the making of the temporary file on; both lengths are
    taken from a close let run to its end. The seed is printed (SLIDE_E2E_SEED replays
    one)."""
    seed = int(os.environ.get("SLIDE_E2E_SEED") or random.SystemRandom().randrange(1 << 32))
    print("seed %d" % seed)
    rng = random.Random(seed)
    game = ctx.game()
    mine = large_player_file(20 * 1000 * 1000)
    renames = Renames(game.folder, "slide-puzzle.ini")

    def to_the_close():
        game.write_ini(mine)
        start_after_its_write(game, renames)
        check(read_file(game.ini_path) == mine, "the start-up's write changed the file's bytes")
        toggle_sound(game)
        move_window(game, 80, 60)
        renames.count()
        return renames.made, renames.seen

    try:
        # The reference: the close's length to its rename, and its write's.
        made, seen = to_the_close()
        began = time.monotonic()
        game.proc.send_signal(signal.SIGTERM)
        deadline = began + 60
        write_began = renames.wait("made", made, deadline)
        renamed = renames.wait("seen", seen, deadline)
        check(write_began and renamed, "the close made no temporary file or no rename")
        game.wait_exit()
        new = read_file(game.ini_path)
        check(new != mine and value(new, "Options", "SlideSound") == "0", "the close saved nothing")
        close_length, write_length = renamed - began, renamed - write_began
        outcomes = {"old": 0, "new": 0}
        for round_ in range(12):
            made, _ = to_the_close()
            game.proc.send_signal(signal.SIGTERM)
            if round_ % 2:
                # Within the write: from the making of its temporary file on.
                renames.wait("made", made, time.monotonic() + 60)
                time.sleep(rng.uniform(0, write_length * 1.2))  # the instant, not a wait
            else:
                time.sleep(rng.uniform(0, close_length * 1.2))  # the instant, not a wait
            game.proc.kill()
            game.proc.wait()
            got = read_file(game.ini_path)
            check(
                got in (mine, new),
                "round %d: the file is neither the old batch nor the new (%d bytes; window keys %s)"
                % (round_ + 1, len(got), [value(got, WINDOW_SECTION, k) for k in PROGRAM_KEYS[WINDOW_SECTION]]),
            )
            outcomes["old" if got == mine else "new"] += 1
        game.write_ini(mine)
        start_after_its_write(game, renames)
        game.close_and_wait()
        check(listing(game.folder) == ["slide-puzzle", "slide-puzzle.ini"], "left behind: %s" % listing(game.folder))
        print(
            "a close of %.2f s to its rename (its write %.2f s) killed 12 times: %d left the old batch, "
            "%d the new, all whole; nothing left after" % (close_length, write_length, outcomes["old"], outcomes["new"])
        )
    finally:
        renames.close()


SCENARIOS = {
    f.__name__: f for f in (two_copies, signal_close, non_utf8_folder, large_file_close, killed_mid_close)
}
