#!/usr/bin/env python3
"""With neither DISPLAY nor WAYLAND_DISPLAY set, the program and `make run` each say so
in one plain line and end with a failure status, in place of the toolkit's abort.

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

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
