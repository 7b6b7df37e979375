"""The game through a desktop's life: closed before it has started up, ended by a logout's
signals, started under nohup, its program file upgraded while it runs, and odd scale
factors in its environment."""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time

from harness import (
    CLIENT_SIZE,
    TIMEOUT,
    check,
    check_kept,
    listing,
    read_file,
    saved_place,
    value,
    wait_until,
)
from installed import as_nobody
from play import choose_size, move_window, sync_with_menu, toggle_sound, wait_board, wait_size_recorded

PLAYER_FILE = b"; my settings\n[Options]\nSlide Size=4\nSlideSound=0\n\n[Other]\nName=value\n"


def early_close(ctx):
    """Closed within 0.6 s of its start, before the start-up has read the settings (by
    SIGTERM, SIGINT or the window manager), the game leaves the player's file byte for
    byte as it was: not the layout's sound switch nor the place the window manager chose."""
    game = ctx.game()
    # The player's file as the game itself writes it after a normal run (sound off, a 4x4
    # board, the window moved to 200, 100), but for its size written "04": the start-up
    # writes the size back as "4", so a file that still says "04" was closed on before
    # the start-up ran, and must be the player's to the byte.
    game.write_ini(PLAYER_FILE)
    game.start()
    wait_board(game, 4)
    frame = move_window(game, 200, 100)
    game.close_and_wait()
    written = read_file(game.ini_path)
    check(
        value(written, "Options", "SlideSound") == "0" and saved_place(written) == frame[:2],
        "the player's file was not written as set up: %r" % written,
    )
    mine = written.replace(b"\nSlide Size=4\n", b"\nSlide Size=04\n")
    check(mine != written, "no size line in %r" % written)
    game.on_x = False  # the rounds below find the window themselves, or never wait for it

    def close_by_signal(sig):
        def close(delay):
            time.sleep(delay)
            game.proc.send_signal(sig)

        return close

    class WindowManagerClose:
        """Closes the window through the window manager the moment it takes the window on
        (or at the delay, if later): xprop prints the list of client windows each time it
        changes, and a polling search would come too late for the first half-second."""

        def before_start(self):
            self.spy = subprocess.Popen(
                ["xprop", "-root", "-spy", "_NET_CLIENT_LIST"],
                env=game.x.env,
                stdout=subprocess.PIPE,
                text=True,
            )
            self.known = self.clients()

        def clients(self):
            ready, _, _ = select.select([self.spy.stdout], [], [], TIMEOUT)
            check(ready, "xprop said nothing of the client windows")
            return set(re.findall(r"0x[0-9a-f]+", self.spy.stdout.readline()))

        def __call__(self, delay):
            deadline = time.monotonic() + delay
            try:
                while not (new := self.clients() - self.known):
                    pass
            finally:
                self.spy.kill()
                self.spy.wait()
            time.sleep(max(0.0, deadline - time.monotonic()))
            game.x.run(["wmctrl", "-i", "-c", new.pop()])

    closes = (
        ("SIGTERM", close_by_signal(signal.SIGTERM), -signal.SIGTERM),
        ("SIGINT", close_by_signal(signal.SIGINT), -signal.SIGINT),
        ("window manager", WindowManagerClose(), None),
    )
    delays = [i * 0.05 for i in range(13)]  # 0 to 0.6 s after the start
    for name, close, killed in closes:
        early = 0
        for delay in delays:
            what = "%s at %.2f s" % (name, delay)
            game.write_ini(mine)
            if hasattr(close, "before_start"):
                close.before_start()
            game.start()
            started = time.monotonic()
            close(max(0.0, delay - (time.monotonic() - started)))
            code = game.wait_exit(None)
            # A signal that comes before the game has set up its handlers ends it as usual.
            check(code in (0, killed), "%s: the game ended with code %d" % (what, code))
            check(
                listing(game.folder) == ["slide-puzzle", "slide-puzzle.ini"],
                "%s: the folder holds %s" % (what, listing(game.folder)),
            )
            raw = read_file(game.ini_path)
            if value(raw, "Options", "Slide Size") == "4":
                continue  # on a slow machine the start-up can come first; not this test's case
            early += 1
            check(raw == mine, "%s: the player's file changed:\nbefore %r\nafter  %r" % (what, mine, raw))
        # Most closes come before the start-up, which waits half a second after the window.
        check(early >= 3, "%s: only %d of %d closes came before the start-up" % (name, early, len(delays)))
        print(
            "%s at 0 to 0.6 s: %d of %d closes came before the start-up, each left the player's "
            "file byte for byte" % (name, early, len(delays))
        )


def logout_signals(ctx):
    """A logout's signals arriving together (SIGTERM and SIGHUP at once, SIGHUP then
    SIGTERM 10 ms later, a burst of a thousand SIGTERM) let the close they start finish:
    the game ends with status 0 and the window's place is saved, every round."""
    game = ctx.game()
    kinds = (
        ("SIGTERM and SIGHUP together", [(signal.SIGTERM, 0), (signal.SIGHUP, 0)], 20),
        ("SIGHUP, SIGTERM 10 ms later", [(signal.SIGHUP, 0.01), (signal.SIGTERM, 0)], 5),
        ("a thousand SIGTERM", [(signal.SIGTERM, 0)] * 1000, 3),
    )
    for name, signals, rounds in kinds:
        for round_ in range(rounds):
            what = "%s, round %d" % (name, round_ + 1)
            game.write_ini(PLAYER_FILE)
            game.start()
            wait_board(game, 4)
            frame = move_window(game, 40 + 17 * round_, 30 + 11 * round_)
            for sig, pause in signals:
                os.kill(game.proc.pid, sig)
                if pause:
                    time.sleep(pause)
            game.wait_exit(0)
            raw = read_file(game.ini_path)
            check(
                saved_place(raw) == frame[:2],
                "%s: the saved place %s, the window stood at %s" % (what, saved_place(raw), frame[:2]),
            )
            check_kept(PLAYER_FILE, raw, what)
        print("%s: %d rounds, each ended with status 0 and its place saved" % (name, rounds))


# Starts a program with the signals named after "--" ignored, as nohup or a shell's
# background job would: python3 -c IGNORE SIGHUP ... -- program
IGNORE = (
    "import os, signal, sys\n"
    "i = sys.argv.index('--')\n"
    "for name in sys.argv[1:i]: signal.signal(getattr(signal, name), signal.SIG_IGN)\n"
    "os.execv(sys.argv[i + 1], sys.argv[i + 1:])\n"
)


def ignored_signals(ctx):
    """A signal the game was started with ignored (SIGHUP under nohup, SIGINT in a
    background job) stays ignored: the game plays on after it, and still saves and ends
    on SIGTERM."""
    game = ctx.game()
    for ignored in (signal.SIGHUP, signal.SIGINT):
        game.launcher = [sys.executable, "-c", IGNORE, ignored.name, "--"]
        game.write_ini(PLAYER_FILE)
        game.start()
        board = wait_board(game, 4)
        frame = move_window(game, 120, 90)
        game.proc.send_signal(ignored)
        # A menu opened and closed after the signal: the event loop has run past it.
        sync_with_menu(game, *board.center(0))
        toggle_sound(game)
        check(game.running(), "%s, ignored at the start, ended the game" % ignored.name)
        game.proc.send_signal(signal.SIGTERM)
        game.wait_exit(0)
        raw = read_file(game.ini_path)
        check(
            value(raw, "Options", "SlideSound") == "1",
            "%s: the sound switch was not saved: %r" % (ignored.name, raw),
        )
        check(saved_place(raw) == frame[:2], "%s: the place was not saved: %r" % (ignored.name, raw))
        print("%s ignored at the start: the game played on, then SIGTERM saved and ended it" % ignored.name)
    game.launcher = []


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
                homes += as_nobody(ctx, None, game, "upgrade")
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


def scale_factors(ctx):
    """QT_SCALE_FACTOR outside 0.25 to 8, or no number, is ignored with one line of warning
    and the window comes up at its normal size and plays; a sane one is used quietly."""
    game = ctx.game()
    cases = (("-1", 1), ("1e9", 1), ("0.1", 1), ("garbage", 1), ("nan", 1), ("2", 2))
    for factor, scale in cases:
        game.env = {"QT_SCALE_FACTOR": factor}
        game.start()
        if scale == 1:
            wait_board(game, 3)
        # Scaled, the window's width is the layout's times the factor (its height may
        # take a few more pixels while the frame settles).
        want = (CLIENT_SIZE[0] * scale, CLIENT_SIZE[1] * scale)
        wait_until(
            lambda: game.client_size() == want if scale == 1 else game.client_size()[0] == want[0],
            "QT_SCALE_FACTOR=%s: a window of %s" % (factor, want),
            seen=game.client_size,
        )
        game.close_and_wait()
        with open(game.log, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        warnings = [line for line in lines if "QT_SCALE_FACTOR" in line]
        if scale == 1:
            check(
                len(warnings) == 1 and factor in warnings[0] and "ignored" in warnings[0],
                "QT_SCALE_FACTOR=%s: not one warning that it is ignored: %s" % (factor, lines),
            )
        else:
            check(not warnings, "QT_SCALE_FACTOR=%s: a sane factor was warned about: %s" % (factor, lines))
        said = "warned and ignored" if warnings else "used"
        print("QT_SCALE_FACTOR=%s: %s, a window of %s" % (factor, said, want))


def resident_kb(pid):
    """The process's resident memory, in KiB (0 when it cannot be read)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
    except (OSError, AttributeError):
        return 0


def scale_variables(ctx):
    """The scale variables beyond QT_SCALE_FACTOR: one that would take the whole scale
    outside 0.25 to 8 is dropped with one line of warning naming it, and the window comes
    up at the scale that is left, never larger than the screen, in bounded memory, and
    closes at once; a sane one is used quietly."""
    game = ctx.game()
    screen = ctx.x.screen_size()
    cases = (
        ({"QT_SCREEN_SCALE_FACTORS": "1000"}, ["QT_SCREEN_SCALE_FACTORS"], 1),
        ({"QT_FONT_DPI": "100000"}, ["QT_FONT_DPI"], 1),
        ({"QT_SCALE_FACTOR": "8", "QT_SCREEN_SCALE_FACTORS": "8"}, ["QT_SCREEN_SCALE_FACTORS"], 8),
        ({"QT_SCREEN_SCALE_FACTORS": "2"}, [], 2),
    )
    for env, dropped, scale in cases:
        what = " ".join("%s=%s" % item for item in env.items())
        game.env = dict(env)
        game.start()
        want = (min(CLIENT_SIZE[0] * scale, screen[0]), min(CLIENT_SIZE[1] * scale, screen[1]))
        if scale == 1:
            wait_board(game, 3)
        if scale < 8:
            wait_until(
                lambda: game.client_size()[0] == want[0],
                "%s: a window %d wide" % (what, want[0]),
                seen=game.client_size,
            )
        else:
            # The scale's layout is larger than the screen: the window is held to it.
            wait_until(
                lambda: game.client_size()[0] >= screen[0] // 2,
                "%s: a window scaled by 8" % what,
                seen=game.client_size,
            )
        size = game.client_size()
        check(
            size[0] <= screen[0] and size[1] <= screen[1],
            "%s: a window of %s on a screen of %s" % (what, size, screen),
        )
        memory = resident_kb(game.proc.pid)
        check(0 < memory < 400 * 1024, "%s: %d KiB resident" % (what, memory))
        began = time.monotonic()
        game.close_and_wait()
        took = time.monotonic() - began
        with open(game.log, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        warnings = [line for line in lines if " ignored: " in line]
        named = [name for name in env if any(line.startswith("slide-puzzle: %s=" % name) for line in warnings)]
        check(
            len(warnings) == len(dropped) and named == dropped,
            "%s: the warnings were %s, not one for each of %s" % (what, warnings, dropped),
        )
        said = "dropped " + ", ".join(dropped) if dropped else "used"
        print("%s: %s, a window of %s, %d KiB, closed in %.1f s" % (what, said, size, memory, took))


def scale_sources(ctx):
    """The sources of scale the toolkit reads only as it starts: the X resource Xft.dpi
    taking the scale past 8 (9600 and 1000) is ignored with one line naming it, and the
    window comes up at the scale held to 8; QT_SCALE_FACTOR=7.9 rounded up
    (QT_SCALE_FACTOR_ROUNDING_POLICY=Ceil) is in range and used quietly; Xft.dpi 192
    scales by two, quietly. The window is never larger than the screen, and each closes
    at once."""
    game = ctx.game()
    screen = ctx.x.screen_size()
    rounded = {"QT_SCALE_FACTOR": "7.9", "QT_SCALE_FACTOR_ROUNDING_POLICY": "Ceil"}
    cases = (("9600", {}, True, 8), ("1000", {}, True, 8), ("96", rounded, False, 7.9), ("192", {}, False, 2))
    for dpi, env, warned, scale in cases:
        what = " ".join(["Xft.dpi: %s" % dpi] + ["%s=%s" % item for item in env.items()])
        subprocess.run(["xrdb", "-override"], input=("Xft.dpi: %s\n" % dpi).encode(), env=ctx.x.env, check=True)
        game.env = dict(env)
        game.start()
        want = min(int(CLIENT_SIZE[0] * scale), screen[0])
        # Held to the screen, the window is a scaled pixel or two narrower than it.
        wait_until(
            lambda: want - 2 * scale <= game.client_size()[0] <= want,
            "%s: a window about %d wide" % (what, want),
            seen=game.client_size,
        )
        size = game.client_size()
        check(size[0] <= screen[0] and size[1] <= screen[1], "%s: a window of %s on a screen of %s" % (what, size, screen))
        memory = resident_kb(game.proc.pid)
        check(0 < memory < 400 * 1024, "%s: %d KiB resident" % (what, memory))
        game.close_and_wait()
        with open(game.log, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        warnings = [line for line in lines if " ignored: " in line]
        named = 'slide-puzzle: Xft.dpi="%s" ignored: ' % dpi
        check(
            warnings == [line for line in warnings if line.startswith(named)] and len(warnings) == (1 if warned else 0),
            "%s: the warnings were %s" % (what, warnings),
        )
        print("%s: %s, a window of %s, %d KiB" % (what, "warned and held" if warned else "used", size, memory))


def platforms_without_window(ctx):
    """A platform that cannot show the window (linuxfb with no framebuffer, vkkhrdisplay,
    which makes only Vulkan surfaces, a platform list naming none, a platform that does not
    exist) ends the program with one line naming the platform, and status 1, within
    seconds, though the X display works."""
    game = ctx.game()
    cases = [(";;", '";;"'), ("bogus", '"bogus"'), ("vkkhrdisplay", '"vkkhrdisplay"')]
    if os.path.exists("/dev/fb0"):
        print("note: this machine has a framebuffer; linuxfb is not tried")
    else:
        cases.insert(0, ("linuxfb", '"linuxfb"'))
    for platform, named in cases:
        env = dict(ctx.x.env, QT_QPA_PLATFORM=platform, SDL_AUDIODRIVER="dummy")
        began = time.monotonic()
        result = subprocess.run([game.exe], env=env, capture_output=True, timeout=TIMEOUT, cwd=game.folder)
        took = time.monotonic() - began
        lines = result.stderr.decode("utf-8", "replace").splitlines()
        line = "slide-puzzle: cannot open a display through the platform %s (QT_QPA_PLATFORM)" % named
        check(result.returncode == 1, "QT_QPA_PLATFORM=%s: status %d, said %s" % (platform, result.returncode, lines))
        check(lines == [line], "QT_QPA_PLATFORM=%s: said %s, not %r" % (platform, lines, line))
        check(
            listing(game.folder) == ["slide-puzzle"],
            "QT_QPA_PLATFORM=%s: the folder holds %s" % (platform, listing(game.folder)),
        )
        print("QT_QPA_PLATFORM=%s: one line and status 1 in %.1f s" % (platform, took))


SCENARIOS = {
    f.__name__: f
    for f in (
        early_close,
        logout_signals,
        ignored_signals,
        upgrade_while_running,
        scale_factors,
        scale_variables,
        scale_sources,
        platforms_without_window,
    )
}
