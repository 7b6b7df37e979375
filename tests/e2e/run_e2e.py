#!/usr/bin/env python3
"""Runs one end-to-end scenario of the game on a private X server.

    run_e2e.py --exe build/slide-puzzle --out OUTDIR [--wm xfwm4] SCENARIO

Each scenario starts its own Xvfb and window manager (openbox unless it names another,
and weston where it needs Wayland), runs the program from a copy in a fresh folder (so
the settings file is its own), plays through real input, and checks what a player could
observe. On failure it keeps a screenshot of that moment in
OUTDIR and prints its path.
"""

import argparse
import os
import shutil
import signal
import sys
import traceback

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import access  # noqa: E402
import frame  # noqa: E402
import harness  # noqa: E402
import hostile  # noqa: E402
import installed  # noqa: E402
import rough  # noqa: E402
import scenarios  # noqa: E402
import settings_file  # noqa: E402
import wayland  # noqa: E402

# Every scenario module lists its own; a name is defined once.
SCENARIOS = {}
for module in (scenarios, hostile, rough, installed, settings_file, access, frame, wayland):
    assert not set(module.SCENARIOS) & set(SCENARIOS), "scenario defined twice"
    SCENARIOS.update(module.SCENARIOS)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--wm", choices=sorted(harness.WINDOW_MANAGERS), help="run under this window manager")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()

    # A test runner's timeout sends SIGTERM: leave through the clean-up below, so that
    # no X server, window manager or game of ours is left running.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))

    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    # A scenario may name the window manager it runs under; --wm overrides it.
    x = harness.XSession(out, args.wm or getattr(SCENARIOS[args.scenario], "wm", "openbox"))
    ctx = scenarios.Context(x, os.path.abspath(args.exe), out)
    ok = False
    try:
        x.start()
        SCENARIOS[args.scenario](ctx)
        ok = True
    except Exception as error:  # any error is a failed scenario; show what was on screen
        traceback.print_exc()
        if x.display:
            shot = x.screenshot(os.path.join(out, "failure.png"))
            print("FAILED: %s\nscreen at the failing moment: %s" % (error, shot))
        for game in ctx.games:
            if game.log and os.path.exists(game.log):
                kept = os.path.join(out, os.path.basename(game.folder), os.path.basename(game.log))
                print("program output (kept as %s):" % kept)
                print(open(game.log, errors="replace").read()[-4000:])
    finally:
        ctx.finish()
        x.stop()
    if ok:
        print("PASSED: %s" % args.scenario)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
