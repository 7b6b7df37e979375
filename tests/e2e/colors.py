"""The window in the desktop's colours: under GNOME's dark style (reaching Qt through its
GTK platform theme) every tile's number and each caption stands out from its face by at
least 4.5 to 1, as the accessibility guidelines ask of text; under the default palette the
window is, pixel for pixel, the one the game has always drawn."""

import os
import subprocess

from harness import OPTIONS_BUTTON, START_BUTTON, check, parse_ppm
from play import FIRST_BOARD, wait_board
from screen import board_layout

HERE = os.path.dirname(os.path.abspath(__file__))
# The window's client area at its first 3 x 3 board under the default palette, as the
# game drew it before it chose its text colours against the face.
LIGHT_WINDOW = os.path.join(HERE, "..", "fixtures", "light_window.png")
DARK = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}
READABLE = 4.5
# Start's picture stands left of its caption; the caption is read from here on.
START_CAPTION_LEFT = 27


def luminance(rgb):
    def channel(v):
        c = v / 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def text_contrast(img, left, top, width, height):
    """(face, ink, ratio) of the area: its face is its commonest colour, its ink the pixel
    that stands out most from that face."""
    counts = {}
    for y in range(top, top + height):
        for x in range(left, left + width):
            p = img.pixel(x, y)
            counts[p] = counts.get(p, 0) + 1
    face = max(counts, key=counts.get)
    ink = max(counts, key=lambda p: contrast(p, face))
    return face, ink, contrast(ink, face)


def measure(img, origin):
    """Every text's (name, face, ink, ratio): the first board's tiles, inside their bevel,
    then the two captions, inside their buttons' edges."""
    bx, by, s = board_layout(3)
    found = []
    for i, tile in enumerate(FIRST_BOARD):
        if tile:
            x, y = origin[0] + bx + (i % 3) * s, origin[1] + by + (i // 3) * s
            found.append(("tile %d" % tile, *text_contrast(img, x + 3, y + 3, s - 6, s - 6)))
    for name, (x, y, w, h), skip in (("Start", START_BUTTON, START_CAPTION_LEFT), ("Options", OPTIONS_BUTTON, 3)):
        found.append((name, *text_contrast(img, origin[0] + x + skip, origin[1] + y + 3, w - skip - 3, h - 6)))
    return found


def check_readable(found, kept):
    for name, face, ink, ratio in found:
        print("%s: %s on %s, %.2f to 1" % (name, ink, face, ratio))
    for name, face, ink, ratio in found:
        check(ratio >= READABLE, "%s: %s on %s is %.2f to 1, under %.1f (see %s)" % (name, ink, face, ratio, READABLE, kept))


def dark_desktop(ctx):
    """Under Adwaita's dark variant the tiles take the dark button face and their numbers
    a light colour; the captions and the menu's items read too."""
    game = ctx.game()
    game.env = dict(DARK)
    game.start()
    wait_board(game, 3, empty=FIRST_BOARD.index(0))
    img = game.capture()
    kept = ctx.keep("dark.png", img)
    origin = game.panel_origin(img)
    found = measure(img, origin)
    # The theme took: the tiles' face is the dark style's, not the default light one.
    tile_face = found[0][1]
    check(luminance(tile_face) < 0.1, "the tiles' face %s is not dark: did the dark style load? (see %s)" % (tile_face, kept))
    check_readable(found, kept)

    # The menu, drawn by the toolkit in the same palette.
    game.click(126, 150, button=3)
    menu = game.wait_menu_open()
    shot = game.x.capture(menu)
    kept_menu = ctx.keep("dark-menu.png", shot)
    face, ink, ratio = text_contrast(shot, 2, 2, shot.width - 4, shot.height - 4)
    print("menu: %s on %s, %.2f to 1" % (ink, face, ratio))
    check(ratio >= READABLE, "the menu: %s on %s is %.2f to 1 (see %s)" % (ink, face, ratio, kept_menu))
    game.x.key("Escape")
    game.wait_menu_closed()
    game.close_and_wait()


def light_desktop(ctx):
    """Under the default palette the window is the same, pixel for pixel, as the game has
    always drawn it: black numbers on the light face."""
    game = ctx.game()
    # Qt's own palette, whatever desktop the tests run in.
    game.env = {"XDG_CURRENT_DESKTOP": None, "DESKTOP_SESSION": None, "GTK_THEME": None}
    game.start()
    wait_board(game, 3, empty=FIRST_BOARD.index(0))
    img = game.capture()
    kept = ctx.keep("light.png", img)
    check_readable(measure(img, game.panel_origin(img)), kept)
    raw = subprocess.run(["convert", LIGHT_WINDOW, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    expected = parse_ppm(raw)
    check((img.width, img.height) == (expected.width, expected.height),
          "the window is %dx%d, the picture %dx%d" % (img.width, img.height, expected.width, expected.height))
    differ = [(x, y) for y in range(img.height) for x in range(img.width) if img.pixel(x, y) != expected.pixel(x, y)]
    check(not differ, "%d pixels differ from %s, the first at %s (see %s)" % (len(differ), LIGHT_WINDOW, differ[:1], kept))
    game.close_and_wait()


SCENARIOS = {f.__name__: f for f in (dark_desktop, light_desktop)}
