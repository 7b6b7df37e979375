"""The end-to-end scenarios: what a player does and what the player must then see,
hear, or find in the settings file."""

import collections
import os
import random
import re
import subprocess

from harness import (
    BLACK,
    CLICK,
    CLIENT_SIZE,
    GREY,
    LAYOUT_BOARD,
    OPTIONS_BUTTON,
    OTHER_WMS,
    SILENCE,
    WIN,
    Failure,
    also_under,
    board_layout,
    cell_image,
    check,
    describe_board,
    parse_ppm,
    read_board,
    wait_until,
)

WINDOW_SECTION = "WindowPos\\SlideWindow"
# The first board of a run: dealt before the generator is seeded, so always this one.
FIRST_BOARD = (1, 7, 2, 3, 8, 4, 5, 0, 6)


# ---- looking at the board


class Board:
    """One reading of the board: the picture it came from, where the board panel
    stands in it, the size, and the empty cell."""

    def __init__(self, img, origin, n, empty):
        self.img, self.origin, self.n, self.empty = img, origin, n, empty

    def center(self, i):
        s = 240 // self.n
        return (self.origin[0] + (i % self.n) * s + s // 2, self.origin[1] + (i // self.n) * s + s // 2)

    def cell(self, i):
        return cell_image(self.img, self.origin, self.n, i)

    def picture(self):
        s = 240 // self.n
        return self.img.crop(self.origin[0], self.origin[1], self.n * s, self.n * s)

    def neighbours(self, i):
        r, c = divmod(i, self.n)
        for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1)):
            if 0 <= r + dr < self.n and 0 <= c + dc < self.n:
                yield (r + dr) * self.n + c + dc


def board_origin(game, img, n, placed):
    """The board panel's top-left corner in the client area: where the window layout
    puts it (start-up) or where a size chosen from the menu places it."""
    px, py = game.panel_origin(img)
    left, top = board_layout(n)[:2] if placed else LAYOUT_BOARD
    return (px + left, py + top)


def wait_board(game, n, placed=False, empty=None, what=None):
    """Waits until the board shows n x n cells with exactly one empty cell (the given
    one, if given) and returns that reading."""
    seen = {}

    def probe():
        img = game.capture()
        origin = board_origin(game, img, n, placed)
        seen["board"] = describe_board(img, origin, n)
        found = read_board(img, origin, n)
        if found is None or (empty is not None and found != empty):
            return None
        return Board(img, origin, n, found)

    label = what or "a %dx%d board with one empty cell%s" % (
        n,
        n,
        "" if empty is None else " at cell %d" % empty,
    )
    return wait_until(probe, label, seen=lambda: seen.get("board"))


def wait_picture(game, crop, expected, what):
    """Waits until a part of the window shows exactly the expected picture (a repaint
    may be under way after a menu closed)."""
    return wait_until(lambda: crop(game.capture()) == expected, what)


def bounds_ok(img, panel, left, top, w):
    """Whether the board panel covers exactly left..left+w-1, top..top+w-1 of the outer
    panel: outside it the outer panel's face, on its first line a tile's light edge or
    the grey of an empty cell, on its last line a tile's grey shadow or an empty cell."""
    px, py = panel
    face = img.pixel(px + 3, py + 150)
    x0, y0 = px + left, py + top
    y, x = y0 + 10, x0 + 10
    return (
        img.pixel(x0 - 1, y) == face
        and img.pixel(x0, y) != face
        and img.pixel(x0 + w - 1, y) == GREY
        and img.pixel(x0 + w, y) == face
        and img.pixel(x, y0 - 1) == face
        and img.pixel(x, y0) != face
        and img.pixel(x, y0 + w - 1) == GREY
        and img.pixel(x, y0 + w) == face
    )


def wait_bounds(game, left, top, w):
    wait_until(
        lambda: bounds_ok((img := game.capture()), game.panel_origin(img), left, top, w),
        "the board panel at left %d, top %d, %d pixels square" % (left, top, w),
    )


# ---- acting


def sync_with_menu(game, x, y):
    """Right-clicks at client point (x, y) and waits for the popup menu: once it is
    open, every input sent before has been handled. Escape closes it again."""
    game.click(x, y, 3)
    game.wait_menu_open()
    game.x.key("Escape")
    game.wait_menu_closed()


def choose_size(game, board, n):
    """Opens the menu with a right click on the board and types the size's mnemonic."""
    game.click(*board.center(0), button=3)
    game.wait_menu_open()
    game.x.key(str(n))
    game.wait_menu_closed()


def wait_size_recorded(game, n, what=""):
    """Waits until the settings file holds "Slide Size" n: the size is recorded as soon as
    it is chosen, before any close."""
    wait_until(
        lambda: game.setting("Options", "Slide Size") == str(n),
        "Slide Size=%d in the settings file%s" % (n, " after " + what if what else ""),
        seen=game.ini,
    )


def toggle_sound(game):
    """Opens the menu with "Options" and chooses "Sound", its last item, by keyboard."""
    game.click_panel(OPTIONS_BUTTON)
    game.wait_menu_open()
    game.x.key("Up")
    game.x.key("Return")
    game.wait_menu_closed()


def move(game, board, cell, placed=False):
    """Clicks the tile on cell and waits until it has slid into the empty cell."""
    check(cell in board.neighbours(board.empty), "test error: cell %d is not beside the empty cell" % cell)
    game.click(*board.center(cell))
    return wait_board(
        game,
        board.n,
        placed,
        empty=cell,
        what="the tile on cell %d to slide into the empty cell %d" % (cell, board.empty),
    )


def check_silent(game, start, what):
    data = game.sound()[start:]
    loud = next((i for i, b in enumerate(data) if b != SILENCE), None)
    check(
        loud is None,
        "%s: sound came out at byte %d of %s (a click: %s)"
        % (what, start + (loud or 0), game.sound_path, game.sound().find(CLICK, start) >= 0),
    )


def check_still_solved(game, board, counter_won, win_end, what):
    """After a solve, what (a press, a key) left the board, the counter and the sound as
    they were."""
    wait_picture(
        game,
        lambda img: Board(img, board.origin, 3, 8).picture(),
        board.picture(),
        "the solved board to stay as it was after %s" % what,
    )
    check(game.counter(game.capture()) == counter_won, "the counter changed on %s after the solve" % what)
    game.wait_sound_settled()
    check(game.sound().find(CLICK, win_end) < 0, "a click sounded for %s after the solve" % what)


def solve(start, n=3):
    """The cells to click, in order, to solve the board (breadth-first search)."""
    goal = tuple(list(range(1, n * n)) + [0])
    came_from = {start: None}
    queue = collections.deque([start])
    while queue and goal not in came_from:
        state = queue.popleft()
        e = state.index(0)
        r, c = divmod(e, n)
        for rr, cc in ((r - 1, c), (r + 1, c), (r, c - 1), (r, c + 1)):
            if 0 <= rr < n and 0 <= cc < n:
                t = rr * n + cc
                nxt = list(state)
                nxt[e], nxt[t] = nxt[t], 0
                nxt = tuple(nxt)
                if nxt not in came_from:
                    came_from[nxt] = (state, t)
                    queue.append(nxt)
    check(goal in came_from, "test error: the board %s cannot be solved" % (start,))
    path, state = [], goal
    while came_from[state]:
        state, cell = came_from[state]
        path.append(cell)
    return path[::-1]


# ---- scenarios


def first_start(ctx):
    """A first start without a settings file: the window, the default board, and the
    settings written at close."""
    game = ctx.game()
    check(not os.path.exists(game.ini_path), "test error: a settings file exists already")
    game.start()
    check(
        game.client_size() == CLIENT_SIZE,
        "client area is %s, expected %s" % (game.client_size(), CLIENT_SIZE),
    )
    board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
    wait_bounds(game, *LAYOUT_BOARD, 240)
    check(game.setting("Options", "Slide Size") == "3", "settings after start-up: %s" % game.ini())
    frame = game.x.frame_bounds(game.window)
    ctx.keep("first-board.png", board.img)

    game.close_and_wait()
    ini = game.ini()
    options = ini.get("Options", {})
    check(options.get("Slide Size") == "3", "Slide Size after close: %s" % ini)
    check(options.get("SlideSound") == "1", "SlideSound after close: %s" % ini)
    placement = ini.get(WINDOW_SECTION, {})
    expected = {
        "Visible": "1",
        "Max": "0",
        "Left": str(frame[0]),
        "Top": str(frame[1]),
        "Width": str(frame[2]),
        "Height": str(frame[3]),
    }
    check(
        placement == expected,
        "window section %s, expected %s (the frame seen before closing)" % (placement, expected),
    )


def playing(ctx):
    """Presses that move and presses that cannot, the counter, the "D" key and the click cue."""
    game = ctx.game().start()
    board = wait_board(game, 3, empty=7)
    counter0 = game.counter(board.img)
    after_deal = game.wait_cue(CLICK, "click (the start-up deal)")

    # A tile that cannot move, pressed with the left button, then with the right one.
    game.click(*board.center(0))
    game.click(*board.center(0), button=3)
    game.wait_menu_open()
    check(game.running(), "the program ended when the menu opened")
    game.x.key("Escape")
    game.wait_menu_closed()
    wait_picture(
        game,
        lambda img: Board(img, board.origin, 3, 7).picture(),
        board.picture(),
        "the board to look as before the presses that cannot move",
    )
    check(game.counter(game.capture()) == counter0, "the counter changed without a move")

    # Moves: the tile slides into the empty cell, the counter changes, a click sounds.
    eight = board.cell(4)
    before = game.sound_size()
    one = move(game, board, 4)
    check(
        one.cell(7) == eight,
        "the tile that moved down does not look like the tile that was above the empty cell",
    )
    counter1 = wait_until(
        lambda: (c := game.counter(game.capture())) != counter0 and c, "the counter to change after a move"
    )
    game.wait_cue(CLICK, "click", start=max(before, after_deal))
    two = move(game, one, 3)
    counter2 = wait_until(
        lambda: (c := game.counter(game.capture())) not in (counter0, counter1) and c,
        "the counter to change after the second move",
    )

    # "d" is not "D": the counter stays; "D" brings it back to its first picture.
    game.activate()
    game.x.key("d")
    sync_with_menu(game, *two.center(0))
    wait_picture(game, game.counter, counter2, 'the counter to stay as it was after typing "d"')
    game.activate()
    game.x.key("D")
    wait_picture(game, game.counter, counter0, 'the counter to show its starting picture after "D"')
    check(Board(game.capture(), two.origin, 3, 3).picture() == two.picture(), 'the board changed on "D"')

    # Counting goes on from 0: one more move shows what the first move showed.
    move(game, two, 0)
    wait_picture(game, game.counter, counter1, 'the counter to show 1 after a move that follows "D"')
    game.close_and_wait()


def winning(ctx):
    """The first board played to the end: the win cue, a frozen board, and "D" to play on."""
    game = ctx.game().start()
    board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
    counter0 = game.counter(board.img)
    faces = {FIRST_BOARD[i]: board.cell(i) for i in range(9) if FIRST_BOARD[i]}
    check(len(set(faces.values())) == 8, "the eight tiles do not all look different")
    game.wait_cue(CLICK, "click (the start-up deal)")

    for cell in solve(FIRST_BOARD):
        before = game.sound_size()
        board = move(game, board, cell)
    win_end = game.wait_cue(WIN, "win", start=before)
    ctx.keep("solved.png", board.img)
    for i in range(8):
        check(board.cell(i) == faces[i + 1], "cell %d of the solved board does not show tile %d" % (i, i + 1))
    counter_won = game.counter(board.img)
    check(counter_won != counter0, "the counter shows no moves after the solve")

    # A solved board takes no moves (and makes no sound) until "D".
    game.click(*board.center(5))
    sync_with_menu(game, *board.center(7))
    check_still_solved(game, board, counter_won, win_end, "a press")

    game.activate()
    game.x.key("D")
    wait_picture(game, game.counter, counter0, 'the counter to show its starting picture after "D"')
    move(game, board, 5)
    game.close_and_wait()


def sizes(ctx):
    """Sizes chosen from the menu by their mnemonic keys: board geometry and the recorded size."""
    game = ctx.game().start()
    board = wait_board(game, 3, empty=7)
    counter0 = game.counter(board.img)
    move(game, board, 4)

    choose_size(game, board, 8)
    wait_size_recorded(game, 8)
    wait_bounds(game, 6, 40, 240)
    eight = wait_board(game, 8, placed=True)
    wait_picture(game, game.counter, counter0, "the counter to start again from 0 after the new deal")
    ctx.keep("board-8x8.png", eight.img)
    game.close_and_wait()
    check(game.setting("Options", "Slide Size") == "8", "Slide Size after close: %s" % game.ini())

    # The next start deals 8 x 8 (on the board panel where the window layout puts it).
    game.start()
    board = wait_board(game, 8)
    wait_bounds(game, *LAYOUT_BOARD, 240)
    choose_size(game, board, 7)
    wait_size_recorded(game, 7)
    wait_bounds(game, 7, 40, 238)
    seven = wait_board(game, 7, placed=True)
    ctx.keep("board-7x7.png", seven.img)
    # Back and forth: each size gets its own place again.
    choose_size(game, seven, 8)
    wait_bounds(game, 6, 40, 240)
    wait_board(game, 8, placed=True)
    choose_size(game, seven, 7)
    wait_bounds(game, 7, 40, 238)
    wait_board(game, 7, placed=True)
    game.close_and_wait()
    check(game.setting("Options", "Slide Size") == "7", "Slide Size after close: %s" % game.ini())


def sound(ctx):
    """The "Sound" switch: silent moves, remembered across a restart, and back on again."""
    game = ctx.game().start()
    board = wait_board(game, 3, empty=7)
    after_deal = game.wait_cue(CLICK, "click (the start-up deal)")
    toggle_sound(game)
    board = move(game, board, 4)
    board = move(game, board, 3)
    game.wait_sound_settled()
    check_silent(game, after_deal, "moves with the sound switched off")
    game.close_and_wait()
    check(game.setting("Options", "SlideSound") == "0", "SlideSound after close: %s" % game.ini())

    # The next start is silent too, deal and moves; switching the sound on brings it back.
    game.start()
    board = wait_board(game, 3, empty=7)
    board = move(game, board, 4)
    game.wait_sound_settled()
    check_silent(game, 0, "a start with the sound switched off")
    toggle_sound(game)
    before = game.sound_size()
    move(game, board, 3)
    game.wait_cue(CLICK, "click after switching the sound on", start=before)
    game.close_and_wait()
    check(game.setting("Options", "SlideSound") == "1", "SlideSound after close: %s" % game.ini())


def wait_maximised(game):
    """Waits until the window is maximised with the outer panel centred on black and
    the first board on it; returns that picture."""

    def probe():
        state = game.x.wm_state(game.window)
        if "_NET_WM_STATE_MAXIMIZED_VERT" not in state or "_NET_WM_STATE_MAXIMIZED_HORZ" not in state:
            return None
        img = game.capture()
        w, h = img.width, img.height
        if w <= CLIENT_SIZE[0] or h <= CLIENT_SIZE[1]:
            return None
        px, py = game.panel_origin(img)
        around = [(px - 1, py + 100), (px + CLIENT_SIZE[0], py + 100), (px + 100, py - 1)]
        black = [(0, 0), (w - 1, h - 1), (px + 100, py + CLIENT_SIZE[1])] + around
        if any(img.pixel(*p) != BLACK for p in black) or img.pixel(px + 3, py + 150) == BLACK:
            return None
        return read_board(img, (px + LAYOUT_BOARD[0], py + LAYOUT_BOARD[1]), 3) == 7 and img

    return wait_until(
        probe,
        "a maximised window with the board centred on black",
        seen=lambda: game.x.wm_state(game.window).strip(),
    )


def move_window(game, left, top):
    """Moves the window as a player drags it; its frame once it has moved."""
    x = game.x
    start = x.frame_bounds(game.window)
    x.xdotool("windowmove", game.window, left, top)
    return wait_until(
        lambda: (f := x.frame_bounds(game.window))[:2] != start[:2] and f,
        "the window to move to %d, %d" % (left, top),
        seen=lambda: x.frame_bounds(game.window),
    )


def set_window_section(game, **values):
    """Rewrites keys of the window section in the settings file, as a player's editor
    would."""
    with open(game.ini_path, "rb") as f:
        text = f.read().decode("latin-1")
    for key, value in values.items():
        text, count = re.subn(r"(?m)^%s=.*$" % key, "%s=%s" % (key, value), text)
        check(count == 1, "test error: no single %s key in %r" % (key, text))
    with open(game.ini_path, "wb") as f:
        f.write(text.encode("latin-1"))


@also_under(*OTHER_WMS)
def placement(ctx):
    """The window comes back where it was left, and starts maximised when saved so."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    x = game.x
    frame = move_window(game, 120, 90)
    game.close_and_wait()
    saved = game.ini().get(WINDOW_SECTION, {})
    check(
        (saved.get("Left"), saved.get("Top")) == (str(frame[0]), str(frame[1])),
        "saved place %s, the window stood at %s" % (saved, frame),
    )

    # The next start restores that place.
    game.start()
    wait_board(game, 3, empty=7)
    wait_until(
        lambda: x.frame_bounds(game.window) == frame,
        "the window back at %s" % (frame,),
        seen=lambda: x.frame_bounds(game.window),
    )
    game.close_and_wait()

    # Max=1 starts the window maximised: the outer panel centred on black.
    set_window_section(game, Max=1)
    game.start()
    ctx.keep("maximised.png", wait_maximised(game))
    game.close_and_wait()


@also_under(*OTHER_WMS)
def maximised_close(ctx):
    """Closing a maximised window saves Max=1 with the bounds of its normal state."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    game.close_and_wait()
    normal = game.ini().get(WINDOW_SECTION, {})
    check(normal.get("Max") == "0", "window section after a normal close: %s" % normal)
    set_window_section(game, Left=119, Top=70, Max=1)
    game.start()
    wait_maximised(game)
    game.close_and_wait()
    saved = game.ini().get(WINDOW_SECTION, {})
    expected = dict(normal, Left="119", Top="70", Max="1")
    check(saved == expected, "after closing the maximised window: %s, expected %s" % (saved, expected))


def message_width(img):
    """Ink width of an error box's message, its lines added up (a long message wraps):
    dark pixels right of the icon and above the button row."""
    lines, line = [], None
    for y in range(0, img.height - 40):
        xs = [x for x in range(60, img.width - 8) if sum(img.pixel(x, y)) < 300]
        if xs:
            line = (min(xs), max(xs)) if line is None else (min(line[0], xs[0]), max(line[1], xs[-1]))
        elif line is not None:
            lines.append(line)
            line = None
    if line is not None:
        lines.append(line)
    return sum(right - left + 1 for left, right in lines)


def rendered_width(text):
    """Ink width of text drawn in the toolkit's default font (DejaVu Sans, 9 pt at
    96 dpi), or None when that font is not at hand."""
    style = "-background white -fill black -font DejaVu-Sans -density 96 -pointsize 9".split()
    result = subprocess.run(["convert", *style, "label:" + text, "-depth", "8", "ppm:-"], capture_output=True)
    if result.returncode != 0:
        return None
    img = parse_ppm(result.stdout)
    xs = [x for y in range(img.height) for x in range(img.width) if sum(img.pixel(x, y)) < 300]
    return max(xs) - min(xs) + 1


def wait_error_box(game, ctx, shot):
    """Waits for the program's error box and checks it: titled with the program's name,
    its text as wide as "Unable to write to <settings path>" drawn alone. Returns it."""
    x = game.x

    def probe():
        game.assert_running()
        return game.dialogs()

    box = wait_until(probe, "an error box")[0]
    title = x.title(box)
    check(title == os.path.basename(game.exe), "the error box is titled %r" % title)
    message = "Unable to write to " + game.ini_path
    expected = rendered_width(message)
    kept = ctx.keep(shot, box)
    if expected is None:
        print("note: no DejaVu Sans for ImageMagick; the box's text width is not checked (see %s)" % kept)
        return box
    seen = {}

    def fits():
        seen["width"] = message_width(x.capture(box))
        return abs(seen["width"] - expected) <= expected * 0.1

    wait_until(
        fits,
        "the error box's text to be about %d pixels wide, as %r is" % (expected, message),
        seen=lambda: "%s pixels (see %s)" % (seen.get("width"), kept),
    )
    return box


def dismiss(game, box):
    game.x.xdotool("windowactivate", "--sync", box)
    game.x.key("Return")
    wait_until(lambda: box not in game.dialogs(), "the error box to close")


def close_through_boxes(game, ctx, name):
    """Closes the window, dismisses the error boxes the close brings (each checked), and
    waits for a clean exit. Returns how many boxes came."""
    game.close()
    boxes = 0
    while game.running():
        shown = wait_until(lambda: (not game.running()) or game.dialogs(), "the program to end or report")
        if shown is True:
            break
        boxes += 1
        check(boxes <= 3, "error boxes keep coming while closing")
        dismiss(game, wait_error_box(game, ctx, "%s-close-box-%d.png" % (name, boxes)))
    game.wait_exit()
    return boxes


def no_more_boxes(game, what):
    """Checks that no error box is open once every input sent so far has been handled
    (an open box would keep the menu from opening)."""
    try:
        sync_with_menu(game, 126, 150)
    except Failure:
        check(not game.dialogs(), "an error box came %s" % what)
        raise
    check(not game.dialogs(), "an error box came %s" % what)


def refused_writes(ctx):
    """A settings path that is a folder, so that no write can be made: each refused write
    is reported in one error box, and the game is played as if it had been made."""
    game = ctx.game()
    os.mkdir(game.ini_path)  # the settings file cannot be written
    game.start()
    # One box, for the size recorded at start-up; behind it the first board is dealt.
    box = wait_error_box(game, ctx, "error-box.png")
    dismiss(game, box)
    check(game.running(), "the program ended when the error box was dismissed")
    board = wait_board(game, 3, empty=FIRST_BOARD.index(0), what="the first board after the refused write")
    no_more_boxes(game, "after the one for the start-up's write")
    board = move(game, board, 4)

    # A new size: its own box, and the new board.
    choose_size(game, board, 5)
    dismiss(game, wait_error_box(game, ctx, "size-box.png"))
    five = wait_board(game, 5, placed=True, what="the 5x5 board after the refused write of its size")
    no_more_boxes(game, "after the one for the size's write")
    move(game, five, next(five.neighbours(five.empty)), placed=True)

    # Closing ends the program after its boxes.
    boxes = close_through_boxes(game, ctx, "close")
    check(boxes >= 1, "closing did not report its refused write")
    check(os.path.isdir(game.ini_path), "the settings path is no longer the folder")
    print("error boxes: 1 at start-up, 1 for the size, %d while closing" % boxes)


def garbage_settings(ctx):
    """Settings files of junk give the defaults, and the program does not crash."""
    rng = random.Random(20240611)
    noise = bytes(b for b in rng.randbytes(20000) if b not in b"[=")
    huge = b"[Options]\nSlide Size=" + b"9" * 1_000_000 + b"\nSlideSound=" + b"x" * 300_000
    nuls = b"[Options]\nSlideSound=\0\x001\nSlide Size=\0\n[WindowPos\\SlideWindow]\nTop=\0\0\nLeft=\0\n"
    variants = {
        "random bytes": noise,
        "huge lines": huge + b"\n" + b"y" * 2_000_000,
        "NUL bytes": b"\0" * 5000 + b"\n" + nuls + b"\0\0\0",
    }
    for name, content in variants.items():
        game = ctx.game()
        with open(game.ini_path, "wb") as f:
            f.write(content)
        game.start()
        try:
            wait_board(game, 3, empty=7, what="the default 3x3 board despite a settings file of %s" % name)
            game.wait_cue(CLICK, "click of the start-up deal (sound on by default) with %s" % name)
            game.close_and_wait()
        except Failure as failure:
            raise Failure("settings file of %s: %s" % (name, failure)) from None
        options = game.ini().get("Options", {})
        check(
            options.get("Slide Size") == "3",
            "%s: Slide Size after close: %r" % (name, options.get("Slide Size", "")[:40]),
        )
        check(
            options.get("SlideSound") == "1",
            "%s: SlideSound after close: %r" % (name, options.get("SlideSound", "")[:40]),
        )


SCENARIOS = {
    "first_start": first_start,
    "playing": playing,
    "winning": winning,
    "sizes": sizes,
    "sound": sound,
    "placement": placement,
    "maximised_close": maximised_close,
    "refused_writes": refused_writes,
    "garbage_settings": garbage_settings,
}
