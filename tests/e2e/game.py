"""The game: one copy of the program, its starts, and what a scenario keeps of it."""

import os
import re
import shutil
import subprocess
import tempfile
import time

from common import CLIENT_SIZE, COUNTER, SETTLE_BYTES, WINDOW_TITLE, Failure, check, wait_until
from ini_reader import parse_ini, read_file





class Game:
    """One copy of the program in its own folder; each start is a new process."""

    def __init__(self, x, exe, folder, name="slide-puzzle", copy=True):
        """With copy, the program is copied into folder and run from there; without, it is
        run where it is, and folder only holds what the harness keeps of each run."""
        self.x = x
        self.folder = folder
        if copy:
            self.exe = os.path.join(folder, name)
            shutil.copy2(exe, self.exe)
        else:
            self.exe = exe
        self.ini_path = self.exe + ".ini"
        self.starts = 0
        self.proc = None
        self.window = None
        self.sound_path = None
        self.log = None
        self.last_press = None
        self.launcher = []  # a command prefix to start it through (a mount namespace, another user)
        self.args = []  # what follows the program's name on its command line
        self.platform = "xcb"  # QT_QPA_PLATFORM for it; None leaves the choice to the program
        self.env = {}  # more environment for it; None removes a variable
        self.on_x = True  # its window shows on the X display (not only under Wayland)
        self.title = WINDOW_TITLE  # its window's title, in the language it runs in

    # -- life cycle

    def start(self):
        self.starts += 1
        self.sound_path = os.path.join(self.folder, "sound-%d.raw" % self.starts)
        env = dict(self.x.env)
        env["SDL_AUDIODRIVER"] = "disk"
        env["SDL_DISKAUDIOFILE"] = self.sound_path
        if self.platform is not None:
            env["QT_QPA_PLATFORM"] = self.platform
        for var, value in self.env.items():
            if value is None:
                env.pop(var, None)
            else:
                env[var] = value
        self.log = os.path.join(self.folder, "program-%d.log" % self.starts)
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(
                [*self.launcher, self.exe, *self.args],
                cwd=self.folder,
                env=env,
                stdout=log,
                stderr=subprocess.STDOUT,
            )
        self.window = None
        if self.on_x:
            self.wait_window()
        return self

    def wait_window(self):
        """Waits until the program's main window shows on the X display; returns it."""
        self.window = wait_until(
            self._find_main_window, "the window %r to show" % self.title, seen=self._unshown_windows
        )
        self.x.assert_wm_running()
        return self.window

    def _windows_of_process(self):
        if not self.running():
            return []
        out = self.x.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)], check_rc=False
        ).stdout
        return [int(w) for w in out.split()]

    def _unshown_windows(self):
        """What the X server holds of the program's windows, shown or not, and whether the
        window manager answers: for a window that never showed."""
        out = self.x.run(["xdotool", "search", "--pid", str(self.proc.pid)], check_rc=False).stdout
        found = []
        for w in out.split():
            info = self.x.run(["xwininfo", "-id", w], check_rc=False).stdout
            state = re.search(r"Map State:\s+(\w+)", info)
            geometry = re.search(r"-geometry\s+(\S+)", info)
            props = self.x.run(["xprop", "-id", w, "WM_NAME", "WM_STATE"], check_rc=False).stdout
            found.append(
                "%s %s %s %s"
                % (w, state and state.group(1), geometry and geometry.group(1), " ".join(props.split()))
            )
        wm = self.x.run(["wmctrl", "-m"], check_rc=False).returncode == 0
        return "windows of the program: %s; the window manager %s" % (
            found or "none",
            "answers" if wm else "does not answer",
        )

    def _find_main_window(self):
        self.assert_running()
        for w in self._windows_of_process():
            if self.x.title(w) == self.title:
                return w
        return None

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def assert_running(self):
        if self.proc is not None and self.proc.poll() is not None:
            raise Failure(
                "the program ended unexpectedly with code %s (log: %s)" % (self.proc.returncode, self.log)
            )

    def close(self):
        """Closes the window through the window manager, as its close button does."""
        self.x.run(["wmctrl", "-i", "-c", str(self.window)])

    def wait_exit(self, code=0, timeout=None):
        """Waits until the program has ended (within timeout seconds, or the usual wait),
        with that exit code unless code is None; returns its exit code."""
        wait_until(lambda: self.proc.poll() is not None, "the program to end", timeout=timeout)
        got = self.proc.returncode
        check(code is None or got == code, "the program ended with code %d (log: %s)" % (got, self.log))
        return got

    def close_and_wait(self):
        self.close()
        return self.wait_exit()

    def kill(self):
        # Clean-up after a failure: only our own process.
        if self.running():
            self.proc.kill()
            self.proc.wait()

    # -- looking

    def capture(self):
        self.assert_running()
        return self.x.capture(self.window)

    def client_size(self):
        return self.x.geometry(self.window)[2:]

    def panel_origin(self, img=None):
        """Where the outer panel stands in the client area: centred in it."""
        w, h = (img.width, img.height) if img else self.client_size()
        return (w // 2 - CLIENT_SIZE[0] // 2, h // 2 - CLIENT_SIZE[1] // 2)

    def counter(self, img):
        px, py = self.panel_origin(img)
        x, y, w, h = COUNTER
        return img.crop(px + x, py + y, w, h)

    def activate(self):
        """Gives the window the keyboard focus through the window manager."""
        if self.x.active_window() != self.window:
            self.x.xdotool("windowactivate", "--sync", self.window)
            wait_until(lambda: self.x.active_window() == self.window, "the window to become active")

    # -- acting

    def click(self, x, y, button=1):
        """A real click at client point (x, y)."""
        self.assert_running()
        # A press of the same button close to the last one and soon after it is a
        # double click to the toolkit, which opens no context menu: step aside.
        last = self.last_press
        if (
            last
            and last[0] == button
            and abs(x - last[1]) < 8
            and abs(y - last[2]) < 8
            and time.monotonic() - last[3] < 2
        ):
            x = last[1] + (8 if x >= last[1] else -8)
        self.x.point(self.window, x, y)
        self.x.xdotool("click", button)
        self.last_press = (button, x, y, time.monotonic())

    def click_panel(self, rect, button=1):
        """Clicks the middle of a control given by its rectangle in the outer panel."""
        px, py = self.panel_origin()
        x, y, w, h = rect
        self.click(px + x + w // 2, py + y + h // 2, button)

    # -- the popup menu

    def popups(self):
        """Visible override-redirect windows of the program: its open menu."""
        return [w for w in self._windows_of_process() if w != self.window and self.x.override_redirect(w)]

    def wait_menu_open(self):
        def probe():
            self.assert_running()
            return self.popups()

        return wait_until(probe, "the popup menu to open")[0]

    def wait_menu_closed(self):
        wait_until(lambda: not self.popups(), "the popup menu to close")

    def dialogs(self):
        """Other managed windows of the program (message boxes)."""
        return [w for w in self._windows_of_process() if w != self.window and not self.x.override_redirect(w)]

    # -- sound

    def sound(self):
        try:
            with open(self.sound_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def sound_size(self):
        try:
            return os.path.getsize(self.sound_path)
        except FileNotFoundError:
            return 0

    def wait_cue(self, samples, name, start=0):
        """Waits until a cue's whole sample block has come out at or after byte start;
        returns the offset just past it."""
        found = wait_until(
            lambda: (self.sound().find(samples, start) + 1),
            "the %s cue in %s after byte %d" % (name, self.sound_path, start),
        )
        return found - 1 + len(samples)

    def wait_sound_settled(self):
        """Waits until whatever was played up to now is surely in the sound file: the
        file is written in real time, a buffer or two behind, so two seconds more of
        output (plus a write buffer) cover it. Returns the file's size."""
        target = self.sound_size() + SETTLE_BYTES
        wait_until(
            lambda: self.sound_size() >= target, "two more seconds of sound output in " + self.sound_path
        )
        return self.sound_size()

    # -- settings

    def write_ini(self, content):
        """Puts a settings file of these bytes where the program looks for it."""
        with open(self.ini_path, "wb") as f:
            f.write(content)

    def ini(self):
        return parse_ini(read_file(self.ini_path) or b"")

    def setting(self, section, key):
        return self.ini().get(section, {}).get(key)


# ---- a scenario's games and what it keeps


class Context:
    def __init__(self, x, exe, out):
        self.x, self.exe, self.out = x, exe, out
        self.games = []

    def game(self, name="slide-puzzle"):
        """A fresh copy of the program in a new temporary folder of its own (short, so
        that a message naming its settings file fits on one line)."""
        game = Game(self.x, self.exe, tempfile.mkdtemp(prefix="slide-"), name)
        self.games.append(game)
        return game

    def finish(self):
        """Ends what is still running, keeps each folder's logs, sound and settings
        in the output folder, and removes the temporary folders."""
        for game in self.games:
            game.kill()
        for folder in dict.fromkeys(game.folder for game in self.games):  # copies may share one
            keep = os.path.join(self.out, os.path.basename(folder))
            exes = {os.path.basename(game.exe) for game in self.games}
            shutil.copytree(folder, keep, ignore=lambda _, names: [n for n in names if n in exes])
            shutil.rmtree(folder, ignore_errors=True)

    def sound_elsewhere(self, name):
        """A sound output file in the output folder, for a program whose own folder is
        full or closed to it: its path, and the command prefix that sends the sound
        there."""
        path = os.path.join(self.out, name + "-sound.raw")
        with open(path, "wb"):
            pass
        os.chmod(path, 0o666)  # also for a program run as another user
        return path, ["env", "SDL_DISKAUDIOFILE=" + path]

    def keep(self, name, image_or_window):
        """Keeps a picture in the output folder and says where."""
        path = os.path.join(self.out, name)
        if isinstance(image_or_window, int):
            self.x.run(["import", "-silent", "-window", str(image_or_window), path], check_rc=False)
        else:
            subprocess.run(["convert", "ppm:-", path], input=image_or_window.ppm(), check=False)
        print("kept", path)
        return path


# What the harness itself puts in a game's folder.
HARNESS_FILE = re.compile(r"program-\d+\.log|sound-\d+\.raw")


def listing(folder):
    """The names in a game's folder but what the harness puts there, sorted."""
    return sorted(n for n in os.listdir(folder) if not HARNESS_FILE.fullmatch(n))
