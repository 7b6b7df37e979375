"""End-to-end harness: a private X server with a window manager, the game run from a
temporary copy, and what a player can observe of it (window pixels, the sound that
comes out, the settings file).

Everything acts through real input (XTest, via xdotool) and the window manager, and
every wait polls against a deadline: nothing here sleeps for a fixed long time or
asserts on speed.

Scenarios import from here; the parts live in their own modules:
  common.py      deadlines, the window's measures, check/wait_until, processes, load
  marks.py       marks on a scenario (window manager, monitors, sanitized build only)
  screen.py      pictures of the window and the board read from them
  xsession.py    Xvfb with a window manager, input through xdotool
  ini_reader.py  settings files read as the program reads them
  game.py        one copy of the program, its starts, and a scenario's games
"""

from common import (  # noqa: F401
    BLACK,
    CLICK,
    CLIENT_SIZE,
    GREY,
    LAYOUT_BOARD,
    OPTIONS_BUTTON,
    REPO,
    SCALE,
    SILENCE,
    START_BUTTON,
    TIMEOUT,
    WIN,
    Failure,
    check,
    end_proc,
    machine_busy,
    wait_until,
)
from marks import OTHER_WMS, also_under, on_monitors, sanitizer_only, shares, under  # noqa: F401
from screen import (  # noqa: F401
    Image,
    board_layout,
    cell_image,
    cell_state,
    describe_board,
    parse_ppm,
    read_board,
)
from xsession import WINDOW_MANAGERS, XSession  # noqa: F401
from ini_reader import (  # noqa: F401
    BOM,
    PROGRAM_KEYS,
    WINDOW_SECTION,
    check_kept,
    file_lines,
    folded,
    parse_line,
    read_file,
    saved_place,
    show,
    value,
)
from game import HARNESS_FILE, Context, Game, listing  # noqa: F401
