"""A window manager slower than the program: the window is placed and maximised from
the settings file before the window manager has framed it."""

import os
import time

from frame import check_saved, saved_bounds, wait_normal
from frame_drag import close_by_key
from harness import OTHER_WMS, Failure, also_under, wait_until
from play import set_window_section, wait_board, wait_maximised


def file_stamp(path):
    info = os.stat(path)
    return (info.st_ino, info.st_mtime_ns, info.st_size)


@also_under(*OTHER_WMS, "metacity")
def placed_before_framed(ctx):
    """The window manager is held still while the program starts (as on a machine too
    busy to run it), until the start-up tick has written the settings file and so has
    also placed the window, at once after showing it: the window still ends where the
    file says, in its normal state and maximised, and the close saves that place."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    close_by_key(game)
    width, height = saved_bounds(game)[1][2:]
    place = (200, 150, width, height)
    for max_flag in ("0", "1"):
        set_window_section(game, Max=max_flag, Left=place[0], Top=place[1], Width=width, Height=height)
        before = file_stamp(game.ini_path)
        game.on_x = False
        try:
            with game.x.wm_held():
                game.start()
                wait_until(
                    lambda: game.assert_running() or file_stamp(game.ini_path) != before,
                    "the start-up tick to write the settings file",
                    interval=0.01,
                )
                # The place is set in the same tick, right after that write.
                time.sleep(0.3)
            game.on_x = True
            game.wait_window()
            if max_flag == "1":
                wait_maximised(game)
            else:
                wait_normal(game, place, "the window where the settings file puts it")
            close_by_key(game)
            check_saved(game, max_flag, place, "closed")
        except Failure as failure:
            raise Failure("Max=%s: %s" % (max_flag, failure)) from None


SCENARIOS = {
    "placed_before_framed": placed_before_framed,
}
