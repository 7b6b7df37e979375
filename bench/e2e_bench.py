#!/usr/bin/env python3
"""Start-up, click and close timings, CPU and memory of the game against two other
sliding-tile puzzles, each run many times on the same private X server.

A private Xvfb (1280x1024x24) with openbox and a private session bus hosts every run.
Rounds are interleaved: each round runs every program once, in an order that rotates
from round to round, so that a slow spell of the machine hits all of them alike. The
first round only warms the caches and is not counted. Every single run is measured by
bench_probe (bench/probe.cpp), which prints one line of name=value pairs.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SGT = "/usr/games/sgt-fifteen"
TAQUIN = "/usr/games/gnome-taquin"


def first_board(size):
    """Our first start's board of that size, row by row, 0 for the empty cell."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "first_boards.txt")
    rows = (line.split(":") for line in open(path) if line.strip() and not line.startswith("#"))
    return next(tuple(map(int, cells.split())) for n, cells in rows if int(n) == size)


# The same board as our first start.
SGT_GAME = "3x3:" + ",".join(map(str, first_board(3)))

# name, label, unit, lower is better
METRICS = [
    ("map_ms", "exec to window mapped", "ms"),
    ("paint_ms", "exec to first paint", "ms"),
    ("ready_ms", "exec to board ready", "ms"),
    ("tick_ms", "board ready after its settings file is first written", "ms"),
    ("cpu_ms", "CPU until mapped (utime+stime)", "ms"),
    ("cpu_sched_ms", "CPU until mapped (schedstat)", "ms"),
    ("rss_kb", "RSS 1 s after mapping", "kB"),
    ("pss_kb", "PSS 1 s after mapping", "kB"),
    ("pss_alone_kb", "PSS 1 s after mapping, toolkit shared with no other process", "kB"),
    ("anon_kb", "anonymous memory (heap, stacks) 1 s after mapping", "kB"),
    ("click_ms", "click to first changed pixels", "ms"),
    ("close_ms", "close request to exit", "ms"),
]


def log(*args):
    print(*args, file=sys.stderr, flush=True)


class SessionError(Exception):
    pass


class Session:
    """Xvfb on a display it picks itself, openbox, and a session bus."""

    def __init__(self, workdir, session_bus=True):
        self.workdir = workdir
        self.session_bus = session_bus
        self.procs = []
        self.env = None

    def __enter__(self):
        # Another X server started on the machine at the same moment may take the
        # display or its window manager slot; then start over on another display.
        for attempt in range(3):
            try:
                return self._start(attempt)
            except SessionError as e:
                log("X session attempt %d failed: %s" % (attempt + 1, e))
                self.__exit__()
            except BaseException:
                self.__exit__()
                raise
        raise SystemExit("no usable X session (logs in %s)" % self.workdir)

    def _start(self, attempt):
        for tool in ("Xvfb", "openbox", "xprop"):
            if not shutil.which(tool):
                raise SystemExit("missing %s: run scripts/deps.sh bench" % tool)
        self.procs = []
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,),
            stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.workdir, "xvfb-%d.log" % attempt), "w"),
        )
        self.procs.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as r:
            number = r.readline().strip()
        if not number:
            raise SessionError("Xvfb did not start")

        home = os.path.join(self.workdir, "home")
        runtime = os.path.join(self.workdir, "runtime")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "XDG_", "QT_", "GTK_"))}
        env.update(
            DISPLAY=":" + number,
            HOME=home,
            XDG_RUNTIME_DIR=runtime,
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            XDG_DATA_HOME=os.path.join(home, ".local", "share"),
            # No desktop services here: GTK keeps its settings in memory and does not
            # look for the accessibility bus; our sound goes to SDL's silent driver.
            GSETTINGS_BACKEND="memory",
            NO_AT_BRIDGE="1",
            SDL_AUDIODRIVER="dummy",
        )
        self.env = env
        wm_log = os.path.join(self.workdir, "openbox-%d.log" % attempt)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=open(wm_log, "w"))
        self.procs.append(wm)
        deadline = time.monotonic() + 20
        while "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in self._root_props():
            if wm.poll() is not None or xvfb.poll() is not None or time.monotonic() > deadline:
                raise SessionError("openbox did not start on :%s: %s" % (number, open(wm_log).read()[-300:].strip()))
            time.sleep(0.05)
        if self.session_bus and shutil.which("dbus-daemon"):
            bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                env=env,
                stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL,
                text=True,
            )
            self.procs.append(bus)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        return self

    def _root_props(self):
        r = subprocess.run(["xprop", "-root"], env=self.env, capture_output=True, text=True)
        return r.stdout

    def __exit__(self, *exc):
        procs, self.procs = self.procs, []
        for p in reversed(procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def parse(line):
    fields = dict(part.split("=", 1) for part in line.split() if "=" in part)
    out = {"status": fields.get("status", "no-output")}
    for key, _, _ in METRICS:
        try:
            out[key] = float(fields[key])
        except (KeyError, ValueError):
            pass
    # Pss depends on what else on the machine maps the same libraries (other programs
    # of the same toolkit, a test suite running beside us): counted apart when alone.
    if fields.get("sharers") == "0" and "pss_kb" in out:
        out["pss_alone_kb"] = out["pss_kb"]
    try:
        mark = float(fields["mark_ms"])
        if mark == mark:
            out["tick_ms"] = out["ready_ms"] - mark
    except (KeyError, ValueError):
        pass
    return out


def run_once(probe, program, session, workdir):
    # Ours starts without a settings file every time: a first start, the same board.
    settings = program.get("settings")
    if settings and os.path.exists(settings):
        os.remove(settings)
    cmd = [probe] + program["probe_args"] + ["--log", os.path.join(workdir, program["name"] + ".log"), "--"] + program["cmd"]
    try:
        r = subprocess.run(cmd, env=session.env, capture_output=True, text=True, timeout=60)
        line = r.stdout.strip().splitlines()[-1] if r.stdout.strip() else "status=no-output"
    except subprocess.TimeoutExpired:
        line = "status=probe-timeout"
    return parse(line)


def describe(values):
    return statistics.median(values), min(values), max(values)


def fmt(v, unit):
    if unit == "kB":
        return "%.0f" % v
    return "%.1f" % v if v < 100 else "%.0f" % v


def report(programs, results, rounds, micro, extra_lines):
    names = [p["name"] for p in programs]
    ours = names[0]
    out = []
    out.append("| metric | " + " | ".join("%s median (min-max)" % n for n in names) + " | " + " | ".join("ours / %s (median ratio, min-max)" % n for n in names[1:]) + " |")
    out.append("|---" * (1 + len(names) + len(names) - 1) + "|")
    ratios = {}
    for key, label, unit in METRICS:
        cells = []
        for n in names:
            vals = [r[key] for r in results[n] if r["status"] == "ok" and key in r and r[key] == r[key]]
            if vals:
                med, lo, hi = describe(vals)
                cells.append("%s (%s-%s) %s" % (fmt(med, unit), fmt(lo, unit), fmt(hi, unit), unit))
            else:
                cells.append("n/a")
        for n in names[1:]:
            per_round = []
            for i in range(rounds):
                a, b = results[ours][i], results[n][i]
                if a["status"] == b["status"] == "ok" and key in a and key in b and b[key] > 0:
                    per_round.append(a[key] / b[key])
            if per_round:
                med, lo, hi = describe(per_round)
                ratios[(key, n)] = med
                cells.append("%.2f (%.2f-%.2f)" % (med, lo, hi))
            else:
                cells.append("n/a")
        out.append("| %s | %s |" % (label, " | ".join(cells)))
    failures = {n: [r["status"] for r in results[n] if r["status"] != "ok"] for n in names}
    out.append("")
    out.append("%d counted rounds after 1 warm-up round; failed runs: %s" % (rounds, ", ".join("%s %d%s" % (n, len(f), (" (" + ", ".join(f) + ")") if f else "") for n, f in failures.items())))

    # The targets.
    ok_ours = [r for r in results[ours] if r["status"] == "ok"]
    after_map = [r["ready_ms"] - r["map_ms"] for r in ok_ours]
    checks = []

    def ratio_check(key, peer, limit, what):
        v = ratios.get((key, peer))
        checks.append((what, "<= %.2f x %s" % (limit, peer), "n/a" if v is None else "%.2f" % v, v is not None and v <= limit))

    ratio_check("map_ms", "sgt-fifteen", 0.8, "exec to window mapped")
    ratio_check("click_ms", "sgt-fifteen", 1.0, "click to first changed pixels")
    ratio_check("close_ms", "sgt-fifteen", 1.0, "close request to exit")
    if ("pss_alone_kb", "sgt-fifteen") in ratios:
        ratio_check("pss_alone_kb", "sgt-fifteen", 1.1, "PSS 1 s after mapping (toolkit not shared)")
    else:
        ratio_check("pss_kb", "sgt-fifteen", 1.1, "PSS 1 s after mapping (other processes shared the toolkit)")
    ticks = [r["tick_ms"] for r in ok_ours if "tick_ms" in r]
    if ticks:
        med = statistics.median(ticks)
        checks.append(("board on screen after the start-up tick wrote the settings file", "<= 30 ms", "%.1f ms (%.1f-%.1f)" % (med, min(ticks), max(ticks)), med <= 30))
    if after_map:
        med = statistics.median(after_map)
        checks.append(("board ready after the window mapped (timer armed just before)", "<= 530 ms", "%.1f ms (%.1f-%.1f)" % (med, min(after_map), max(after_map)), med <= 530))
    for name, limit, what in (
        ("BM_Move", 20.0, "one move, CPU"),
        ("BM_Deal/8", 100.0, "a deal at 8x8, CPU"),
        ("BM_WriteSettingInt", 1000.0, "a settings write, wall time"),
    ):
        b = micro.get(name)
        if b is None:
            checks.append((what, "< %g us" % limit, "not measured", False))
            continue
        value = b["real_time"] if "wall" in what else b["cpu_time"]
        checks.append((what, "< %g us" % limit, "%.1f us" % value, value < limit))
    out.append("")
    out.append("| target | limit | measured | met |")
    out.append("|---|---|---|---|")
    for what, limit, value, met in checks:
        out.append("| %s | %s | %s | %s |" % (what, limit, value, "yes" if met else "NO"))
    out.extend(extra_lines)
    return "\n".join(out)


def load_micro(path):
    if not path or not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data.get("benchmarks", []):
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        out[b["name"]] = {"real_time": b["real_time"] * scale, "cpu_time": b["cpu_time"] * scale}
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--probe", required=True, help="the bench_probe program")
    ap.add_argument("--exe", required=True, help="our slide-puzzle program")
    ap.add_argument("--rounds", type=int, default=int(os.environ.get("BENCH_ROUNDS", "7")))
    ap.add_argument("--micro-json", help="Google Benchmark JSON output to check targets against")
    ap.add_argument("--out", help="also write the report to this file")
    ap.add_argument("--no-session-bus", action="store_true", help="run without a session bus")
    ap.add_argument(
        "--variant",
        action="append",
        default=[],
        metavar="NAME=PATH",
        help="also run another build of our program (a proposed change), measured like ours",
    )
    ap.add_argument("--keep", action="store_true", help="keep the work folder (logs, pictures)")
    args = ap.parse_args()

    workdir = tempfile.mkdtemp(prefix="slide-bench-")
    try:
        programs = [
            ours_program("ours", args.exe, workdir),
            {"name": "sgt-fifteen", "cmd": [SGT, SGT_GAME], "probe_args": ["--ready", "stable", "--click", "sgt:3"]},
            {"name": "gnome-taquin", "cmd": [TAQUIN], "probe_args": ["--ready", "stable", "--click", "taquin:4"]},
        ]
        for v in args.variant:
            name, _, path = v.partition("=")
            programs.append(ours_program(name, path, workdir))
        for p in programs[1:]:
            if not os.access(p["cmd"][0], os.X_OK):
                raise SystemExit("missing %s: run scripts/deps.sh bench" % p["cmd"][0])
        results = {p["name"]: [] for p in programs}
        started = time.monotonic()
        with Session(workdir, session_bus=not args.no_session_bus) as session:
            for rnd in range(args.rounds + 1):
                shift = rnd % len(programs)
                order = programs[shift:] + programs[:shift]
                for p in order:
                    r = run_once(args.probe, p, session, workdir)
                    if rnd > 0:
                        results[p["name"]].append(r)
                    log("round %d%s %-13s %s" % (rnd, " (warm-up)" if rnd == 0 else "", p["name"], " ".join("%s=%s" % (k, v) for k, v in r.items())))
        machine = machine_lines()
        extra = ["", "Machine: " + machine, "Session bus: %s. Whole run: %.0f s." % ("no" if args.no_session_bus else "private dbus-daemon", time.monotonic() - started)]
        text = report(programs, results, args.rounds, load_micro(args.micro_json), extra)
        print(text)
        if args.out:
            with open(args.out, "w") as f:
                f.write(text + "\n")
    finally:
        if args.keep:
            log("work folder kept: " + workdir)
        else:
            shutil.rmtree(workdir, ignore_errors=True)


def ours_program(name, exe, workdir):
    """Our program, run from a copy of its own so that its settings file is its own."""
    folder = os.path.join(workdir, name)
    os.makedirs(folder)
    copy = os.path.join(folder, "slide-puzzle")
    shutil.copy2(exe, copy)
    settings = copy + ".ini"
    return {
        "name": name,
        "cmd": [copy],
        "probe_args": ["--ready", "dealt", "--click", "ours", "--mark", settings],
        "settings": settings,
    }


def machine_lines():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    load = open("/proc/loadavg").read().split()[:3]
    return "%d CPUs (%s), %.1f GiB memory, load average %s at the end" % (os.cpu_count(), model, mem_kb / 1048576, " ".join(load))


if __name__ == "__main__":
    main()
