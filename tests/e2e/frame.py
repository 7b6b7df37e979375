"""The window's frame and its place: maximising by the player and by the settings file,
restoring, sizes forced from outside, full screen, the command line, under several
window managers."""

import time

from harness import CLIENT_SIZE, OTHER_WMS, SCALE, WINDOW_SECTION, Failure, also_under, check, under, wait_until
from play import move_window, set_window_section, wait_board, wait_maximised

MAXIMISE = {"MAXIMIZE_HORZ", "MAXIMIZE_VERT"}


def maximised(game):
    state = game.x.wm_state(game.window)
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def wait_normal(game, frame=None, what="the window back in its normal state"):
    """Waits until the window is neither maximised nor full-screen, its client area has
    the designed size and, if given, its frame stands at frame; returns the frame."""
    x = game.x

    def probe():
        state = x.wm_state(game.window)
        if "MAXIMIZED" in state or "FULLSCREEN" in state or game.client_size() != CLIENT_SIZE:
            return None
        bounds = x.frame_bounds(game.window)
        return (frame is None or bounds == frame) and bounds

    return wait_until(
        probe,
        what + ("" if frame is None else " at %s" % (frame,)),
        seen=lambda: "%s, client %s, %s"
        % (x.frame_bounds(game.window), game.client_size(), x.wm_state(game.window).strip()),
    )


def wait_still(game, what, seconds=1.0):
    """Waits until the window's frame has stood still for a moment (a window manager
    may place a window in more than one step); returns the frame."""
    x = game.x
    seen = {"frame": None, "since": time.monotonic()}

    def probe():
        frame = x.frame_bounds(game.window)
        if frame != seen["frame"]:
            seen["frame"], seen["since"] = frame, time.monotonic()
            return None
        return time.monotonic() - seen["since"] >= seconds and frame

    return wait_until(probe, what, seen=lambda: seen["frame"])


def set_wm_state(game, change, *states):
    game.x.run(["wmctrl", "-i", "-r", str(game.window), "-b", ",".join([change, *states])])


def wm_caught_up(game):
    """Waits until the window manager has handled every request sent to it so far: it
    takes client messages in order, so once it has kept the window above (and let it go
    again) on a later one, whatever it was to do with the earlier ones is done."""
    above = lambda: "_NET_WM_STATE_ABOVE" in game.x.wm_state(game.window)
    set_wm_state(game, "add", "above")
    wait_until(above, "the window manager to keep the window above", seen=lambda: game.x.wm_state(game.window))
    set_wm_state(game, "remove", "above")
    wait_until(lambda: not above(), "the window manager to let the window down again")


def check_actions(game, offered, refused, when):
    actions = game.x.allowed_actions(game.window)
    print("allowed actions %s: %s" % (when, " ".join(sorted(actions))))
    check(
        offered <= actions,
        "%s the window manager does not offer %s: %s" % (when, offered - actions, actions),
    )
    check(not refused & actions, "%s the window manager offers %s" % (when, refused & actions))


def saved_bounds(game):
    section = game.ini().get(WINDOW_SECTION, {})
    try:
        return section.get("Max"), tuple(int(section[k]) for k in ("Left", "Top", "Width", "Height"))
    except (KeyError, ValueError):
        raise Failure("no window bounds saved: %s" % section) from None


def check_saved(game, max_flag, bounds, when):
    saved = saved_bounds(game)
    check(
        saved == (max_flag, bounds),
        "%s: saved Max=%s %s, expected Max=%s %s" % (when, *saved, max_flag, bounds),
    )


def forced_size_is_put_back(game, frame):
    """A size forced on the window from outside (as a resize by the window manager
    would be) is undone at once, and the window stays where it stood."""
    x = game.x
    x.xdotool("windowsize", game.window, 400, 330)
    # The forced size lasts only a moment; a loaded machine may not let us see it.
    try:
        wait_until(lambda: game.client_size() != CLIENT_SIZE, "the forced size", timeout=2, interval=0.01)
    except Failure:
        print("note: the forced size was undone before it could be seen")
    wait_normal(game, frame, "the designed client area put back after a forced size")


def player_maximise(ctx):
    """The player maximises through the window manager, restores, maximises again and
    closes: the board is centred on black while maximised, the frame is fixed again
    after every restore, the close saves the bounds from before the maximise, and the
    next start is maximised."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    check_actions(game, MAXIMISE, {"RESIZE"}, "at start")
    x = game.x
    x.xdotool("windowmove", game.window, 150, 120)
    normal = wait_still(game, "the window still at its new place")
    check(normal[:2] != (0, 0), "test error: the window did not move")

    set_wm_state(game, "add", "maximized_vert", "maximized_horz")
    ctx.keep("player-maximised.png", wait_maximised(game))
    set_wm_state(game, "remove", "maximized_vert", "maximized_horz")
    wait_normal(game, normal, "the window restored where it stood")
    check_actions(game, MAXIMISE, {"RESIZE"}, "after a restore")
    forced_size_is_put_back(game, normal)

    set_wm_state(game, "add", "maximized_vert", "maximized_horz")
    wait_maximised(game)
    game.close_and_wait()
    check_saved(game, "1", normal, "closed while maximised by the player")

    game.start()
    wait_maximised(game)
    game.close_and_wait()
    check_saved(game, "1", normal, "closed again after a maximised start")


@under("xfwm4")
def player_maximise_xfwm4(ctx):
    """xfwm4 offers maximise and not resize."""
    player_maximise(ctx)


@under("icewm")
def player_maximise_icewm(ctx):
    """icewm offers maximise; with the frame's hints it offers no resize either."""
    player_maximise(ctx)


def openbox_frame(ctx):
    """Under openbox the frame offers neither maximise nor resize and the player cannot
    maximise; a forced size is put back; Max=1 still maximises, and three restarts write
    back exactly the bounds they read."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    check_actions(game, {"MOVE", "CLOSE", "MINIMIZE"}, MAXIMISE | {"RESIZE"}, "at start")
    normal = wait_still(game, "the window placed by the window manager")
    set_wm_state(game, "add", "maximized_vert", "maximized_horz")
    wm_caught_up(game)  # a maximise would have come by now
    check(not maximised(game), "the window manager maximised the window")
    forced_size_is_put_back(game, normal)
    game.close_and_wait()
    check_saved(game, "0", normal, "after a normal close")

    set_window_section(game, Max=1)
    for run in range(1, 4):
        game.start()
        wait_maximised(game)
        game.close_and_wait()
        check_saved(game, "1", normal, "after maximised start %d" % run)
    # The player restores a window the program maximised: fixed again, where it was.
    game.start()
    wait_maximised(game)
    set_wm_state(game, "remove", "maximized_vert", "maximized_horz")
    wait_normal(game, normal, "the window restored by the player")
    check_actions(game, {"MOVE"}, MAXIMISE | {"RESIZE"}, "after a restore")
    game.close_and_wait()
    check_saved(game, "0", normal, "closed after a restore")


@also_under(*OTHER_WMS, "wmaker")
def far_bounds_maximised(ctx):
    """Max=1 with normal bounds past the screen's edges: the window starts maximised and
    the close writes Max=1 with the normal bounds pulled onto the screen."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    game.close_and_wait()
    width, height = saved_bounds(game)[1][2:]
    screen_w, screen_h = game.x.screen_size()
    cases = [
        ("past the bottom right", (screen_w - 80, screen_h - 100), (screen_w - width, screen_h - height)),
        ("past the bottom", (100, screen_h - 100), (100, screen_h - height)),
        ("past the right", (screen_w - 80, 100), (screen_w - width, 100)),
        ("above and left", (-10, -30), (0, 0)),
    ]
    for what, (left, top), (want_left, want_top) in cases:
        set_window_section(game, Max=1, Left=left, Top=top, Width=width, Height=height)
        game.start()
        try:
            wait_maximised(game)
            game.close_and_wait()
            check_saved(game, "1", (want_left, want_top, width, height), "closed")
        except Failure as failure:
            raise Failure("normal bounds %s: %s" % (what, failure)) from None


# The window managers that let a window float where it is put, each with its own frame.
FLOATING_WMS = (*OTHER_WMS, "fluxbox", "fvwm3", "metacity", "wmaker")


def close_window(game):
    """Closes the window through the window manager: with its own key under metacity,
    which now and then ends on an X error of its own when asked by another program."""
    if game.x.wm == "metacity":
        game.activate()
        game.x.key("alt+F4")
        game.wait_exit()
    else:
        game.close_and_wait()


def drag_title(game, frame, delta):
    """Drags the window by its title bar with the real pointer; its frame once still."""
    x = game.x
    top = x.frame_extents(game.window)[2]
    sx, sy = frame[0] + frame[2] // 3, frame[1] + max(1, top // 2)
    x.xdotool("mousemove", sx, sy)
    wait_until(lambda: x.pointer() == (sx, sy), "the pointer on the title bar")
    x.xdotool("mousedown", 1)
    try:
        for i in range(1, 7):
            x.xdotool("mousemove", sx + delta[0] * i // 6, sy + delta[1] * i // 6)
            wait_until(lambda: x.pointer() == (sx + delta[0] * i // 6, sy + delta[1] * i // 6), "the pointer")
    finally:
        x.xdotool("mouseup", 1)
    wait_until(lambda: x.frame_bounds(game.window)[:2] != frame[:2], "the window to follow the drag")
    return wait_still(game, "the window still after the drag")


@also_under(*FLOATING_WMS)
def restarts_keep_place(ctx):
    """Starts and closes with no move in between write back exactly the place they read,
    and the window stands there each time: after a move by another program and after a
    drag of the title bar by the player."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    move_window(game, 300, 177)
    frame = wait_still(game, "the window still where it was moved")
    for moved, runs in (("moved", 5), ("dragged", 2)):
        if moved == "dragged":
            game.start()
            wait_board(game, 3, empty=7)
            wait_normal(game, frame, "the start before the drag")
            frame = drag_title(game, frame, (60, 40))
        close_window(game)
        check_saved(game, "0", frame, "closed after it was %s" % moved)
        for run in range(1, runs + 1):
            game.start()
            wait_board(game, 3, empty=7)
            try:
                wait_normal(game, frame, "the start %d after it was %s" % (run, moved))
            except Failure:
                raise Failure(
                    "start %d after it was %s: at %s, closed at %s"
                    % (run, moved, game.x.frame_bounds(game.window), frame)
                ) from None
            close_window(game)
            check_saved(game, "0", frame, "closed after start %d" % run)


def scales_keep_place(ctx):
    """At scales 2, 1.5, 0.5 and 0.25 a start and a close with no move keep Left and Top
    as the settings file had them, odd ones too, and the window's frame stands there in
    screen pixels; at scale 2 also through a maximised start."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    game.close_and_wait()
    cases = [(2, "0", 299, 157), (2, "1", 333, 203), (1.5, "0", 301, 177), (0.5, "0", 333, 203), (0.25, "0", 10, 10)]
    for scale, max_flag, left, top in cases:
        what = "scale %s, Max=%s" % (scale, max_flag)
        set_window_section(game, Max=max_flag, Left=left, Top=top)
        game.env["QT_SCALE_FACTOR"] = str(scale)
        for run in (1, 2):
            game.start()
            try:
                if max_flag == "1":
                    wait_until(lambda: maximised(game), "the window maximised")
                else:
                    wait_until(
                        lambda: game.x.frame_bounds(game.window)[:2] == (left, top),
                        "the window at %d, %d" % (left, top),
                        seen=lambda: game.x.frame_bounds(game.window),
                    )
                    wait_still(game, "the window still")
                game.close_and_wait()
                saved = game.ini().get(WINDOW_SECTION, {})
                check(
                    (saved.get("Max"), saved.get("Left"), saved.get("Top")) == (max_flag, str(left), str(top)),
                    "saved %s" % saved,
                )
            except Failure as failure:
                raise Failure("%s, start %d: %s" % (what, run, failure)) from None


def command_line(ctx):
    """The toolkit's own switches on the command line change nothing on the screen."""
    game = ctx.game().start()
    plain = wait_board(game, 3, empty=7).img
    game.close_and_wait()
    switches = (["-reverse"], ["-platform", "offscreen"], ["-geometry", "600x500+0+0"], ["-style", "windows"])
    for args in switches:
        game.args = args
        game.start()  # with -platform obeyed, no window would come on this display
        try:
            board = wait_board(game, 3, empty=7)
            check(game.client_size() == CLIENT_SIZE, "client area %s" % (game.client_size(),))
            if board.img != plain:
                ctx.keep("command-line%s.png" % "".join(args).replace(" ", ""), board.img)
                raise Failure("the window looks different")
            game.close_and_wait()
        except Failure as failure:
            raise Failure("started with %s: %s" % (" ".join(args), failure)) from None


@also_under(*OTHER_WMS, "wmaker")
def fullscreen_close(ctx):
    """Closed while the window manager shows it full-screen: the normal bounds are saved
    with Max=0, and the next start has the designed client area."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    normal = wait_still(game, "the window placed by the window manager")
    set_wm_state(game, "add", "fullscreen")
    screen = game.x.screen_size()
    wait_until(
        lambda: "FULLSCREEN" in game.x.wm_state(game.window) and game.client_size() == screen,
        "the window full-screen",
        seen=game.client_size,
    )
    game.close_and_wait()
    check_saved(game, "0", normal, "closed full-screen")
    game.start()
    wait_board(game, 3, empty=7)
    wait_normal(game, normal, "the next start in its normal bounds")
    game.close_and_wait()


def minimised_before_start_up(ctx):
    """Minimised before the start-up's tick, then closed from outside: the tick and the
    close wait for no frame of a window that is never exposed, so the program ends at
    once, and the place the settings file gave is saved."""
    game = ctx.game()
    place = (200, 150)
    ini = ("[%s]\r\nMax=0\r\nLeft=%d\r\nTop=%d\r\n" % (WINDOW_SECTION, *place)).encode()
    ticked = lambda: "Slide Size" in game.ini().get("Options", {})
    for attempt in range(3):
        game.write_ini(ini)
        game.start()
        game.x.xdotool("windowminimize", game.window)
        wait_until(lambda: "HIDDEN" in game.x.wm_state(game.window), "the window minimised")
        # Minimised first, then the file seen without the size the tick writes: the tick
        # comes after the minimise.
        if not ticked():
            break
        print("note: the start-up tick came before the minimise (attempt %d)" % (attempt + 1))
        game.close_and_wait()
    else:
        raise Failure("the start-up tick always came before the window was minimised")
    wait_until(ticked, "the start-up tick to write the size")
    check("HIDDEN" in game.x.wm_state(game.window), "the window is no longer minimised")
    game.close()
    # A hang check, not a measure: each wait for a frame of the minimised window took 2 s.
    game.wait_exit(timeout=3 * SCALE)
    max_flag, bounds = saved_bounds(game)
    check((max_flag, bounds[:2]) == ("0", place), "saved Max=%s %s, expected Max=0 at %s" % (max_flag, bounds, place))


@under("icewm")
def maximise_moved_before_resized(ctx):
    """A window manager that maximises in steps: it marks the window maximised (here
    vertically first, which the toolkit does not yet take as maximised), moves it to the
    screen's corner, and only a moment later resizes it. The place on the way is no
    normal place: the close, maximised, saves the normal bounds from before."""
    game = ctx.game().start()
    wait_board(game, 3, empty=7)
    x = game.x
    x.xdotool("windowmove", game.window, 150, 120)
    normal = wait_still(game, "the window still at its new place")
    check(normal[:2] != (0, 0), "test error: the window did not move")
    atom = "_NET_WM_STATE_MAXIMIZED_VERT"
    x.run(["xprop", "-id", str(game.window), "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE", atom])
    check(atom in x.wm_state(game.window), "test error: the state was not set: %s" % x.wm_state(game.window))
    x.xdotool("windowmove", game.window, 0, 0)
    moved = wait_still(game, "the window still at the screen's corner")
    check(moved[:2] != normal[:2], "test error: the window did not move to the corner")
    set_wm_state(game, "add", "maximized_vert", "maximized_horz")
    wait_maximised(game)
    game.close_and_wait()
    check_saved(game, "1", normal, "maximised after a move on the way")


SCENARIOS = {
    "maximise_moved_before_resized": maximise_moved_before_resized,
    "minimised_before_start_up": minimised_before_start_up,
    "player_maximise_xfwm4": player_maximise_xfwm4,
    "player_maximise_icewm": player_maximise_icewm,
    "openbox_frame": openbox_frame,
    "far_bounds_maximised": far_bounds_maximised,
    "restarts_keep_place": restarts_keep_place,
    "scales_keep_place": scales_keep_place,
    "command_line": command_line,
    "fullscreen_close": fullscreen_close,
}
