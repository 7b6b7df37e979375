"""What every part of the end-to-end harness stands on: the repository, the deadlines,
the window's fixed measures, checks and polling waits, the recordings, and the
processes a scenario starts."""

import contextlib
import os
import shutil
import signal
import subprocess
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


# ---- processes a scenario starts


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
