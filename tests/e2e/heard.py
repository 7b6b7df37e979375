"""Playing by ear: Orca, the screen reader, on a private session bus, with its speech
read from its debug log (speech-dispatcher renders it with espeak-ng into nothing)."""

import json
import os
import re
import shutil
import subprocess

from access import APP, ScreenReader, probe_python, read_counter, wait_view
from harness import START_BUTTON, TIMEOUT, Failure, check, end_proc, shares, wait_until
from play import FIRST_BOARD, solve, wait_board

HERE = os.path.dirname(os.path.abspath(__file__))

# speech-dispatcher's configuration: one output module, espeak-ng writing to /dev/null.
SPEECHD_CONF = """LogLevel 3
Timeout 0
AudioOutputMethod "libao"
AddModule "espeak-ng-null" "sd_generic" "espeak-ng-null.conf"
DefaultModule espeak-ng-null
DefaultLanguage "{lang}"
"""
ESPEAK_NULL_CONF = """GenericExecuteSynth "printf %s \\'$DATA\\' | espeak-ng -v {lang} -s $RATE -q --stdin -w /dev/null"
GenericCmdDependency "espeak-ng"
GenericLanguage "{lang}" "{lang}" "utf-8"
AddVoice "{lang}" "MALE1" "{lang}"
"""
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'\s*[\[{]")


class Orca:
    """speech-dispatcher and Orca, in a home of their own, on the probe's session bus."""

    def __init__(self, x, reader, logdir, lang="en", locale=None, ready="Screen reader on."):
        """lang: the voice's language; locale: the session's LANG, for Orca's own words,
        which then say ready when it has started."""
        for tool in ("orca", "speech-dispatcher", "espeak-ng"):
            check(shutil.which(tool), "tool missing: %s (scripts/deps.sh installs it)" % tool)
        home = os.path.join(x.runtime_dir, "orca-home")
        run = os.path.join(home, "run")
        conf = os.path.join(home, "config", "speech-dispatcher")
        os.makedirs(os.path.join(conf, "modules"), exist_ok=True)
        os.makedirs(run, mode=0o700, exist_ok=True)
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF.replace("{lang}", lang))
        with open(os.path.join(conf, "modules", "espeak-ng-null.conf"), "w") as f:
            f.write(ESPEAK_NULL_CONF.replace("{lang}", lang))
        with open(os.path.join(home, ".libao"), "w") as f:
            f.write("default_driver=null\n")  # sound icons, if any, go nowhere too
        env = dict(x.env, DBUS_SESSION_BUS_ADDRESS=reader.address, HOME=home, XDG_RUNTIME_DIR=run)
        if locale:
            env["LANG"] = locale
        self.ready = ready
        for var in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env[var] = os.path.join(home, var.split("_")[1].lower())
        self.procs = []
        try:
            self._launch(env, conf, run, logdir)
        except BaseException:
            self.stop()  # nothing of it outlives a failed start
            raise

    def _launch(self, env, conf, run, logdir):
        socket = os.path.join(run, "speech-dispatcher", "speechd.sock")
        self._start(
            ["speech-dispatcher", "-s", "-t", "0", "-C", conf, "-c", "unix_socket", "-S", socket, "-L", logdir],
            env,
            os.path.join(logdir, "speech-dispatcher.out"),
        )
        wait_until(lambda: os.path.exists(socket), "speech-dispatcher's socket")
        self.log = os.path.join(logdir, "orca-debug.log")
        self._start(
            [probe_python(), os.path.join(HERE, "orca_logged.py"), self.log],
            env,
            os.path.join(logdir, "orca.out"),
        )
        self.wait_said(self.ready, 0, timeout=3 * TIMEOUT)

    def _start(self, args, env, out):
        with open(out, "wb") as f:
            proc = subprocess.Popen(args, env=env, stdout=f, stderr=subprocess.STDOUT, start_new_session=True)
        self.procs.append(proc)

    def spoken(self):
        """Everything Orca has spoken, in order."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, errors="replace") as f:
            return [m.group(1) for m in map(SPOKEN.search, f) if m]

    def mark(self):
        return len(self.spoken())

    def wait_said(self, text, since, timeout=None):
        """Waits until Orca has spoken text (its full stop aside) after the first since
        utterances; returns the utterances since then, up to and with that one."""
        def found(said):
            for i, line in enumerate(said):
                if line.rstrip(". ") == text.rstrip(". "):
                    return said[: i + 1]
            return None

        return self.wait_until_said(found, since, "Orca to say %r" % text, timeout)

    def floods(self):
        """What Orca's log says of events it dropped from its queue for a flood. (On a
        busy machine Orca may also leave a change of a place it is not reading
        unprocessed, which loses nothing: its cache has taken the change already.)"""
        with open(self.log, errors="replace") as f:
            return [line.strip() for line in f if "Pruning event queue" in line]

    def next_said(self, since, timeout=None):
        """Waits for the next utterance after the first since, and returns it."""
        return self.wait_until_said(lambda said: said[0] if said else None, since, "Orca to say anything", timeout)

    def wait_idle(self):
        """Waits until Orca has taken every event it queued (by its log)."""

        def idle():
            with open(self.log, errors="replace") as f:
                text = f.read()
            return text.count("EVENT MANAGER: Queueing ") <= text.count("EVENT MANAGER: Dequeued ")

        wait_until(idle, "Orca to take every event it queued")

    def wait_until_said(self, found, since, what, timeout=None):
        seen = {}

        def probe():
            for proc in self.procs:
                if proc.poll() is not None:
                    raise Failure("%s ended (see %s)" % (proc.args[0], self.log))
            said = seen["said"] = self.spoken()[since:]
            return found(said)

        return wait_until(probe, what, timeout=timeout, seen=lambda: seen.get("said", "nothing yet"))

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                end_proc(proc, True, grace=5)


def place(cell, n=3):
    return "row %d, column %d" % (cell // n + 1, cell % n + 1)


# The key that slides the tile at (its cell) - (the empty cell) into it, on a 3 x 3 board.
ARROW_FOR_OFFSET = {1: "Left", -1: "Right", 3: "Up", -3: "Down"}
# Orca's flat review on the desktop keyboard: the current line, the next one and the
# one before.
REVIEW_LINE, REVIEW_NEXT, REVIEW_PREVIOUS = "KP_Up", "KP_Prior", "KP_Home"


# The menu's items, top to bottom, and those that are ticked or not: the sizes and Sound.
MENU = ["%dx%d" % (k, k) for k in range(3, 9)] + ["Save", "Open", "Sound"]
CHECK_ITEMS = MENU[:6] + ["Sound"]


def walk_menu(game, orca, size, steps):
    """Walks down the open menu one item at a time, as a player does, each item read
    before the next key: its name, then "checked" for the size in play and Sound (on),
    "not checked" for the other sizes, and neither for Save and Open, which are plain
    items."""
    for item in MENU[:steps]:
        mark = orca.mark()
        game.x.key("Down")
        said = orca.wait_until_said(
            lambda lines: next((line for line in lines if line.startswith(item)), None), mark, "Orca to read %s" % item
        )
        ticked = item in ("Sound", "%dx%d" % (size, size))
        state = "not checked" if "not checked" in said else "checked" if re.search(r"\bchecked\b", said) else None
        want = ("checked" if ticked else "not checked") if item in CHECK_ITEMS else None
        check(state == want, "the menu item %s reads %r, not as %s" % (item, said, want or "a plain item"))


def read_board_by_ear(game, reader, orca, n, since):
    """After a new n x n board was announced: the board the screen shows, read through
    the table interface, cell by cell, and row by row in flat review, which must agree
    with it, the empty cell included; by then Orca has said the new board once since
    its first since utterances."""
    shown = wait_board(game, n)
    view = wait_view(
        reader,
        "the %dx%d board's cells with the empty cell where the screen shows it" % (n, n),
        lambda v: v.tiles().get("empty") == place(shown.empty, n) and len(v.tiles()) == n * n,
    )
    table = reader.ask(op="table", app=APP, path=view.board_path)
    check(table["rows"] == n and table["columns"] == n, "the %dx%d board's table has %s" % (n, n, table))
    names = [cell["name"] for row in table["cells"] for cell in row]
    check(
        sorted(names) == sorted([str(k) for k in range(1, n * n)] + ["empty"]) and names.index("empty") == shown.empty,
        "the table reads %s; the screen shows the empty cell at %d" % (names, shown.empty),
    )
    for r, row in enumerate(table["cells"]):
        for c, cell in enumerate(row):
            check(cell["description"] == place(r * n + c, n), "cell %d,%d of %dx%d reads %s" % (r, c, n, n, cell))
    # The game tells a screen reader of a new board a few changes at a time: review
    # reads it from the top again until it reads every row as the table does. (On a busy
    # machine Orca may answer a key too late, and the game then takes it as an arrow:
    # each reading compares with the board and count as they are then.)
    reviews = []

    def key(name):
        """Presses a review key once Orca is idle, and returns what it then says, or
        "": a key Orca answers too late reaches the game instead, where it may say
        nothing."""
        orca.wait_idle()
        mark = orca.mark()
        game.x.key(name)
        try:
            return orca.next_said(mark, timeout=TIMEOUT / 10)
        except Failure:
            return ""

    def reviewed():
        heard = []
        for _ in range(n + 2):  # up to the buttons' line first: review may stand anywhere
            heard.append(key(REVIEW_PREVIOUS if heard else REVIEW_LINE))
            if heard[-1].startswith("Start Options"):
                break
        table = reader.ask(op="table", app=APP, path=view.board_path)["cells"]
        lines = ["Start Options %s" % read_counter(reader)] + [" ".join(cell["name"] for cell in row) for row in table]
        if heard[-1].rstrip(". ") == lines[0]:
            for line in lines[1:]:
                heard.append(key(REVIEW_NEXT))
                if heard[-1].rstrip(". ") != line:
                    break
            else:
                return True
        reviews.append(heard)
        return False

    wait_until(
        reviewed,
        "review to read the %dx%d board row by row as the table does" % (n, n),
        timeout=3 * TIMEOUT,
        seen=lambda: reviews[-3:],
    )
    said = orca.spoken()[since:]
    news = [line for line in said if line.startswith("New ")]
    check(len(news) == 1, "the new board was announced %d times: %s" % (len(news), said))


# Orca is heavy, and speaks at its own pace: one at a time, so that a run beside
# another is never starved into dropping events.
@shares("orca")
def orca_hears_the_game(ctx):
    """With Orca: the board read row by row in flat review, each move of the first board
    spoken (arrow keys and the press action by turns), the win with its count once,
    "D", Start's deal; the board through the table interface; Tab still moving between
    Start and Options alone; then sizes 4, 8 and 3 taken from the menu by keyboard and
    Start's deal at 8 x 8, each said once, with every cell of the new board read in
    review and through the table interface."""
    reader = ScreenReader(ctx.x, ctx.out)
    orca = None
    try:
        reader.ask(op="enable")  # as a desktop does when its screen reader is on
        orca = Orca(ctx.x, reader, ctx.out)
        game = ctx.game()
        game.launcher = ["env", "DBUS_SESSION_BUS_ADDRESS=" + reader.address]
        game.start()
        wait_board(game, 3, empty=FIRST_BOARD.index(0))
        said = orca.wait_said("Start push button", 0, timeout=3 * TIMEOUT)
        game.activate()
        wait_view(reader, "the first board's cells", lambda v: len(v.tiles()) == 9)
        check(not any(line.startswith("New ") for line in said), "the start-up deal was announced: %s" % said)

        # Flat review reads the board row by row, the empty cell included.
        mark = orca.mark()
        game.x.key(REVIEW_LINE)
        orca.wait_said("Start Options Moves: 0", mark)
        rows = [FIRST_BOARD[r * 3 : r * 3 + 3] for r in range(3)]
        for row in rows:
            mark = orca.mark()
            game.x.key(REVIEW_NEXT)
            orca.wait_said(" ".join(str(k) if k else "empty" for k in row), mark)

        # The first board solved by the arrow keys and the press action by turns; each
        # move is spoken, and the last with the win and its count.
        cells = list(FIRST_BOARD)
        path = solve(FIRST_BOARD)
        for step, cell in enumerate(path):
            empty = cells.index(0)
            tile = cells[cell]
            mark = orca.mark()
            if step % 2:
                view = wait_view(reader, "the board", lambda v: str(tile) in v.tiles())
                done = reader.ask(op="act", app=APP, path=view.tile_path(str(tile)), action="Press")
                check(done.get("done"), "the press on tile %d was refused: %s" % (tile, done))
            else:
                game.x.key(ARROW_FOR_OFFSET[cell - empty])
            cells[empty], cells[cell] = tile, 0
            spoken = "%d, %s" % (tile, place(empty))
            if step == len(path) - 1:
                spoken += ". Solved in %d moves" % len(path)
            orca.wait_said(spoken, mark)
        wait_board(game, 3, empty=8, what="the board solved")
        wins = [line for line in orca.spoken() if "Solved in" in line]
        check(len(wins) == 1, "the win was spoken %d times: %s" % (len(wins), wins))

        # "D" sets the count back, and says so.
        mark = orca.mark()
        game.x.key("D")
        orca.wait_said("Moves: 0", mark)

        # Start, which has kept the focus all along, deals: "New 3 by 3 board".
        mark = orca.mark()
        game.x.key("space")
        orca.wait_said("New 3 by 3 board", mark)
        dealt = wait_board(game, 3)

        # The table interface reads the new deal as the screen shows it.
        view = wait_view(reader, "the new deal's cells", lambda v: v.tiles().get("empty") == place(dealt.empty))
        table = reader.ask(op="table", app=APP, path=view.board_path)
        check(table["rows"] == 3 and table["columns"] == 3, "the table has %s" % table)
        names = [cell["name"] for row in table["cells"] for cell in row]
        check(
            sorted(names) == sorted([str(k) for k in range(1, 9)] + ["empty"]) and names.index("empty") == dealt.empty,
            "the table reads %s; the screen shows the empty cell at %d" % (names, dealt.empty),
        )
        for r, row in enumerate(table["cells"]):
            for c, cell in enumerate(row):
                check(cell["description"] == place(r * 3 + c), "cell %d,%d reads %s" % (r, c, cell))
        check(view.tiles() == {cell["name"]: cell["description"] for row in table["cells"] for cell in row},
              "the table and the children disagree: %s / %s" % (table, view.tiles()))

        # The focus never moved: Tab goes to Options, and back to Start.
        for button in ("Options", "Start"):
            mark = orca.mark()
            game.x.key("Tab")
            orca.wait_said("%s push button" % button, mark)

        # Sizes chosen from the menu by keyboard: each new board is said once, and then
        # review and the table interface read every cell of it as the screen shows it.
        # At 8 x 8 Start deals again, and review follows that deal too.
        mark = orca.mark()
        game.x.key("Tab")
        orca.wait_said("Options push button", mark)
        size = 3
        for n in (4, 8, 3):
            mark = orca.mark()
            game.x.key("space")
            game.wait_menu_open()
            walk_menu(game, orca, size, n - 2)
            game.x.key("Return")
            game.wait_menu_closed()
            size = n
            orca.wait_said("New %d by %d board" % (n, n), mark)
            read_board_by_ear(game, reader, orca, n, mark)
            if n == 8:
                mark = orca.mark()
                game.x.key("shift+Tab")
                orca.wait_said("Start push button", mark)
                game.x.key("space")
                orca.wait_said("New 8 by 8 board", mark)
                read_board_by_ear(game, reader, orca, 8, mark)
                mark = orca.mark()
                game.x.key("Tab")
                orca.wait_said("Options push button", mark)
        # Every item of the menu, as Orca reads it: the sizes and Sound ticked or not,
        # Save and Open plain.
        game.x.key("space")
        game.wait_menu_open()
        walk_menu(game, orca, 3, len(MENU))
        game.x.key("Escape")
        game.wait_menu_closed()

        floods = orca.floods()
        check(not floods, "Orca was flooded with events: %s" % floods[:5])
        game.close_and_wait()
    finally:
        if orca:
            orca.stop()
        reader.close()


@shares("orca")
def early_start_heard(ctx):
    """Start pressed at once when the window shows, before the start-up has read the
    settings, by the mouse and by a screen reader's press: Orca hears of no board of 0
    by 0 and of no win; a press of Start once the board is there is heard as a new
    board, as always. (A screen reader's press clicks a moment after it is made, and may
    then come after the start-up, and deal: that board is heard too.)"""
    reader = ScreenReader(ctx.x, ctx.out)
    orca = None
    try:
        reader.ask(op="enable")
        orca = Orca(ctx.x, reader, ctx.out)
        game = ctx.game()
        game.launcher = ["env", "DBUS_SESSION_BUS_ADDRESS=" + reader.address]
        # The screen reader presses Start as soon as it finds it: asked before the game
        # starts, answered once pressed. Whether the tiles were there yet is printed (a
        # loaded machine may let the start-up come first).
        reader.proc.stdin.write(json.dumps({"op": "press soon", "app": APP, "name": "Start", "board": "Board"}) + "\n")
        reader.proc.stdin.flush()
        game.start()
        game.click_panel(START_BUTTON)
        done = json.loads(reader._line())
        check(done.get("done"), "no press of Start by the screen reader: %s" % done)
        # Before the start-up the board holds the first tile alone, the others' template.
        early = done["board cells before"] <= 1
        print("a screen reader pressed Start while the board had no tiles yet: %s (%s)" % (early, done))
        wait_board(game, 3)
        orca.wait_said("Start push button", 0, timeout=3 * TIMEOUT)
        # Orca does hear the game's announcements: Start, now, deals a new board.
        mark = orca.mark()
        game.activate()
        game.click_panel(START_BUTTON)
        orca.wait_said("New 3 by 3 board", mark)
        said = orca.spoken()
        check(not any("0 by 0" in line for line in said), "Orca heard of a board of 0 by 0: %s" % said)
        # A press that came after the start-up (printed above) deals, and is heard, too.
        news = [line.rstrip(". ") for line in said if line.startswith("New ") or "Solved" in line]
        check(
            set(news) == {"New 3 by 3 board"} and len(news) <= 2,
            "Orca heard, of the boards: %s (all: %s)" % (news, said),
        )
        game.close_and_wait()
    finally:
        if orca:
            orca.stop()
        reader.close()


SCENARIOS = {
    "orca_hears_the_game": orca_hears_the_game,
    "early_start_heard": early_start_heard,
}
