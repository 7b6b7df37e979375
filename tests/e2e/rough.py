"""Rough play at full speed: a burst of a thousand clicks checked against a model of
the board, a hundred size changes in a row, the memory the program holds before and
after each, and a whole session of the sanitized program checked for leaks.

The random choices come from a seed printed at the start; ROUGH_SEED=<seed> replays
a run. ROUGH_ASAN_OPTIONS=:<option>=<value>... adds to the sanitizer's options in the
leak check (":fast_unwind_on_malloc=0" gives whole allocation stacks)."""

import glob
import os
import random
import subprocess
import time

from harness import (
    REPO,
    START_BUTTON,
    TIMEOUT,
    Failure,
    board_layout,
    cell_state,
    check,
    describe_board,
    sanitizer_only,
    under,
    wait_until,
)
from play import (
    FIRST_BOARD,
    Board,
    choose_size,
    move,
    solve,
    sync_with_menu,
    tile_faces,
    toggle_sound,
    wait_board,
    wait_bounds,
    wait_size_recorded,
)

# Resident memory may grow this much from the end of a warm-up burst to the end of a
# burst ten times as long. Measured over ten runs each: +0 to +16 kB for the clicks,
# +44 to +76 kB for the sizes (about 33 MB resident).
RSS_MARGIN_KB = 256


def seeded(name):
    seed = int(os.environ.get("ROUGH_SEED") or time.time_ns() % 1_000_000_007)
    print("%s: seed %d (ROUGH_SEED=%d replays it)" % (name, seed, seed))
    return random.Random(seed)


# ---- the counter, read by its own digits

WHOLE_PIXEL_GLYPHS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font">
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
  </match>
</fontconfig>
"""


def whole_pixel_glyphs(ctx):
    """Full font hinting for the programs of this session. With the usual light hinting
    Qt places each glyph at a fraction of a pixel that depends on the whole number, so
    a digit looks different from one count to the next; with full hinting glyphs stand
    on whole pixels and a count's picture is its digits' pictures side by side."""
    path = os.path.join(ctx.out, "fonts.conf")
    with open(path, "w") as f:
        f.write(WHOLE_PIXEL_GLYPHS)
    ctx.x.env["FONTCONFIG_FILE"] = path


class CounterDigits:
    """The counter's digits as the program draws them, taken from pictures of the
    counter at the counts 0 to 9; then any count's picture can be checked exactly."""

    INSET = 2  # the box's two bevel rings

    def __init__(self, pictures):
        check(len(pictures) == 10, "test error: the counter at the counts 0 to 9 is needed")
        self.frame = self._frame(pictures[0])
        for count, picture in enumerate(pictures):
            check(self._frame(picture) == self.frame, "the counter's box changed at the count %d" % count)
        self.glyphs = [self._ink(p) for p in pictures]
        check(all(self.glyphs), "a count from 0 to 9 shows no digit")
        shapes = {frozenset(g.items()) for g in self.glyphs}
        check(len(shapes) == 10, "the digits 0 to 9 do not all look different in the counter")

    def _inside(self, img, x, y):
        return self.INSET <= x < img.width - self.INSET and self.INSET <= y < img.height - self.INSET

    def _frame(self, img):
        return tuple(
            img.pixel(x, y)
            for y in range(img.height)
            for x in range(img.width)
            if not self._inside(img, x, y)
        )

    def _ink(self, img):
        """The lit pixels inside the box (which is black behind the digits)."""
        black = (0, 0, 0)
        ink = {}
        for y in range(self.INSET, img.height - self.INSET):
            for x in range(self.INSET, img.width - self.INSET):
                p = img.pixel(x, y)
                if p != black:
                    ink[(x, y)] = p
        return ink

    def shows(self, img, count):
        """Whether the picture is the counter showing exactly this count: its digits
        side by side, one advance apart. Where two neighbours' edges share a pixel the
        two blend, so there the value lies between the brighter and the sum of both."""
        if self._frame(img) != self.frame:
            return False
        ink = self._ink(img)
        if not ink:
            return False
        digits = [self.glyphs[int(c)] for c in str(count)]
        shift = min(x for x, _ in ink) - min(x for x, _ in digits[0])
        advance = 0
        if len(digits) > 1:
            span = max(x for x, _ in ink) - max(x for x, _ in digits[-1]) - shift
            if span <= 0 or span % (len(digits) - 1):
                return False
            advance = span // (len(digits) - 1)
        expected = {}
        for i, glyph in enumerate(digits):
            for (x, y), p in glyph.items():
                at = (x + shift + i * advance, y)
                lo, hi = expected.get(at, ((0, 0, 0), (0, 0, 0)))
                expected[at] = (
                    tuple(max(a, b) for a, b in zip(lo, p)),
                    tuple(min(255, a + b) for a, b in zip(hi, p)),
                )
        if set(expected) != set(ink):
            return False
        return all(lo[c] <= ink[at][c] <= hi[c] for at, (lo, hi) in expected.items() for c in range(3))

    def read(self, img, limit):
        """The count the picture shows, searched up to limit; None if none fits."""
        return next((n for n in range(limit) if self.shows(img, n)), None)


def stable_counter(game, unlike):
    """The counter's picture once it differs from the given ones and two captures
    in a row agree (no repaint under way)."""
    last = {}

    def probe():
        picture = game.counter(game.capture())
        same = last.get("picture") == picture
        last["picture"] = picture
        return same and picture not in unlike and picture

    return wait_until(probe, "the counter to change and settle")


def learn_digits(game, board):
    """Moves the tile above the empty cell down and up again nine times, keeping the
    counter's picture at each count. Returns the digits and the board after."""
    pictures = [game.counter(board.img)]
    for _ in range(9):
        board = move(game, board, 4 if board.empty == 7 else 7)
        pictures.append(stable_counter(game, pictures))
    return CounterDigits(pictures), board


# ---- the board and a model of it


class Model:
    """What the program does with presses: a tile beside the empty cell slides into it
    and counts as a move; a solved board takes no more presses."""

    def __init__(self, cells, n, moves=0):
        self.cells, self.n, self.moves = list(cells), n, moves
        self.busy = self.solved()

    def solved(self):
        return self.cells == list(range(1, self.n * self.n)) + [0]

    def empty(self):
        return self.cells.index(0)

    def neighbours(self, i):
        r, c = divmod(i, self.n)
        return [
            (r + dr) * self.n + c + dc
            for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1))
            if 0 <= r + dr < self.n and 0 <= c + dc < self.n
        ]

    def press(self, i):
        e = self.empty()
        if self.busy or i not in self.neighbours(e):
            return False
        self.cells[e], self.cells[i] = self.cells[i], 0
        self.moves += 1
        self.busy = self.solved()
        return True


def read_cells(board, faces):
    """The tile on each cell, found by its face; None while any cell shows something
    else than a known face or the grey of the empty cell."""
    cells = []
    s = 240 // board.n
    for i in range(board.n * board.n):
        x = board.origin[0] + (i % board.n) * s
        y = board.origin[1] + (i // board.n) * s
        if cell_state(board.img, x, y, s) == "empty":
            cells.append(0)
            continue
        face = board.cell(i)
        tile = next((t for t, f in faces.items() if f == face), None)
        if tile is None:
            return None
        cells.append(tile)
    return cells if cells.count(0) == 1 else None


def wait_cells(game, origin, n, faces, cells, what):
    """Waits until the board shows exactly these tiles on these cells."""
    seen = {}

    def probe():
        board = Board(game.capture(), origin, n, None)
        found = read_cells(board, faces)
        seen["cells"] = found if found is not None else describe_board(board.img, origin, n)
        return found == list(cells) and board

    return wait_until(probe, what + ": the board %s" % (list(cells),), seen=lambda: seen.get("cells"))


def rough_presses(model, count, rng, last=None):
    """count presses on the board, chosen against the model and played on it: about
    half on tiles that can move, the rest on tiles that cannot or on the empty cell.
    Many land on or just beside the previous press, so that the toolkit takes them as
    double clicks, also where the second one moves a tile. Returns [(cell, x, y)] in
    board coordinates."""
    s = 240 // model.n
    presses = []
    for _ in range(count):
        e = model.empty()
        movable = model.neighbours(e)
        if model.busy or rng.random() >= 0.55:
            cell = rng.randrange(model.n * model.n)
        else:
            cell = rng.choice(movable)
        x, y = press_point(model, cell, s, rng, last)
        model.press(cell)
        presses.append((cell, x, y))
        last = (cell, x, y)
    return presses


def press_point(model, cell, s, rng, last):
    left, top = (cell % model.n) * s, (cell // model.n) * s
    if last and rng.random() < 0.5:
        lcell, lx, ly = last
        if lcell == cell:
            return lx, ly
        # Just across the border from the previous press, within the toolkit's
        # double-click distance when that press was near the border itself.
        if lcell in model.neighbours(cell):
            x = min(max(lx, left), left + s - 1)
            y = min(max(ly, top), top + s - 1)
            return x, y
    if rng.random() < 0.4:  # near one of the cell's edges
        x, y = rng.randrange(left, left + s), rng.randrange(top, top + s)
        edge = rng.randrange(4)
        inset = rng.randrange(3)
        if edge == 0:
            x = left + inset
        elif edge == 1:
            x = left + s - 1 - inset
        elif edge == 2:
            y = top + inset
        else:
            y = top + s - 1 - inset
        return x, y
    return rng.randrange(left + 1, left + s - 1), rng.randrange(top + 1, top + s - 1)


def close_pairs(presses, model_before):
    """How many presses come within 4 pixels of the one before (double clicks to the
    toolkit), and how many of those move a tile."""
    model = Model(model_before.cells, model_before.n, model_before.moves)
    model.busy = model_before.busy
    pairs = moving = 0
    last = None
    for cell, x, y in presses:
        moved = model.press(cell)
        if last and abs(x - last[0]) <= 4 and abs(y - last[1]) <= 4:
            pairs += 1
            moving += moved
        last = (x, y)
    return pairs, moving


def play_burst(game, origin, presses):
    """All presses in one go, as fast as the X server takes them: one xdotool run
    with no pause anywhere. Returns the seconds it took to send them."""
    wx, wy = game.x.geometry(game.window)[:2]
    args = ["xdotool"]
    for _, x, y in presses:
        # xdotool waits 100 ms after each click unless told not to.
        args += ["mousemove", str(wx + origin[0] + x), str(wy + origin[1] + y), "click", "--delay", "0", "1"]
    started = time.monotonic()
    try:
        result = subprocess.run(args, env=game.x.env, capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("xdotool did not send %d presses within %d s" % (len(presses), TIMEOUT)) from None
    check(result.returncode == 0, "xdotool failed (%d): %s" % (result.returncode, result.stderr))
    return time.monotonic() - started


def memory(game):
    """(VmRSS, Pss) of the program, in kB."""
    game.assert_running()
    pid = game.proc.pid

    def field(path, name):
        with open(path) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
        raise Failure("no %s in %s" % (name, path))

    return field("/proc/%d/status" % pid, "VmRSS"), field("/proc/%d/smaps_rollup" % pid, "Pss")


def sanitized(exe):
    with open(exe, "rb") as f:
        return b"__asan_init" in f.read()


def memory_check(ctx, what, warm, after):
    grew = after[0] - warm[0]
    print(
        "%s: VmRSS %d kB after the warm-up, %d kB after (%+d kB); Pss %d kB -> %d kB (%+d kB)"
        % (what, warm[0], after[0], grew, warm[1], after[1], after[1] - warm[1])
    )
    if sanitized(ctx.exe):
        print("%s: memory not compared: AddressSanitizer keeps freed blocks in quarantine" % what)
        return
    check(
        grew <= RSS_MARGIN_KB,
        "%s: resident memory grew by %d kB (from %d kB to %d kB), more than %d kB"
        % (what, grew, warm[0], after[0], RSS_MARGIN_KB),
    )


# ---- scenarios


@under("openbox-direct")
def rough_clicks(ctx):
    """A thousand left clicks at full speed, checked against a model of the board: the
    board, the counter and the memory afterwards. The window manager passes presses
    straight through to the program, so that it is judged by all of them."""
    rng = seeded("rough_clicks")
    whole_pixel_glyphs(ctx)
    game = ctx.game().start()
    board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
    origin = board.origin
    faces = tile_faces(board, FIRST_BOARD)
    digits, board = learn_digits(game, board)

    # A fresh deal, read from the screen: the model starts from it.
    game.click_panel(START_BUTTON)
    wait_until(lambda: digits.shows(game.counter(game.capture()), 0), "the counter at 0 after Start")
    found = wait_until(
        lambda: read_cells(Board(game.capture(), origin, 3, None), faces), "a readable board after Start"
    )
    model = Model(found, 3)
    print("dealt:", found)

    def burst(count, what, solve_at=None):
        before = Model(model.cells, 3, model.moves)
        before.busy = model.busy
        if solve_at is None:
            presses = rough_presses(model, count, rng)
        else:
            # Random presses, the moves that solve the board, and more presses after the
            # win, which must all do nothing.
            presses = rough_presses(model, solve_at, rng)
            for cell in solve(tuple(model.cells)):
                presses.append((cell,) + press_point(model, cell, 80, rng, presses[-1]))
                check(model.press(cell), "test error: a solving move did not move")
            check(model.busy, "test error: the solving moves did not solve")
            presses += rough_presses(model, count - len(presses), rng, presses[-1])
        pairs, moving = close_pairs(presses, before)
        sent = play_burst(game, origin, presses)
        started = time.monotonic()
        sync_with_menu(game, *Board(None, origin, 3, None).center(4))
        wait_cells(game, origin, 3, faces, model.cells, "after %s" % what)
        shown = {}

        def counted():
            shown["picture"] = game.counter(game.capture())
            return digits.shows(shown["picture"], model.moves)

        wait_until(
            counted,
            "the counter to show %d after %s" % (model.moves, what),
            seen=lambda: "a count of %s" % digits.read(shown["picture"], 2 * model.moves + 100),
        )
        print(
            "%s: %d presses sent in %.2f s, handled %.2f s later; %d moves in all (%d in this burst), "
            "%d presses close to the one before (%d of them moving a tile), solved: %s"
            % (
                what,
                len(presses),
                sent,
                time.monotonic() - started,
                model.moves,
                model.moves - before.moves,
                pairs,
                moving,
                model.busy,
            )
        )
        check(game.running(), "the program ended during %s" % what)

    burst(100, "the warm-up burst")
    warm = memory(game)
    burst(1000, "the burst of a thousand", solve_at=850)
    memory_check(ctx, "rough_clicks", warm, memory(game))
    game.close_and_wait()


def rough_sizes(ctx):
    """A hundred sizes chosen from the menu in a row, as fast as the menu opens: the last
    one shows and is recorded, and the memory stays."""
    rng = seeded("rough_sizes")
    game = ctx.game().start()
    board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
    state = {"shown": 3, "changes": 0}

    def choose(n, index):
        choose_size(game, board, n, arrows=index % 3 == 2)  # every third by the arrow keys
        if n != state["shown"]:
            state.update(shown=n, changes=state["changes"] + 1)

    def run(sizes, what):
        started = time.monotonic()
        for index, n in enumerate(sizes):
            choose(n, index)
        took = time.monotonic() - started
        n = sizes[-1]
        left, top, s = board_layout(n)
        wait_bounds(game, left, top, n * s)
        wait_board(game, n, placed=True, what="a %dx%d board after %s" % (n, n, what))
        wait_size_recorded(game, n, what)
        check(game.running(), "the program ended during %s" % what)
        print(
            "%s: %d sizes chosen in %.1f s (%.2f s each), %d of them a change; last %dx%d"
            % (what, len(sizes), took, took / len(sizes), state["changes"], n, n)
        )

    warm_up = rng.sample(range(3, 9), 6) + rng.sample(range(3, 9), 6)  # each size twice
    run(warm_up, "the warm-up")
    warm = memory(game)
    state["changes"] = 0
    sizes = []
    while len(sizes) < 100:
        n = sizes[-1] if sizes and rng.random() < 0.2 else rng.randint(3, 8)  # some repeats
        sizes.append(n)
    print("sizes:", " ".join(map(str, sizes)))
    run(sizes, "a hundred sizes")
    memory_check(ctx, "rough_sizes", warm, memory(game))
    game.close_and_wait()
    check(game.setting("Options", "Slide Size") == str(sizes[-1]), "Slide Size after close: %s" % game.ini())


# ---- a whole session of the sanitized program

SUPPRESSIONS = os.path.join(REPO, "tests", "e2e", "lsan.supp")


@sanitizer_only
def leaks(ctx):
    """The sanitized program through a whole session: deal, moves, a win, a size change
    and the sound switch, closed through the window manager. LeakSanitizer, which
    checks at exit, must find nothing, and the program must end with code 0."""
    check(sanitized(ctx.exe), "%s is not built with AddressSanitizer (SLIDE_SANITIZE=ON)" % ctx.exe)
    logs = os.path.join(ctx.out, "sanitizer")
    os.makedirs(logs, exist_ok=True)
    # Set in the session's environment, which every program of the session gets; the
    # tools are not sanitized and ignore them. atexit=1: the runtime's exit statistics,
    # printed by an exit handler that runs after the leak check (a leak ends the
    # program before them), show that the check ran and passed.
    env = ctx.x.env
    env["ASAN_OPTIONS"] = (
        "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:atexit=1:log_path=%s/asan" % logs
        + os.environ.get("ROUGH_ASAN_OPTIONS", "")
    )
    env["UBSAN_OPTIONS"] = "halt_on_error=1:print_stacktrace=1:log_path=%s/ubsan" % logs
    env["LSAN_OPTIONS"] = "print_suppressions=1:suppressions=" + SUPPRESSIONS

    game = ctx.game().start()
    board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
    for cell in solve(FIRST_BOARD):
        board = move(game, board, cell)
    game.activate()
    game.x.key("D")
    board = move(game, board, 5)
    game.click_panel(START_BUTTON)
    board = wait_board(game, 3)
    board = move(game, board, next(board.neighbours(board.empty)))
    toggle_sound(game)
    choose_size(game, board, 4)
    board = wait_board(game, 4, placed=True)
    move(game, board, next(board.neighbours(board.empty)), placed=True)
    game.close()
    game.wait_exit(code=None)  # the sanitizers' reports come first

    reports = {}
    for path in sorted(glob.glob(os.path.join(logs, "*"))):
        with open(path, errors="replace") as f:
            reports[path] = f.read()
    bad = [p for p, t in reports.items() if "ERROR:" in t or "runtime error" in t or "SUMMARY:" in t]
    for path in bad:
        print("%s:\n%s" % (path, reports[path].strip()))
    check(not bad, "the sanitizers reported: %s" % ", ".join(bad))
    check(game.proc.returncode == 0, "the program ended with code %d" % game.proc.returncode)
    check(
        any("AddressSanitizer exit stats" in t for t in reports.values()),
        "no exit statistics from AddressSanitizer in %s: the check at exit did not run" % logs,
    )
    for text in reports.values():
        if "Suppressions used:" in text:
            lines = text[text.index("Suppressions used:") :].splitlines()[1:]
            used = [line for line in lines[1:] if line.strip() and not line.startswith("---")]
            print("suppressed (third-party, see %s):\n%s" % (SUPPRESSIONS, "\n".join(used)))
    print("LeakSanitizer found no leak; the program ended with code 0")


SCENARIOS = {
    "rough_clicks": rough_clicks,
    "rough_sizes": rough_sizes,
    "leaks": leaks,
}
