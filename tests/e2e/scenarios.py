"""The end-to-end scenarios: what a player does and what the player must then see,
hear, or find in the settings file."""

import os
import random

from harness import (
    CLICK,
    CLIENT_SIZE,
    LAYOUT_BOARD,
    OTHER_WMS,
    WIN,
    WINDOW_SECTION,
    Failure,
    also_under,
    check,
    wait_until,
)
from play import (
    FIRST_BOARD,
    Board,
    check_silent,
    check_solved_faces,
    check_still_solved,
    choose_size,
    close_through_boxes,
    dismiss,
    move,
    move_window,
    no_more_boxes,
    reset_count,
    set_window_section,
    solve,
    sync_with_menu,
    tile_faces,
    toggle_sound,
    wait_board,
    wait_bounds,
    wait_error_box,
    wait_frame,
    wait_maximised,
    wait_picture,
    wait_size_recorded,
)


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
    reset_count(game, counter0)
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
    faces = tile_faces(board, FIRST_BOARD)
    game.wait_cue(CLICK, "click (the start-up deal)")

    for cell in solve(FIRST_BOARD):
        before = game.sound_size()
        board = move(game, board, cell)
    win_end = game.wait_cue(WIN, "win", start=before)
    ctx.keep("solved.png", board.img)
    check_solved_faces(board, faces)
    counter_won = game.counter(board.img)
    check(counter_won != counter0, "the counter shows no moves after the solve")

    # A solved board takes no moves (and makes no sound) until "D".
    game.click(*board.center(5))
    sync_with_menu(game, *board.center(7))
    check_still_solved(game, board, counter_won, win_end, "a press")

    reset_count(game, counter0)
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


@also_under(*OTHER_WMS)
def placement(ctx):
    """The window comes back where it was left, and starts maximised when saved so."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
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
    wait_frame(game, frame)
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
        game.write_ini(content)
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
