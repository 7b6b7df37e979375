"""End-to-end harness: a private X server with a window manager, the game run from a
temporary copy, and what a player can observe of it (window pixels, the sound that
comes out, the settings file).

Everything acts through real input (XTest, via xdotool) and the window manager, and
every wait polls against a deadline: nothing here sleeps for a fixed long time or
asserts on speed.
"""

import contextlib
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Deadlines are generous: on a loaded two-core machine a Qt start can take seconds.
# They only bound a failure; a passing run never waits for them.
SCALE = float(os.environ.get("E2E_TIMEOUT_SCALE", "1"))
TIMEOUT = 30.0 * SCALE

WINDOW_TITLE = "Slide Puzzle"
CLIENT_SIZE = (252, 285)
GREY = (128, 128, 128)  # the board panel, seen through the empty cell
BLACK = (0, 0, 0)
COUNTER = (170, 5, 75, 30)  # the move counter box, relative to the outer panel
START_BUTTON = (5, 5, 75, 30)  # the buttons, relative to the outer panel
OPTIONS_BUTTON = (88, 5, 75, 30)
LAYOUT_BOARD = (5, 40)  # the board panel's place until a size is chosen from the menu
SAMPLE_RATE = 11025  # the device format: 8-bit unsigned mono
SILENCE = 128
SETTLE_BYTES = 2 * SAMPLE_RATE + 8192


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, what, timeout=None, interval=0.05, seen=None):
    """Polls predicate until it returns something true, and returns that. On timeout
    the failure names what was awaited and, through seen(), what was there instead."""
    deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what + ("; saw instead: %s" % (seen(),) if seen else ""))
        time.sleep(interval)


def cue_samples(name):
    """The samples of a recording: the bytes after its 44-byte header."""
    with open(os.path.join(REPO, "resources", name + ".wav"), "rb") as f:
        return f.read()[44:]


CLICK = cue_samples("click")
WIN = cue_samples("win")


# ---- marks on a scenario, read by run_e2e.py

# The window managers the window's place and state are checked under again, so that
# nothing rests on openbox's habits.
OTHER_WMS = ("xfwm4", "icewm")


def under(wm):
    """Marks a scenario as run under the named window manager instead of openbox."""

    def mark(scenario):
        scenario.wm = wm
        return scenario

    return mark


def also_under(*wms):
    """Marks a scenario as run again under each named window manager, as a test of its
    own named <scenario>_<window manager>."""

    def mark(scenario):
        scenario.also_under = wms
        return scenario

    return mark


def on_monitors(*monitors, whole_screen=False):
    """Marks a scenario as run on an X screen made of several monitors, each given as
    (name, width, height, left, top), the first one primary. The screen is as large as
    they need. With whole_screen the X server's own monitor of the whole screen stays
    beside them, as Xvfb leaves it."""

    def mark(scenario):
        scenario.monitors = monitors
        scenario.whole_screen = whole_screen
        return scenario

    return mark


def sanitizer_only(scenario):
    """Marks a scenario that only a sanitized build can run (a test of its own, not part
    of the end-to-end suite)."""
    scenario.sanitizer_only = True
    return scenario


# ---- images


class Image:
    """An RGB picture: width, height and rows of 3-byte pixels."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        check(0 <= x < self.width and 0 <= y < self.height, "pixel %d,%d outside image" % (x, y))
        i = (y * self.width + x) * 3
        return tuple(self.data[i : i + 3])

    def crop(self, x, y, w, h):
        check(x >= 0 and y >= 0 and x + w <= self.width and y + h <= self.height, "crop outside image")
        rows = [
            self.data[((y + r) * self.width + x) * 3 : ((y + r) * self.width + x + w) * 3] for r in range(h)
        ]
        return Image(w, h, b"".join(rows))

    def __eq__(self, other):
        return isinstance(other, Image) and (self.width, self.height, self.data) == (
            other.width,
            other.height,
            other.data,
        )

    def __hash__(self):
        return hash((self.width, self.height, self.data))

    def ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data


def parse_ppm(raw):
    """Parses a binary PPM (P6), 8 or 16 bits per sample."""
    fields, pos = [], 0
    while len(fields) < 4:
        while raw[pos : pos + 1].isspace():
            pos += 1
        if raw[pos : pos + 1] == b"#":
            pos = raw.index(b"\n", pos) + 1
            continue
        start = pos
        while not raw[pos : pos + 1].isspace():
            pos += 1
        fields.append(raw[start:pos])
    check(fields[0] == b"P6", "not a P6 picture")
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    body = raw[pos + 1 :]
    if maxval < 256:
        data = body[: width * height * 3]
    else:
        data = bytes(
            ((body[i] << 8 | body[i + 1]) * 255 + maxval // 2) // maxval
            for i in range(0, width * height * 6, 2)
        )
    check(len(data) == width * height * 3, "short PPM data")
    return Image(width, height, data)


# ---- the X session


def signal_proc(proc, sig, group):
    """Sends sig to a process we started, or to the whole group it leads."""
    try:
        if group:
            os.killpg(proc.pid, sig)
        elif proc.poll() is None:
            proc.send_signal(sig)
    except ProcessLookupError:
        pass


def end_proc(proc, group, grace=10):
    """Asks a process we started (or its whole group) to end, and kills it when it has not
    within grace seconds."""
    signal_proc(proc, signal.SIGTERM, group)
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        signal_proc(proc, signal.SIGKILL, group)
        proc.wait()


# The window managers a scenario may run under: the command that starts one, managing
# the display it is given. xfwm4 and metacity keep their settings behind D-Bus (xfconf,
# dconf), so each gets a session bus of its own for as long as it runs. fluxbox and fvwm3
# run with their packages' default settings; i3 with a settings file of ours, without a
# bar, so that the tile is the whole screen. openbox-direct is openbox without mouse
# bindings: its usual ones grab every press inside a window (to focus and raise it) and
# pass it on, and at full speed that loses presses on the way whatever the program (a
# plain X client missed up to half of 200 quick clicks).
HERE = os.path.dirname(os.path.abspath(__file__))
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "openbox-direct": ["openbox", "--sm-disable", "--config-file", os.path.join(HERE, "openbox-direct.xml")],
    "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"],
    "icewm": ["icewm"],
    "fluxbox": ["fluxbox"],
    "fvwm3": ["fvwm3"],
    "i3": ["i3", "-c", os.path.join(HERE, "i3.conf")],
    "metacity": ["dbus-run-session", "--", "metacity", "--compositor=none", "--sm-disable"],
    "wmaker": ["wmaker", "--no-autolaunch", "--dont-restore"],
}
# Files a window manager finds in its private home. fluxbox's default style sets a
# wallpaper through a helper that, on a bare X server, may put an error box up over the
# windows under test: no wallpaper.
WM_HOME_FILES = {
    "fluxbox": {".fluxbox/overlay": "background: none\n"},
}


class XSession:
    """Xvfb on a free display, with a window manager (openbox unless told otherwise)
    managing its windows."""

    def __init__(self, logdir, wm="openbox", monitors=(), whole_screen=False):
        """monitors and whole_screen: as on_monitors says; without monitors, one screen
        of 1280 x 1024."""
        check(wm in WINDOW_MANAGERS, "unknown window manager %r" % wm)
        self.logdir = logdir
        self.wm = wm
        self.monitors = monitors
        self.whole_screen = whole_screen
        self.procs = []
        self.display = None
        self.env = None
        self.runtime_dir = None
        self.wm_proc = None

    def start(self):
        wm = next(arg for arg in WINDOW_MANAGERS[self.wm] if arg not in ("dbus-run-session", "--"))
        tools = [wm, "xdotool", "wmctrl", "xwininfo", "xprop", "import", "convert"]
        for tool in ["Xvfb", *tools]:
            check(shutil.which(tool), "tool missing: %s (scripts/deps.sh installs it)" % tool)
        self.runtime_dir = tempfile.mkdtemp(prefix="xdg-")  # private, as Qt wants it
        # A display that another program on the machine grabs at the same moment can
        # be lost between Xvfb choosing it and our first client; then take another.
        for attempt in range(3):
            if self._start_server(attempt):
                break
        else:
            raise Failure("no usable X server (see %s)" % self.logdir)
        self._set_monitors()
        for attempt in range(3):
            if self._start_wm(attempt):
                return self
        raise Failure("%s did not start (see %s)" % (self.wm, self.logdir))

    def _start_wm(self, attempt):
        wmlog_path = os.path.join(self.logdir, "%s-%d.log" % (self.wm, attempt))
        # Whatever the window manager keeps (settings, caches) stays in the session's
        # private folder, and it brings up no accessibility bus.
        home = os.path.join(self.runtime_dir, "wm-home")
        os.makedirs(home, exist_ok=True)
        for name, text in WM_HOME_FILES.get(self.wm, {}).items():
            os.makedirs(os.path.dirname(os.path.join(home, name)), exist_ok=True)
            with open(os.path.join(home, name), "w") as f:
                f.write(text)
        env = dict(self.env, HOME=home, NO_AT_BRIDGE="1")
        for var in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env[var] = os.path.join(home, var.split("_")[1].lower())
        with open(wmlog_path, "wb") as wmlog:
            # A group of its own, so that stopping it stops what it started (a bus, a
            # settings daemon) and nothing else.
            wm = subprocess.Popen(
                WINDOW_MANAGERS[self.wm],
                env=env,
                stdout=wmlog,
                stderr=subprocess.STDOUT,
                start_new_session=True,
            )
        ready = wait_until(
            lambda: wm.poll() is not None or self.run(["wmctrl", "-m"], check_rc=False).returncode == 0,
            "the window manager",
        )
        wm.own_group = True
        if ready and wm.poll() is None:
            self.procs.append(wm)
            self.wm_proc = wm
            self._await_managing()
            return True
        signal_proc(wm, signal.SIGTERM, True)
        wm.wait()
        print("note: %s ended at once: %s" % (self.wm, open(wmlog_path, errors="replace").read().strip()))
        return False

    def _set_monitors(self):
        """Divides the screen into the session's monitors, before any client reads them."""
        if not self.monitors:
            return
        check(shutil.which("xrandr"), "tool missing: xrandr (scripts/deps.sh installs it)")
        for i, (name, width, height, left, top) in enumerate(self.monitors):
            # The first monitor is the primary one; without the whole screen's own
            # monitor, it takes over that monitor's output.
            output = "screen" if i == 0 and not self.whole_screen else "none"
            geometry = "%d/%dx%d/%d+%d+%d" % (width, width // 4, height, height // 4, left, top)
            self.run(["xrandr", "--setmonitor", ("*" if i == 0 else "") + name, geometry, output])
        listed = self.run(["xrandr", "--listmonitors"]).stdout
        print("monitors:", " | ".join(line.strip() for line in listed.splitlines()[1:]))

    def screen_dimensions(self):
        """The X screen as Xvfb is to make it: the bounding box of the monitors."""
        if not self.monitors:
            return (1280, 1024)
        return (
            max(left + width for _, width, _, left, _ in self.monitors),
            max(top + height for _, _, height, _, top in self.monitors),
        )

    def _await_managing(self):
        """Waits until the window manager frames a window that asks to be shown. It
        answers wmctrl as soon as it has taken the screen, and on a busy machine may still
        be starting then: a window shown meanwhile was seen never to be framed, its
        program running with nothing on the screen. A small window is shown, and shown
        again while it is not framed, until the window manager has taken it."""
        probe = subprocess.Popen(
            ["xmessage", "-name", "e2e-wm-probe", "-geometry", "+0+0", "probe"],
            env=self.env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )

        def framed():
            check(probe.poll() is None, "the probe window of xmessage ended at once")
            self.assert_wm_running()
            found = self.run(["xdotool", "search", "--classname", "e2e-wm-probe"], check_rc=False)
            for window in found.stdout.split():
                if "window state: Normal" in self.run(["xprop", "-id", window, "WM_STATE"], check_rc=False).stdout:
                    return True
                self.run(["xdotool", "windowmap", window], check_rc=False)
            return False

        try:
            wait_until(framed, "the window manager to frame a window", interval=0.2)
        finally:
            end_proc(probe, False)

    def _start_server(self, attempt):
        """Starts Xvfb on a free display and waits until it takes clients."""
        read_end, write_end = os.pipe()
        xlog_path = os.path.join(self.logdir, "xvfb-%d.log" % attempt)
        # -noreset: a server resets when its last client leaves and refuses clients
        # for that moment, which the probe below would otherwise provoke.
        with open(xlog_path, "wb") as xlog:
            xvfb = subprocess.Popen(
                [
                    "Xvfb",
                    "-displayfd",
                    str(write_end),
                    "-screen",
                    "0",
                    "%dx%dx24" % self.screen_dimensions(),
                    "-nolisten",
                    "tcp",
                    "-noreset",
                ],
                pass_fds=(write_end,),
                stdout=xlog,
                stderr=subprocess.STDOUT,
            )
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + TIMEOUT
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "SDL_", "XAUTHORITY"))}
        self.env["DISPLAY"] = self.display
        self.env["XDG_RUNTIME_DIR"] = self.runtime_dir
        # Everything runs in English unless a scenario asks for a language, whatever the
        # language of the machine running the tests.
        for var in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            self.env.pop(var, None)
        self.env["LANG"] = "C.UTF-8"
        reachable = False
        if number.endswith(b"\n"):
            try:
                reachable = (
                    wait_until(
                        lambda: xvfb.poll() is not None
                        or self.run(["xwininfo", "-root"], check_rc=False).returncode == 0,
                        "the X server to take clients",
                        timeout=10 * SCALE,
                    )
                    and xvfb.poll() is None
                )
            except Failure:
                reachable = False
        if reachable:
            self.procs.append(xvfb)
            return True
        print("note: X server on display %r did not take clients; trying another" % self.display)
        xvfb.terminate()
        xvfb.wait()
        self.display = None
        return False

    def start_weston(self, backend):
        """Starts weston on a private socket and runtime folder: "headless", or "x11" as a
        window on this display, which takes input from here. Returns the environment a
        Wayland client needs to reach it."""
        check(shutil.which("weston"), "tool missing: weston (scripts/deps.sh installs it)")
        folder = tempfile.mkdtemp(prefix="wl-", dir=self.runtime_dir)  # private, as Wayland wants it
        socket = "slide-wayland"
        # No animations: a window that zooms in or fades out is nowhere in particular.
        config = os.path.join(folder, "weston.ini")
        with open(config, "w") as f:
            f.write("[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\n")
        args = ["weston", "--backend=%s-backend.so" % backend, "--socket=" + socket, "--idle-time=0"]
        args += ["--config=" + config, "--use-pixman"]  # drawn in software: no GPU, no EGL
        if backend == "x11":
            args += ["--width=800", "--height=600"]
        with open(os.path.join(self.logdir, "weston-%s.log" % backend), "wb") as log:
            weston = subprocess.Popen(
                args,
                env=dict(self.env, XDG_RUNTIME_DIR=folder),
                stdout=log,
                stderr=subprocess.STDOUT,
                start_new_session=True,
            )
        weston.own_group = True
        self.procs.append(weston)
        wait_until(
            lambda: weston.poll() is not None or os.path.exists(os.path.join(folder, socket)),
            "weston's socket",
        )
        check(weston.poll() is None, "weston ended at once (see %s)" % self.logdir)
        return {"XDG_RUNTIME_DIR": folder, "WAYLAND_DISPLAY": socket}

    def assert_wm_running(self):
        """Fails, pointing at its log, when the window manager has ended: a window shown
        after that has no frame, which would otherwise read as the program's fault."""
        if self.wm_proc is not None and self.wm_proc.poll() is not None:
            log = sorted(n for n in os.listdir(self.logdir) if n.startswith(self.wm + "-"))
            raise Failure("the window manager %s has ended (see %s)" % (self.wm, ", ".join(log)))

    @contextlib.contextmanager
    def wm_held(self):
        """Holds the window manager still for the time of the block, as a machine too busy
        to run it would: a window shown meanwhile is neither framed nor mapped, and what a
        program asks of the window manager waits until the block ends."""
        check(self.wm_proc is not None and self.wm_proc.poll() is None, "no window manager to hold")
        signal_proc(self.wm_proc, signal.SIGSTOP, True)
        try:
            yield
        finally:
            signal_proc(self.wm_proc, signal.SIGCONT, True)

    def stop(self):
        # Only what this session started, newest first.
        for proc in reversed(self.procs):
            group = getattr(proc, "own_group", False)
            if proc.poll() is None or group:
                end_proc(proc, group)
        self.procs = []
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def run(self, args, check_rc=True, binary=False):
        result = subprocess.run(args, env=self.env, capture_output=True, timeout=TIMEOUT, text=not binary)
        if check_rc and result.returncode != 0:
            raise Failure("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr))
        return result

    def xdotool(self, *args):
        return self.run(["xdotool"] + [str(a) for a in args])

    def screenshot(self, path):
        """The whole screen, as the player sees it, saved as PNG."""
        self.run(["import", "-silent", "-window", "root", path], check_rc=False)
        return path

    def capture(self, window):
        """The pixels of one window as they are on the screen."""
        raw = self.run(
            ["import", "-silent", "-window", str(window), "-depth", "8", "ppm:-"], binary=True
        ).stdout
        return parse_ppm(raw)

    def geometry(self, window):
        """(x, y, width, height) of a window's inside, in root coordinates."""
        out = self.run(["xwininfo", "-id", str(window)]).stdout
        get = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"))

    def override_redirect(self, window):
        """Whether the window bypasses the window manager, as popup menus do."""
        out = self.run(["xwininfo", "-id", str(window)], check_rc=False).stdout
        return re.search(r"Override Redirect State:\s+yes", out) is not None

    def frame_extents(self, window):
        """(left, right, top, bottom) of the frame the window manager draws around it."""
        out = self.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"]).stdout
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(v) for v in found.groups()) if found else (0, 0, 0, 0)

    def frame_bounds(self, window):
        """(left, top, width, height) of the window with its frame."""
        x, y, w, h = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def wm_state(self, window):
        return self.run(["xprop", "-id", str(window), "_NET_WM_STATE"], check_rc=False).stdout

    def allowed_actions(self, window):
        """What the window manager offers for the window, as the names after
        _NET_WM_ACTION_ (MOVE, RESIZE, MAXIMIZE_HORZ ...)."""
        out = self.run(["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"], check_rc=False).stdout
        return set(re.findall(r"_NET_WM_ACTION_(\w+)", out))

    def screen_size(self):
        out = self.run(["xwininfo", "-root"]).stdout
        return tuple(int(re.search(label + r":\s+(\d+)", out).group(1)) for label in ("Width", "Height"))

    def title(self, window):
        return self.run(["xdotool", "getwindowname", str(window)], check_rc=False).stdout.strip()

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check_rc=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def pointer(self):
        out = self.run(["xdotool", "getmouselocation", "--shell"]).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return (int(values["X"]), int(values["Y"]))

    def point(self, window, x, y):
        """Moves the pointer to (x, y) inside window and waits until it is there
        (xdotool's own --sync waits forever when the pointer need not move)."""
        wx, wy = self.geometry(window)[:2]
        self.xdotool("mousemove", wx + x, wy + y)
        wait_until(lambda: self.pointer() == (wx + x, wy + y), "the pointer at %d,%d" % (wx + x, wy + y))

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)


# ---- settings files, read as the program reads them

WINDOW_SECTION = "WindowPos\\SlideWindow"
# The keys the program writes, by section; everything else in the file is the player's.
PROGRAM_KEYS = {
    "Options": ("Slide Size", "SlideSound"),
    WINDOW_SECTION: ("Visible", "Max", "Top", "Left", "Width", "Height"),
}
BOM = b"\xef\xbb\xbf"
BLANKS = b" \t\r"
MAX_LINE = 1 << 20  # a longer line is neither a section nor a key to the program


def read_file(path):
    """A file's bytes; None when there is no file there."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except (FileNotFoundError, IsADirectoryError):
        return None


def file_lines(raw):
    """The lines of a file, each with its line end ("\\n" or "\\r\\n"; none on a last
    line without one)."""
    parts = raw.split(b"\n")
    return [p + b"\n" for p in parts[:-1]] + ([parts[-1]] if parts[-1] else [])


def parse_line(line, first):
    """("section", name), ("key", name, value) or None for a line: blanks around names
    and values do not count, ";" and "#" start a comment, a section's name ends at its
    first "]", a byte-order mark before the first line is no part of it, and a line
    longer than MAX_LINE is passed over."""
    text = line[:-1] if line.endswith(b"\n") else line
    if len(text) > MAX_LINE:
        return None
    if first and text.startswith(BOM):
        text = text[len(BOM) :]
    text = text.strip(BLANKS)
    if not text or text[:1] in b";#":
        return None
    if text[:1] == b"[":
        close = text.find(b"]")
        return ("section", text[1:close].strip(BLANKS)) if close >= 0 else None
    if b"=" not in text:
        return None
    name, value = text.split(b"=", 1)
    return ("key", name.strip(BLANKS), value.strip(BLANKS))


def folded(name):
    """A name as the program compares names: ASCII letters in either case are one."""
    return (name.encode("latin-1") if isinstance(name, str) else name).lower()


def counted(lines):
    """(line index, section, key, value) of each line that counts to the program: the
    first line opening a section of a name (key and value None) and, in that section,
    the first line of each key name. A later section of the same name counts for
    nothing. Names and values are bytes."""
    sections, section, keys = set(), None, set()
    for i, line in enumerate(lines):
        parsed = parse_line(line, i == 0)
        if parsed is None:
            continue
        if parsed[0] == "section":
            section = None if folded(parsed[1]) in sections else parsed[1]
            if section is not None:
                sections.add(folded(section))
                keys = set()
                yield i, section, None, None
        elif section is not None and folded(parsed[1]) not in keys:
            keys.add(folded(parsed[1]))
            yield i, section, parsed[1], parsed[2]


def section_line(lines, section):
    """The index of the line opening the section that counts, or None."""
    want = folded(section)
    return next((i for i, s, k, _ in counted(lines) if k is None and folded(s) == want), None)


def key_line(lines, section, key):
    """The index of the line that counts for a key, or None."""
    want = (folded(section), folded(key))
    return next((i for i, s, k, _ in counted(lines) if k is not None and (folded(s), folded(k)) == want), None)


def value(raw, section, key):
    """The text of a key as the program reads it, or None."""
    return parse_ini(raw or b"").get(section, {}).get(key)


def saved_place(raw):
    """The window's place (left, top) in a settings file's text; -1 for a key missing."""
    return tuple(int(value(raw, WINDOW_SECTION, k) or -1) for k in ("Left", "Top"))


class Names(dict):
    """{name: ...} with the names as the file spells them, looked up as the program looks
    them up: ASCII letters in either case are one."""

    def _spelled(self, name):
        want = folded(name)
        return next((k for k in self if folded(k) == want), name)

    def __getitem__(self, name):
        return dict.__getitem__(self, self._spelled(name))

    def __contains__(self, name):
        return dict.__contains__(self, self._spelled(name))

    def get(self, name, default=None):
        return dict.get(self, self._spelled(name), default)



def parse_ini(raw):
    """{section: {key: value}} of the sections and keys that count to the program, as
    text."""
    sections = Names()
    for _, section, key, text in counted(file_lines(raw)):
        names = sections.setdefault(section.decode("latin-1"), Names())
        if key is not None:
            names[key.decode("latin-1")] = text.decode("latin-1")
    return sections


def show(line):
    """A line for a message: its start, and its length when it is long."""
    return repr(line[:60]) + (" (%d bytes)" % len(line) if len(line) > 60 else "")


def check_kept(old, new, what):
    """Every line of the old file but the program's own keys is in the new file, byte for
    byte and in the same order; the new file adds nothing else than the program's keys,
    the program's sections that were missing, and a blank line before such a section.
    A last line without a line end may have got one, the file's own."""
    old_lines, new_lines = file_lines(old), file_lines(new)

    def program_lines(lines):
        return {key_line(lines, s, k) for s, keys in PROGRAM_KEYS.items() for k in keys} - {None}

    old_program = program_lines(old_lines)
    kept = [line for i, line in enumerate(old_lines) if i not in old_program]
    new_program = program_lines(new_lines)
    added_sections = {
        section_line(new_lines, s) for s in PROGRAM_KEYS if section_line(old_lines, s) is None
    } - {None}
    first_nl = old.find(b"\n")
    eol = b"\r\n" if first_nl > 0 and old[first_nl - 1 : first_nl] == b"\r" else b"\n"
    # A "\r" ending a last line is the first half of a "\r\n" that lost its "\n".
    ended = lambda last: b"\n" if last.endswith(b"\r") else eol
    j = 0
    for i, line in enumerate(new_lines):
        if i in new_program:
            continue
        if j < len(kept) and (
            line == kept[j] or (not kept[j].endswith(b"\n") and line == kept[j] + ended(kept[j]))
        ):
            j += 1
        elif i in added_sections or (i + 1 in added_sections and not line.strip()):
            continue
        else:
            raise Failure(
                "%s: line %d of the rewritten file, %s, is neither the old line there (%s) nor one "
                "the program writes" % (what, i + 1, show(line), show(kept[j]) if j < len(kept) else "none")
            )
    check(
        j == len(kept),
        "%s: the old line %s is gone from the rewritten file"
        % (what, show(kept[j]) if j < len(kept) else None),
    )
    return len(kept)


# ---- the game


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


# ---- the machine


@contextlib.contextmanager
def machine_busy(logdir):
    """Keeps every core of the machine busy for the time of the block (stress-ng, two
    workers a core), so that the program and the window manager answer late and in
    turns, as on a loaded desktop."""
    check(shutil.which("stress-ng"), "tool missing: stress-ng (scripts/deps.sh installs it)")
    workers = 2 * (os.cpu_count() or 1)
    with open(os.path.join(logdir, "stress-ng.log"), "wb") as log:
        load = subprocess.Popen(
            ["stress-ng", "--cpu", str(workers), "--timeout", "%ds" % (10 * TIMEOUT)],
            stdout=log,
            stderr=subprocess.STDOUT,
            start_new_session=True,
        )
    try:
        yield
    finally:
        end_proc(load, True)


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


# ---- the board


def cell_state(img, x, y, s):
    """'empty', 'tile' or None (not clear yet) for the cell whose top-left corner is at
    (x, y): the grey board shows through an empty cell, a tile shows its face. The
    probe is a small patch near the top-left corner, inside the bevel and clear of
    the centred number."""
    patch = [img.pixel(x + 4 + i, y + 4 + j) for i in range(3) for j in range(3)]
    if all(p == GREY for p in patch):
        return "empty"
    if all(p != GREY for p in patch) and len(set(patch)) == 1:
        return "tile"
    return None


def board_layout(n):
    """(left, top, tile size) of the board panel in the outer panel after a size
    was chosen from the menu."""
    s = 240 // n
    w = n * s
    return (CLIENT_SIZE[0] // 2 - w // 2, 40, s)


def read_board(img, origin, n):
    """The index of the one empty cell, or None while the board shows anything else."""
    ox, oy = origin
    s = 240 // n
    empties = []
    for i in range(n * n):
        state = cell_state(img, ox + (i % n) * s, oy + (i // n) * s, s)
        if state is None:
            return None
        if state == "empty":
            empties.append(i)
    return empties[0] if len(empties) == 1 else None


def describe_board(img, origin, n):
    ox, oy = origin
    s = 240 // n
    rows = []
    for r in range(n):
        rows.append(
            " ".join(
                {"empty": "_", "tile": "#", None: "?"}[cell_state(img, ox + c * s, oy + r * s, s)]
                for c in range(n)
            )
        )
    return " / ".join(rows)


def cell_image(img, origin, n, i):
    s = 240 // n
    return img.crop(origin[0] + (i % n) * s, origin[1] + (i // n) * s, s, s)
