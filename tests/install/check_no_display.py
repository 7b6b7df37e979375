#!/usr/bin/env python3
"""With neither DISPLAY nor WAYLAND_DISPLAY set, the program and `make run` each say so
in one plain line and end with a failure status, in place of the toolkit's abort. So does
the program given a display that cannot be opened (no server there, a name that is no
display, a platform that does not exist), naming that display.

    check_no_display.py --exe build/slide-puzzle --source .
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True


def bare_environment():
    """The caller's environment without a display, a chosen platform or a parent make."""
    dropped = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "MAKEFLAGS", "MAKELEVEL", "MFLAGS")
    return {k: v for k, v in os.environ.items() if k not in dropped}


def one_line(what, result, failures):
    out = result.stdout + result.stderr
    lines = out.splitlines()
    if result.returncode == 0:
        failures.append("%s ended with status 0" % what)
    if result.returncode < 0:
        failures.append("%s was killed by signal %d" % (what, -result.returncode))
    if len(lines) != 1:
        failures.append("%s wrote %d lines, not one:\n%s" % (what, len(lines), out))
    elif "DISPLAY" not in lines[0] or "WAYLAND_DISPLAY" not in lines[0] or "xvfb-run" not in lines[0]:
        failures.append("%s did not say what is missing and how to get one: %s" % (what, lines[0]))
    print("%s: status %d: %s" % (what, result.returncode, out.strip()))


# Displays that cannot be opened: the environment given (None unsets a variable) and
# what the one line must name. No X server answers on :619 (checked below), and
# XDG_RUNTIME_DIR is an empty folder, where no Wayland compositor listens.
BAD_DISPLAYS = (
    ({"DISPLAY": ":619"}, ['X display ":619"']),
    ({"DISPLAY": "garbage"}, ['X display "garbage"']),
    ({"DISPLAY": ":619", "WAYLAND_DISPLAY": "bogus"}, ['X display ":619"', 'Wayland display "bogus"']),
    ({"QT_QPA_PLATFORM": "wayland"}, ['Wayland display "wayland-0"']),
    ({"QT_QPA_PLATFORM": "wayland", "DISPLAY": ":619"}, ['Wayland display "wayland-0"']),
    ({"QT_QPA_PLATFORM": "bogus", "DISPLAY": ":619"}, ['platform "bogus"']),
    ({"WAYLAND_DISPLAY": "bogus"}, ['Wayland display "bogus"']),
)


def bad_display(exe, scratch, env, named, failures):
    """The program on a display it cannot open: one line naming it, and status 1."""
    env = dict(bare_environment(), XDG_RUNTIME_DIR=scratch, **env)
    shown = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")
    what = " ".join("%s=%s" % kv for kv in sorted(env.items()) if kv[0] in shown)
    result = subprocess.run([exe], env=env, cwd=scratch, capture_output=True, text=True, timeout=60)
    out = result.stdout + result.stderr
    lines = out.splitlines()
    print("%s: status %d: %s" % (what, result.returncode, out.strip()))
    if result.returncode != 1:
        failures.append("%s: status %d, not 1" % (what, result.returncode))
    if len(lines) != 1:
        failures.append("%s: %d lines, not one:\n%s" % (what, len(lines), out))
    elif not lines[0].startswith(os.path.basename(exe) + ": cannot open ") or not all(
        n in lines[0] for n in named
    ):
        failures.append("%s: the line does not name %s: %s" % (what, " and ".join(named), lines[0]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    failures = []
    env = bare_environment()

    with tempfile.TemporaryDirectory(prefix="no-display-") as scratch:
        # The program itself, from a folder of its own so that no settings file is touched.
        result = subprocess.run([args.exe], env=env, cwd=scratch, capture_output=True, text=True, timeout=60)
        one_line("the program", result, failures)

        # `make run` says it before building anything.
        build = os.path.join(scratch, "build")
        result = subprocess.run(
            ["make", "--no-print-directory", "-C", args.source, "run", "BUILD=" + build],
            env=env,
            capture_output=True,
            text=True,
            timeout=60,
        )
        one_line("make run", result, failures)
        if os.path.exists(build):
            failures.append("make run began a build before saying there is no display")

        # The displays that cannot be opened, from a folder that stays empty: no settings
        # file, no Wayland socket.
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        if os.path.exists("/tmp/.X11-unix/X619"):
            failures.append("an X server listens on :619, which the checks take for a dead display")
        for env, named in BAD_DISPLAYS:
            bad_display(args.exe, runtime, env, named, failures)
        if os.listdir(runtime):
            failures.append("the program left %s in its folder" % os.listdir(runtime))

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
