"""A private X server with a window manager, and what the harness does through it."""

import contextlib
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from common import SCALE, TIMEOUT, Failure, check, end_proc, signal_proc, wait_until
from screen import parse_ppm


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

    def restart_wm_if_ended(self):
        """Starts the window manager again if it has ended. Only for a moment when no window
        of the program is up: metacity under load can die of its own X error
        (BadWindow) on a window that has just been destroyed, which says nothing of the
        program, and a scenario's next start needs a window manager."""
        if self.wm_proc is None:
            return
        # Its list of clients empty: it has unmanaged the window, the point where it
        # could trip over the window that went.
        wait_until(
            lambda: self.wm_proc.poll() is not None
            or not self.run(["wmctrl", "-l"], check_rc=False).stdout.strip(),
            "the window manager to let the program's window go",
        )
        if self.wm_proc.poll() is None:
            return
        print("note: %s ended (status %s) after the program's window went; starting it again"
              % (self.wm, self.wm_proc.returncode))
        self.procs.remove(self.wm_proc)
        self.wm_proc = None
        for attempt in range(3, 6):  # after the start's attempts, so that their logs stay
            if self._start_wm(attempt):
                return
        raise Failure("%s did not start again (see %s)" % (self.wm, self.logdir))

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
