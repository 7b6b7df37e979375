"""Playing without the mouse: the arrow keys, and a screen reader's view of the window
over AT-SPI."""

import json
import os
import subprocess
import sys

from harness import CLICK, TIMEOUT, WIN, Failure, check, wait_until
from play import (
    FIRST_BOARD,
    Board,
    check_solved_faces,
    check_still_solved,
    choose_size,
    dismiss,
    reset_count,
    solve,
    sync_with_menu,
    tile_faces,
    wait_board,
    wait_error_box,
    wait_picture,
)

# The key that slides the tile at (cell of the tile) - (the empty cell) into it, on a
# 3 x 3 board: Left takes the tile to the right of the empty cell, Up the one below.
ARROW_FOR_OFFSET = {1: "Left", -1: "Right", 3: "Up", -3: "Down"}


def arrow_keys(ctx):
    """The first board solved with the arrow keys alone while Start has the focus: the
    win cue, no move after the win, "D" letting the arrows move again, and Start still
    taking Space at the end."""
    game = ctx.game().start()
    board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
    counter0 = game.counter(board.img)
    faces = tile_faces(board, FIRST_BOARD)
    game.wait_cue(CLICK, "click (the start-up deal)")
    game.activate()

    counter1 = None
    path = solve(FIRST_BOARD)
    for step, cell in enumerate(path):
        # The main block's arrows and the keypad's by turns.
        key = ("KP_" if step % 2 else "") + ARROW_FOR_OFFSET[cell - board.empty]
        before = game.sound_size()
        game.x.key(key)
        board = wait_board(
            game, 3, empty=cell, what="%s to slide the tile on cell %d into the empty cell" % (key, cell)
        )
        if step < len(path) - 1:  # the winning move's click is cut off by the win cue
            game.wait_cue(CLICK, "click of the move by %s" % key, start=before)
        if counter1 is None:
            counter1 = wait_until(
                lambda: (c := game.counter(game.capture())) != counter0 and c, "the counter to count the first arrow"
            )
    win_end = game.wait_cue(WIN, "win", start=before)
    ctx.keep("solved-by-arrows.png", board.img)
    check_solved_faces(board, faces)
    counter_won = game.counter(board.img)

    # Solved: an arrow that would move a tile moves nothing and makes no sound.
    game.x.key("Down")
    sync_with_menu(game, *board.center(0))
    check_still_solved(game, board, counter_won, win_end, "Down")

    # "D", and the arrows move again, counting from 0.
    reset_count(game, counter0)
    game.x.key("KP_Down")
    board = wait_board(game, 3, empty=5, what="KP_Down after D to bring tile 6 down")
    wait_picture(game, game.counter, counter1, "the counter to show 1 after the first arrow that follows D")

    # Start has kept the focus through all of it: Space deals (the counter goes back to
    # 0, and the deal clicks); Tab then gives Options the focus, and Space opens its menu.
    before = game.sound_size()
    game.x.key("space")
    wait_picture(game, game.counter, counter0, "Space on Start to deal and set the counter to 0")
    game.wait_cue(CLICK, "click of the deal by Space", start=before)
    check(not game.popups(), "Space opened the menu: Options had the focus, not Start")
    game.x.key("Tab")
    game.x.key("space")
    game.wait_menu_open()
    game.x.key("Escape")
    game.wait_menu_closed()
    game.close_and_wait()


# ---- the screen reader


def probe_python():
    """Debian's python3, where python3-pyatspi lives (the suite may run under another)."""
    for candidate in ("/usr/bin/python3", sys.executable):
        if subprocess.run([candidate, "-c", "import pyatspi"], capture_output=True).returncode == 0:
            return candidate
    raise Failure("no python3 with pyatspi (scripts/deps.sh installs python3-pyatspi)")


class ScreenReader:
    """atspi_probe.py under dbus-run-session: a private session bus, on which the game's
    accessibility bus and registry start, and a client that reads what they say."""

    REPLY = "atspi-probe: "

    def __init__(self, x, logdir):
        self.log = open(os.path.join(logdir, "atspi-bus.log"), "w")
        probe = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")
        self.proc = subprocess.Popen(
            ["dbus-run-session", "--", probe_python(), probe],
            env=x.env,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=self.log,
            text=True,
        )
        self.address = self._line()
        check(self.address.startswith("unix:"), "no session bus address from the probe: %r" % self.address)

    def _line(self):
        """The probe's next line; lines that the bus's services print are logged."""
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise Failure("the AT-SPI probe ended (see %s)" % self.log.name)
            if line.startswith(self.REPLY):
                return line[len(self.REPLY) :].strip()
            self.log.write(line)

    def ask(self, **request):
        self.proc.stdin.write(json.dumps(request) + "\n")
        self.proc.stdin.flush()
        reply = json.loads(self._line())
        check("error" not in reply, "the AT-SPI probe failed: %s" % reply.get("error"))
        return reply

    def launcher(self):
        """The prefix that starts the game on this bus with its accessibility on."""
        return ["env", "DBUS_SESSION_BUS_ADDRESS=" + self.address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"]

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(TIMEOUT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def find(node, predicate, path=()):
    """The first object under node that satisfies predicate, as (object, child path)."""
    if predicate(node):
        return node, list(path)
    for i, child in enumerate(node["children"]):
        found = find(child, predicate, path + (i,))
        if found:
            return found
    return None


class View:
    """One reading of the game's tree: its window, the board and the counter."""

    def __init__(self, tree, board="Board", counter="Moves: "):
        """board, counter: the board's name and the counter's, in the game's language."""
        self.tree = tree
        window = tree["children"][0] if tree and tree["children"] else None
        self.window = window
        found = find(window, lambda n: n["name"] == board, (0,)) if window else None
        self.board, self.board_path = found if found else (None, None)
        counter = find(window, lambda n: n["name"].startswith(counter)) if window else None
        self.counter = counter[0] if counter else None

    def tiles(self):
        """{name: description} of the board's children: the tiles, and the empty cell."""
        return {t["name"]: t["description"] for t in self.board["children"]} if self.board else {}

    def tile_path(self, name):
        names = [t["name"] for t in self.board["children"]]
        return self.board_path + [names.index(name)]

    def describe(self):
        if not self.window:
            return "no window"
        return "window %r, counter %r, tiles %s" % (
            self.window["name"],
            self.counter and self.counter["name"],
            sorted(self.tiles().items()),
        )


# A screen reader knows the program by the toolkit's application name, its application id.
APP = os.environ.get("SLIDE_APP_ID", "org.slidepuzzle.SlidePuzzle")


def place(cell, n):
    return "row %d, column %d" % (cell // n + 1, cell % n + 1)


def wait_view(reader, what, predicate, **names):
    """Waits until the game's tree satisfies predicate; returns that reading. names: the
    View's names of the board and the counter, for a game in another language."""
    seen = {}

    def probe():
        view = View(reader.ask(op="tree", app=APP)["tree"], **names)
        seen["view"] = view
        return view if view.board and predicate(view) else None

    return wait_until(probe, what, seen=lambda: seen["view"].describe() if "view" in seen else "nothing yet")


def wait_events(reader, what, wanted):
    """Waits until every (type, name, description) in wanted has been announced."""
    heard = []

    def probe():
        heard.extend(reader.ask(op="events")["events"])
        got = {(e["type"].rsplit(":", 1)[-1], e.get("name"), e.get("description")) for e in heard}
        return all(w in got for w in wanted)

    wait_until(probe, what, seen=lambda: heard)


def screen_reader(ctx):
    """Through AT-SPI: the cells' names and places, "Moves: N" after moves, the changes
    announced, a tile's press moving it, only the tiles in play on the board, the tiles
    that come and go with a size announced to a reader that keeps what it read, and a
    press on a tile a client kept from a larger board moving nothing."""
    reader = ScreenReader(ctx.x, ctx.out)
    try:
        # Listening before the game starts: it learns of the listener as it joins the bus.
        reader.ask(op="listen")
        game = ctx.game()
        game.launcher = reader.launcher()
        game.start()
        board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
        expected = {str(k): place(FIRST_BOARD.index(k), 3) for k in range(1, 9)}
        expected["empty"] = place(FIRST_BOARD.index(0), 3)
        view = wait_view(
            reader, "the first board's eight tiles, the empty cell, and their places", lambda v: v.tiles() == expected
        )
        check(view.window["name"] == "Slide Puzzle", "the window reads %r" % view.window["name"])
        check(view.counter and view.counter["name"] == "Moves: 0", "the counter reads: %s" % view.describe())
        check(view.board["role"] == "table", "the board's role is %r" % view.board["role"])
        for tile in view.board["children"]:
            if tile["name"] == "empty":
                check(tile["role"] == "table cell" and not tile["actions"], "the empty cell reads %s" % tile)
                continue
            check(tile["role"] == "push button", "tile %s has the role %r" % (tile["name"], tile["role"]))
            check("Press" in tile["actions"], "tile %s offers %s" % (tile["name"], tile["actions"]))
        reader.ask(op="events")  # what the start-up announced

        # An arrow: the tile's new place and the count are read, and both announced.
        game.activate()
        game.x.key("Left")
        board = wait_board(game, 3, empty=8, what="Left to slide tile 6 into the empty cell")
        wait_moved(reader, "6", "row 3, column 2", 1)

        # A tile's press slides it as a click would: the player sees it move.
        view = wait_view(reader, "the board", lambda v: True)
        done = reader.ask(op="act", app=APP, path=view.tile_path("4"), action="Press")
        check(done.get("done"), "the press on tile 4 was refused: %s" % done)
        board = wait_board(game, 3, empty=5, what="tile 4 to slide down after its press")
        wait_moved(reader, "4", "row 3, column 3", 2)

        # A press on a tile that cannot move changes nothing.
        reader.ask(op="act", app=APP, path=view.tile_path("1"), action="Press")
        sync_with_menu(game, *board.center(0))
        check(read_counter(reader) == "Moves: 2", "a press on tile 1 counted a move")
        wait_picture(
            game,
            lambda img: Board(img, board.origin, 3, 5).picture(),
            board.picture(),
            "the board to stay as it was after a press on tile 1",
        )

        # Size 4: fifteen tiles in play, whose places leave free the cell seen empty, which
        # is the empty cell's place. A reader that keeps what it read is told of the tiles
        # that came on the board.
        reader.ask(op="events")
        choose_size(game, board, 4)
        four = wait_board(game, 4, placed=True)
        names = {str(k) for k in range(1, 16)} | {"empty"}
        view = wait_view(reader, "fifteen tiles on the 4x4 board", lambda v: set(v.tiles()) == names)
        tiles = {name: where for name, where in view.tiles().items() if name != "empty"}
        free = {place(i, 4) for i in range(16)} - set(tiles.values())
        check(
            free == {place(four.empty, 4)} == {view.tiles()["empty"]} and len(view.board["children"]) == 16,
            "the places read leave free %s, the empty cell reads %s; the screen shows the empty cell at %s"
            % (free, view.tiles()["empty"], place(four.empty, 4)),
        )
        check(view.counter["name"] == "Moves: 0", "the counter after the deal reads %r" % view.counter["name"])
        wait_shown(reader, "tiles 9 to 15 to be announced added to the board", range(9, 16), 1)

        # A client keeps the 4x4 board's cells; back at size 3, tiles 9 to 15 are announced
        # taken from the board, and the client's presses on them move nothing and count nothing.
        held = reader.ask(op="hold", app=APP, path=view.board_path)["paths"]
        choose_size(game, four, 3)
        three = wait_board(game, 3, placed=True)
        wait_shown(reader, "tiles 9 to 15 to be announced taken from the board", range(9, 16), 0, held)
        for k in range(9, 16):
            done = reader.ask(op="press held", name=str(k))
            check(not done["done"], "the press on tile %d, parked off the 3x3 board, was taken" % k)
        sync_with_menu(game, *three.center(0))
        check(read_counter(reader) == "Moves: 0", "a press on a parked tile counted a move")
        wait_picture(
            game,
            lambda img: Board(img, three.origin, 3, three.empty).picture(),
            three.picture(),
            "the 3x3 board to stay as it was after the presses on parked tiles",
        )
        game.close_and_wait()
    finally:
        reader.close()


INT_MIN, INT_MAX = -(2**31), 2**31 - 1
# Places and child indexes off a 4 x 4 board, as a client that kept a larger board's, or
# a careless one, asks for them.
OFF_PLACES = [(-1, -1), (0, 4), (0, -1), (4, 0), (4, 4), (1000, 1000), (INT_MIN, INT_MAX)]
OFF_INDEXES = [-1, 16, 17, 1000, INT_MIN, INT_MAX]
ODD_OFFSETS = [-1, 1000, INT_MIN, INT_MAX]
BAD_COORDS = 99  # no such kind of coordinates


def odd_calls():
    """(interface, method, signature, arguments) of every method of the interfaces the
    game's objects offer, with arguments out of range."""
    a = "org.a11y.atspi."
    calls = []
    for r, c in OFF_PLACES:
        for method in ("IsSelected", "GetRowExtentAt", "GetColumnExtentAt", "GetAccessibleAt", "GetIndexAt"):
            calls.append((a + "Table", method, "(ii)", [r, c]))
    for i in OFF_INDEXES:
        for method in (
            "GetRowAtIndex", "GetColumnAtIndex", "GetRowColumnExtentsAtIndex", "GetRowHeader", "GetColumnHeader",
            "GetRowDescription", "GetColumnDescription", "IsRowSelected", "IsColumnSelected", "AddRowSelection",
            "AddColumnSelection", "RemoveRowSelection", "RemoveColumnSelection",
        ):
            calls.append((a + "Table", method, "(i)", [i]))
        calls += [(a + "Accessible", "GetChildAtIndex", "(i)", [i])]
        for method in ("DoAction", "GetName", "GetDescription", "GetKeyBinding", "GetLocalizedName"):
            calls.append((a + "Action", method, "(i)", [i]))
    for method in ("GetRowSpan", "GetColumnSpan", "GetPosition", "GetRowColumnSpan", "GetTable"):
        calls.append((a + "TableCell", method, None, []))
    for method in ("GetCaption", "GetSummary", "GetNRows", "GetNColumns", "GetSelectedRows", "GetSelectedColumns"):
        calls.append((a + "Table", method, None, []))
    for o in ODD_OFFSETS:
        calls += [
            (a + "Text", "GetText", "(ii)", [o, -o if o > INT_MIN else 0]),
            (a + "Text", "GetCharacterAtOffset", "(i)", [o]),
            (a + "Text", "GetTextAtOffset", "(iu)", [o, BAD_COORDS]),
            (a + "Text", "GetStringAtOffset", "(iu)", [o, BAD_COORDS]),
            (a + "Text", "GetCharacterExtents", "(iu)", [o, BAD_COORDS]),
            (a + "Text", "GetRangeExtents", "(iiu)", [o, 5, BAD_COORDS]),
            (a + "Text", "GetOffsetAtPoint", "(iiu)", [o, o, BAD_COORDS]),
            (a + "Text", "GetAttributeRun", "(ib)", [o, True]),
            (a + "Text", "GetSelection", "(i)", [o]),
            (a + "Text", "AddSelection", "(ii)", [o, 3]),
            (a + "Text", "SetSelection", "(iii)", [o, o, 2]),
            (a + "Text", "RemoveSelection", "(i)", [o]),
            (a + "Text", "SetCaretOffset", "(i)", [o]),
            (a + "Component", "Contains", "(iiu)", [o, o, BAD_COORDS]),
            (a + "Component", "GetAccessibleAtPoint", "(iiu)", [o, -o if o > INT_MIN else 0, 0]),
            (a + "Component", "GetAccessibleAtPoint", "(iiu)", [o, o, BAD_COORDS]),
            (a + "Component", "SetExtents", "(iiiiu)", [o, o, o, o, 0]),
            (a + "Component", "SetPosition", "(iiu)", [o, o, BAD_COORDS]),
            (a + "Component", "SetSize", "(ii)", [o, o]),
            (a + "Component", "ScrollToPoint", "(uii)", [BAD_COORDS, o, o]),
        ]
    calls += [
        (a + "Component", "GetExtents", "(u)", [BAD_COORDS]),
        (a + "Component", "GetPosition", "(u)", [BAD_COORDS]),
        (a + "Component", "ScrollTo", "(u)", [BAD_COORDS]),
        ("org.freedesktop.DBus.Properties", "Get", "(ss)", [a + "Value", "CurrentValue"]),
        ("org.freedesktop.DBus.Properties", "Set", "(ssv)", [a + "Value", "CurrentValue", GLIB_DOUBLE_MAX]),
    ]
    return calls


GLIB_DOUBLE_MAX = {"double": 1.7e308}  # the probe makes it a variant


def odd_screen_reader_calls(ctx):
    """Every method of the table, table cell, action, text, value and component
    interfaces, as far as each object offers them, called over AT-SPI with places,
    indexes and offsets out of range on the board, a tile, the empty cell, the counter, a
    button and the window of a 4 x 4 board, and on the open menu, a check item and a
    plain item of it (the menu's items read first: the sizes and Sound as check boxes,
    4x4 and Sound checked, Save and Open as plain items): each is answered (with a reply
    or a refusal, never by a crash or a hang), and afterwards the game runs with its
    board and count unchanged."""
    reader = ScreenReader(ctx.x, ctx.out)
    try:
        game = ctx.game()
        game.launcher = reader.launcher()
        game.start()
        board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
        choose_size(game, board, 4)
        four = wait_board(game, 4, placed=True)
        view = wait_view(reader, "the 4x4 board's sixteen cells", lambda v: len(v.tiles()) == 16)
        tiles = view.tiles()
        counter_path = find(view.window, lambda n: n["name"].startswith("Moves: "), (0,))[1]
        start_path = find(view.window, lambda n: n["name"] == "Start", (0,))[1]
        objects = {
            "board": view.board_path,
            "tile": view.tile_path("5"),
            "empty cell": view.tile_path("empty"),
            "counter": counter_path,
            "Start": start_path,
            "window": [0],
        }
        # The menu is a window of its own, no child of the application: a screen reader
        # finds it through the item that takes the focus. It stays open for the calls.
        reader.ask(op="watch focus")
        game.click(*four.center(0), button=3)
        game.wait_menu_open()
        game.x.key("Down")
        menu = wait_until(
            lambda: (h := reader.ask(op="hold focused menu"))["held"] and h,
            "the open menu's items over AT-SPI",
        )
        # The sizes and Sound are check boxes, ticked or not; Save and Open plain items.
        roles = {"%dx%d" % (k, k): "check box" for k in range(3, 9)}
        roles.update({"Save": "menu item", "Open": "menu item", "Sound": "check box", "menu": "popup menu"})
        check(menu["roles"] == roles, "the menu's items read as %s" % menu["roles"])
        check(menu["checked"] == ["4x4", "Sound"], "the menu's items checked: %s" % menu["checked"])
        objects.update({"menu": {"held": "menu"}, "check item": {"held": "4x4"}, "plain item": {"held": "Save"}})
        refused, made = {}, {}
        for what, path in objects.items():
            where = path if isinstance(path, dict) else {"path": path}  # held, or a child path
            offered = set(reader.ask(op="call", app=APP, method="GetInterfaces", **where)["interfaces"])
            for interface, method, signature, args in odd_calls():
                # A property is asked of the interface it belongs to.
                if (args[0] if interface.endswith(".Properties") else interface) not in offered:
                    continue
                got = reader.ask(op="call", app=APP, interface=interface, method=method,
                                 signature=signature, args=args, **where)
                call = "%s %s.%s%s" % (what, interface.rsplit(".", 1)[-1], method, tuple(args))
                made[what] = made.get(what, 0) + 1
                check(game.running(), "the game ended at %s" % call)
                check("Timeout" not in got.get("refused", "") and "NoReply" not in got.get("refused", ""),
                      "no answer to %s: %s" % (call, got))
                if "refused" in got:
                    refused[call] = got["refused"]
        print("calls made: %s; %d refused, e.g. %s" % (made, len(refused), list(refused.items())[:3]))
        check(game.popups(), "the calls closed the menu (an item was chosen)")
        game.x.key("Escape")
        game.wait_menu_closed()
        after = wait_view(reader, "the board after the calls", lambda v: True)
        check(after.tiles() == tiles, "the calls changed the board: %s, then %s" % (tiles, after.tiles()))
        check(read_counter(reader) == "Moves: 0", "the calls counted moves: %s" % read_counter(reader))
        sync_with_menu(game, *four.center(0))
        wait_picture(
            game,
            lambda img: Board(img, four.origin, 4, four.empty).picture(),
            four.picture(),
            "the 4x4 board to look as it did before the calls",
        )
        game.close_and_wait()
    finally:
        reader.close()


def high_water_kb(pid):
    """The most memory the process has held so far, in kB."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise Failure("no VmHWM for process %d" % pid)


FUZZ_ROUNDS = 3000  # random calls after the systematic ones: bounds the scenario's time
FUZZ_MEMORY_KB = 16 * 1024  # the most the calls may add to the game's peak memory


def screen_reader_fuzz(ctx):
    """Every method of every AT-SPI interface, offered or not, with odd arguments (negative,
    zero, huge, INT_MAX, empty and 1 MB strings, no arguments or the wrong ones), on every
    object the game shows a screen reader: the window, the buttons, the counter, the board
    as a table, its tiles and empty cell, the open menu and its items, and the objects of
    a 4 x 4 board kept after the size went back to 3 x 3; then as many more drawn at random
    (the seed is printed; SLIDE_FUZZ_SEED replays one). Each call is answered (a reply or
    a refusal, never a crash or a stall), an interface the object does not offer is
    refused, the game's peak memory grows by no more than a few MB, and afterwards its
    board, count, menu and window are as they were."""
    import random

    seed = int(os.environ.get("SLIDE_FUZZ_SEED") or random.SystemRandom().randrange(1 << 30))
    print("fuzz seed: %d (SLIDE_FUZZ_SEED=%d replays it)" % (seed, seed))
    reader = ScreenReader(ctx.x, ctx.out)
    try:
        game = ctx.game()
        game.launcher = reader.launcher()
        game.start()
        board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
        choose_size(game, board, 4)
        four = wait_board(game, 4, placed=True)
        wait_view(reader, "the 4x4 board's sixteen cells", lambda v: len(v.tiles()) == 16)
        stale = [o["path"] for o in reader.ask(op="objects", app=APP)["objects"]]
        choose_size(game, four, 3)
        three = wait_board(game, 3, placed=True)
        view = wait_view(reader, "the 3x3 board's nine cells", lambda v: len(v.tiles()) == 9)
        tiles = view.tiles()
        reader.ask(op="watch focus")
        game.click(*three.center(0), button=3)
        game.wait_menu_open()
        game.x.key("Down")
        wait_until(lambda: (h := reader.ask(op="hold focused menu"))["held"] and h, "the open menu over AT-SPI")
        found = reader.ask(op="objects", app=APP)
        paths = list(dict.fromkeys([o["path"] for o in found["objects"]] + stale))
        print("objects: %d, of which %d kept from the 4x4 board" % (len(paths), len(set(stale) - {
            o["path"] for o in found["objects"]})))
        checked_before = reader.ask(op="hold focused menu")["checked"]
        geometry = game.x.geometry(game.window)
        peak = high_water_kb(game.proc.pid)
        got = reader.ask(op="fuzz", bus=found["bus"], paths=paths, seed=seed, rounds=FUZZ_ROUNDS)
        print("calls made: %d, answered %d, refused %d; slowest %.3f s: %s; no interfaces listed: %s"
              % (got["made"], got["answered"], got["refused"], *got["slowest"], got["unlisted"]))
        check(game.running(), "the game ended during the calls (seed %d)" % seed)
        check(not got["problems"], "seed %d: %s" % (seed, "; ".join(got["problems"])))
        grown = high_water_kb(game.proc.pid) - peak
        print("peak memory grew by %d kB" % grown)
        check(grown <= FUZZ_MEMORY_KB, "the calls took %d kB more at their peak (seed %d)" % (grown, seed))
        check(game.popups(), "the calls closed the menu (seed %d)" % seed)
        checked = reader.ask(op="held checked")["checked"]
        check(checked == checked_before, "the calls changed the menu: %s, then %s" % (checked_before, checked))
        game.x.key("Escape")
        game.wait_menu_closed()
        after = wait_view(reader, "the board after the calls", lambda v: True)
        check(after.tiles() == tiles, "the calls changed the board: %s, then %s" % (tiles, after.tiles()))
        check(read_counter(reader) == "Moves: 0", "the calls counted moves: %s" % read_counter(reader))
        check(game.x.geometry(game.window) == geometry, "the calls moved or sized the window")
        sync_with_menu(game, *three.center(0))
        wait_picture(
            game,
            lambda img: Board(img, three.origin, 3, three.empty).picture(),
            three.picture(),
            "the 3x3 board to look as it did before the calls",
        )
        game.close_and_wait()

        # The error box: a settings path that is a folder brings one at start-up.
        boxed = ctx.game()
        os.mkdir(boxed.ini_path)
        boxed.launcher = reader.launcher()
        boxed.start()
        box = wait_error_box(boxed, ctx, "fuzz-error-box.png")
        found = wait_until(
            lambda: (f := reader.ask(op="objects", app=APP)) and any(o["role"] == "alert" for o in f["objects"]) and f,
            "the error box over AT-SPI",
        )
        paths = [o["path"] for o in found["objects"]]
        print("objects with the error box: %d (%s)" % (len(paths), sorted({o["role"] for o in found["objects"]})))
        got = reader.ask(op="fuzz", bus=found["bus"], paths=paths, seed=seed + 1, rounds=FUZZ_ROUNDS // 3)
        print("calls made: %d, answered %d, refused %d; slowest %.3f s: %s; no interfaces listed: %s"
              % (got["made"], got["answered"], got["refused"], *got["slowest"], got["unlisted"]))
        check(boxed.running(), "the game ended during the calls to its error box (seed %d)" % (seed + 1))
        check(not got["problems"], "seed %d: %s" % (seed + 1, "; ".join(got["problems"])))
        check(box in boxed.dialogs(), "the calls closed the error box (seed %d)" % (seed + 1))
        dismiss(boxed, box)
        wait_board(boxed, 3, empty=FIRST_BOARD.index(0), what="the first board behind the error box")
        boxed.kill()
    finally:
        reader.close()


def wait_moved(reader, tile, place, moves):
    """Waits until the tile is read at its new place with the counter at moves, and both
    changes have been announced."""
    counter = "Moves: %d" % moves
    wait_view(
        reader,
        "tile %s at %s and %s" % (tile, place, counter),
        lambda v: v.tiles()[tile] == place and v.counter["name"] == counter,
    )
    wait_events(
        reader,
        "the changes of tile %s's place and of the counter to be announced" % tile,
        [("accessible-description", tile, place), ("accessible-name", counter, "")],
    )


def wait_shown(reader, what, tiles, shown, paths=None):
    """Waits until each of the tiles has been announced added to the board's children
    (shown 1) or taken from them (0); a tile taken may be gone by the time its name is
    asked, so it is known by its object path (from paths: {name: path})."""
    heard = []
    change = "object:children-changed:" + ("add" if shown else "remove")

    def probe():
        heard.extend(reader.ask(op="events")["events"])
        told = [e for e in heard if e["type"].startswith(change) and e.get("name") == "Board"]
        if paths:
            return {paths[str(k)] for k in tiles} <= {e.get("child path") for e in told}
        return {str(k) for k in tiles} <= {e.get("child") for e in told}

    wait_until(probe, what, seen=lambda: heard)


def read_counter(reader):
    view = View(reader.ask(op="tree", app=APP)["tree"])
    return view.counter and view.counter["name"]


SCENARIOS = {
    "arrow_keys": arrow_keys,
    "screen_reader": screen_reader,
    "odd_screen_reader_calls": odd_screen_reader_calls,
    "screen_reader_fuzz": screen_reader_fuzz,
}
