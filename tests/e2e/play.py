"""What a player does and sees, shared by the scenario modules: the board read from
the screen, moves, the popup menu, the window's place, and the program's error boxes."""

import collections
import os
import re
import subprocess

from harness import (
    BLACK,
    CLICK,
    CLIENT_SIZE,
    GREY,
    LAYOUT_BOARD,
    OPTIONS_BUTTON,
    SILENCE,
    Failure,
    board_layout,
    cell_image,
    check,
    describe_board,
    parse_ppm,
    read_board,
    read_file,
    wait_until,
)


# ---- looking at the board


def first_board(size):
    """The first board of a run, dealt before the generator is seeded, so always this one:
    row by row, 0 for the empty cell (kept with the unit tests' fixtures)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "first_boards.txt")
    rows = (line.split(":") for line in open(path) if line.strip() and not line.startswith("#"))
    return next(tuple(map(int, cells.split())) for n, cells in rows if int(n) == size)


FIRST_BOARD = first_board(3)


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


def tile_faces(board, cells):
    """{tile: its picture} from a reading of a board whose tiles are known (0 for the
    empty cell); every tile must look different from the others."""
    faces = {tile: board.cell(i) for i, tile in enumerate(cells) if tile}
    check(len(set(faces.values())) == len(faces), "the %d tiles do not all look different" % len(faces))
    return faces


def check_solved_faces(board, faces):
    """Each cell of a solved board shows its own tile, the last one empty."""
    for i in range(board.n * board.n - 1):
        check(board.cell(i) == faces[i + 1], "cell %d of the solved board does not show tile %d" % (i, i + 1))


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


def choose_size(game, board, n, arrows=False):
    """Opens the menu with a right click on the board and types the size's mnemonic, or
    with arrows walks down to it from the top of the menu and takes it with Return."""
    game.click(*board.center(0), button=3)
    game.wait_menu_open()
    game.x.key(*(["Down"] * (n - 2) + ["Return"] if arrows else [str(n)]))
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


def reset_count(game, counter0):
    """Types "D", which sets the count back to 0, and waits until the counter shows its
    starting picture again."""
    game.activate()
    game.x.key("D")
    wait_picture(game, game.counter, counter0, 'the counter to show its starting picture after "D"')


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


# ---- what must not change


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


# ---- the window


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


def wait_frame(game, frame):
    """Waits until the window with its frame stands at frame (left, top, width, height)."""
    x = game.x
    wait_until(
        lambda: x.frame_bounds(game.window) == frame,
        "the window back at %s" % (frame,),
        seen=lambda: x.frame_bounds(game.window),
    )


def set_window_section(game, **values):
    """Rewrites keys of the window section in the settings file, as a player's editor
    would."""
    text = read_file(game.ini_path).decode("latin-1")
    for key, value in values.items():
        text, count = re.subn(r"(?m)^%s=.*$" % key, "%s=%s" % (key, value), text)
        check(count == 1, "test error: no single %s key in %r" % (key, text))
    game.write_ini(text.encode("latin-1"))


# ---- error boxes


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


def wait_error_box(game, ctx, shot, message=None, cause="Is a directory"):
    """Waits for the program's error box and checks it: titled with the program's name,
    its text as wide as message (by default "Unable to write to <settings path>: <cause>",
    the cause being the C library's text for the error) drawn alone. Returns it."""
    x = game.x

    def probe():
        game.assert_running()
        return game.dialogs()

    box = wait_until(probe, "an error box")[0]
    title = x.title(box)
    check(title == os.path.basename(game.exe), "the error box is titled %r" % title)
    if message is None:
        message = "Unable to write to %s: %s" % (game.ini_path, cause)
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


def close_through_boxes(game, ctx, name, message=None, cause="Is a directory"):
    """Closes the window, dismisses the error boxes the close brings (each checked, as
    wait_error_box checks them), and waits for a clean exit. Returns how many boxes came."""
    game.close()
    boxes = 0
    while game.running():
        shown = wait_until(lambda: (not game.running()) or game.dialogs(), "the program to end or report")
        if shown is True:
            break
        boxes += 1
        check(boxes <= 3, "error boxes keep coming while closing")
        dismiss(game, wait_error_box(game, ctx, "%s-close-box-%d.png" % (name, boxes), message, cause))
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
