"""Runs one end-to-end scenario of the game on a private X server.

    run_e2e.py --exe build/slide-puzzle --out OUTDIR [--wm xfwm4] SCENARIO
    run_e2e.py --list              the end-to-end tests, one name a line
    run_e2e.py --list-sanitized    the scenarios only a sanitized build runs
    run_e2e.py --list-shared       RUN=THING,... for each run that cannot share a thing
                                   of the machine (marked shares(...)), one a line

Each scenario starts its own Xvfb and window manager (openbox unless it names another,
and weston where it needs Wayland), runs the program from a copy in a fresh folder (so
the settings file is its own), plays through real input, and checks what a player could
observe. On failure it keeps a screenshot of that moment in
OUTDIR and prints its path.

The scenarios are those in the SCENARIOS of every module in this folder that has one:
a scenario added there is listed, and CMake makes a test of each name listed. A
scenario marked also_under(...) is listed again as <scenario>_<window manager> for
each of those window managers, a name this script runs as the scenario under that
window manager. One marked sanitizer_only is listed by --list-sanitized instead. One
marked shares(...) is run by ctest alone among those that name the same thing.
"""

import argparse
import glob
import importlib
import os
import re
import shutil
import signal
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)

import harness  # noqa: E402


def scenario_modules():
    """Every other module in this folder that sets SCENARIOS at its top level. Found by
    its text, so that a helper run elsewhere (atspi_probe.py) is never imported here."""
    found = []
    for path in sorted(glob.glob(os.path.join(HERE, "*.py"))):
        if os.path.samefile(path, __file__):
            continue
        with open(path, encoding="utf-8") as f:
            if re.search(r"^SCENARIOS\s*=", f.read(), re.M):
                found.append(importlib.import_module(os.path.basename(path)[: -len(".py")]))
    return found


def runs():
    """Every scenario by its name, and every run by its name: (scenario, window manager
    or None for its own)."""
    scenarios = {}
    for module in scenario_modules():
        twice = set(module.SCENARIOS) & set(scenarios)
        if twice:
            sys.exit("%s: scenarios named again: %s" % (module.__file__, ", ".join(sorted(twice))))
        scenarios.update(module.SCENARIOS)
    found = {name: (name, None) for name in scenarios}
    for name, scenario in scenarios.items():
        for wm in getattr(scenario, "also_under", ()):
            run = "%s_%s" % (name, wm)
            if wm not in harness.WINDOW_MANAGERS or run in found:
                sys.exit("%s: no window manager %r, or the run %s named twice" % (name, wm, run))
            found[run] = (name, wm)
    return scenarios, found


SCENARIOS, RUNS = runs()


def listed(sanitized):
    """The runs that are tests of the end-to-end suite, or those only a sanitized build
    runs."""
    return [run for run, (name, _) in RUNS.items() if sanitizer_only(SCENARIOS[name]) is sanitized]


def sanitizer_only(scenario):
    return getattr(scenario, "sanitizer_only", False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true", help="print the end-to-end tests' names and stop")
    parser.add_argument("--list-sanitized", action="store_true", help="print the sanitizer-only scenarios and stop")
    parser.add_argument("--list-shared", action="store_true", help="print what each run cannot share and stop")
    parser.add_argument("--exe")
    parser.add_argument("--out")
    parser.add_argument("--wm", choices=sorted(harness.WINDOW_MANAGERS), help="run under this window manager")
    parser.add_argument("scenario", nargs="?", choices=sorted(RUNS))
    args = parser.parse_args()
    if args.list_shared:
        for run, (name, _) in RUNS.items():
            things = getattr(SCENARIOS[name], "shares", ())
            if things:
                print("%s=%s" % (run, ",".join(things)))
        return 0
    if args.list or args.list_sanitized:
        for run in listed(args.list_sanitized):
            print(run)
        return 0
    if not (args.exe and args.out and args.scenario):
        parser.error("--exe, --out and a scenario are needed to run one")
    name, wm = RUNS[args.scenario]

    # A test runner's timeout sends SIGTERM: leave through the clean-up below, so that
    # no X server, window manager or game of ours is left running.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))

    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    # A scenario may name the window manager it runs under; --wm overrides it.
    scenario = SCENARIOS[name]
    x = harness.XSession(
        out,
        args.wm or wm or getattr(scenario, "wm", "openbox"),
        getattr(scenario, "monitors", ()),
        getattr(scenario, "whole_screen", False),
    )
    ctx = harness.Context(x, os.path.abspath(args.exe), out)
    ok = False
    try:
        x.start()
        SCENARIOS[name](ctx)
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
