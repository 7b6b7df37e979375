"""The game in the player's language: the window under German and Russian desktops, its
captions whole on their fixed buttons, and a settings file that does not depend on the
language it was written in."""

import os
import subprocess

from access import ScreenReader, wait_view
from harness import OPTIONS_BUTTON, START_BUTTON, check, parse_ppm, read_file, shares
from heard import ARROW_FOR_OFFSET, Orca
from play import (
    FIRST_BOARD,
    choose_size,
    move,
    move_window,
    solve,
    toggle_sound,
    wait_board,
    wait_picture,
    wait_size_recorded,
)
from common import wait_until

# The buttons' face: DejaVu Sans at 13 pixels.
CAPTION_FONT = "-background white -fill black -font DejaVu-Sans -density 72 -pointsize 13".split()
FRAME = 2  # the button's edge (a one-pixel line) and the pixel inside it


def caption_ink(img, rect, origin):
    """The columns (x in the window) of a button's caption: grey-to-black pixels inside
    the button, which the coloured picture beside Start's caption never has."""
    left, top = origin[0] + rect[0], origin[1] + rect[1]
    cols = []
    for x in range(left + FRAME, left + rect[2] - FRAME):
        for y in range(top + FRAME, top + rect[3] - FRAME):
            r, g, b = img.pixel(x, y)
            if max(r, g, b) - min(r, g, b) < 24 and r + g + b < 400:
                cols.append(x)
                break
    return cols, left


# The faces the desktop falls back to for Japanese and Chinese (fonts-noto-cjk).
CJK_FONTS = {"ja": "Noto-Sans-CJK-JP", "zh": "Noto-Sans-CJK-SC"}


def rendered_caption_width(text, face="DejaVu-Sans"):
    """Ink width of text drawn alone in the buttons' font, or None without that font."""
    font = [face if word == "DejaVu-Sans" else word for word in CAPTION_FONT]
    result = subprocess.run(
        ["convert", *font, "label:" + text, "-depth", "8", "ppm:-"], capture_output=True
    )
    if result.returncode != 0:
        return None
    img = parse_ppm(result.stdout)
    xs = [x for y in range(img.height) for x in range(img.width) if sum(img.pixel(x, y)) < 400]
    return max(xs) - min(xs) + 1


def check_captions(ctx, game, captions, name, face="DejaVu-Sans"):
    """Each caption is on its button, whole: its ink as wide as the text drawn alone, and
    clear of the button's edges on both sides."""
    img = game.capture()
    kept = ctx.keep("%s.png" % name, img)
    origin = game.panel_origin(img)
    for rect, caption in zip((START_BUTTON, OPTIONS_BUTTON), captions):
        cols, left = caption_ink(img, rect, origin)
        check(cols, "no caption on the button for %r (see %s)" % (caption, kept))
        first, last = cols[0] - left, cols[-1] - left
        width = last - first + 1
        expected = rendered_caption_width(caption, face)
        print("%s: %r drawn in columns %d..%d of %d, %s pixels wide alone" % (name, caption, first, last, rect[2], expected))
        check(first > FRAME and last < rect[2] - 1 - FRAME,
              "%r touches its button's edge: columns %d..%d of %d (see %s)" % (caption, first, last, rect[2], kept))
        if expected is not None:
            check(abs(width - expected) <= 2,
                  "%r is %d pixels wide on its button, %d drawn alone: cut off? (see %s)" % (caption, width, expected, kept))


def window_in(ctx, lang, title, captions, name):
    game = ctx.game()
    game.env = {"LANG": lang}
    game.title = title  # the window is found by its title: in the language, or not at all
    game.start()
    wait_board(game, 3, empty=FIRST_BOARD.index(0))
    check_captions(ctx, game, captions, name, CJK_FONTS.get(lang[:2], "DejaVu-Sans"))
    game.close_and_wait()


def german_window(ctx):
    """Under LANG=de_DE.UTF-8 the window is titled and captioned in German, every caption
    whole on its fixed button."""
    window_in(ctx, "de_DE.UTF-8", "Schiebepuzzle", ("Start", "Optionen"), "german")


def russian_window(ctx):
    """Under LANG=ru_RU.UTF-8 the same in Cyrillic."""
    window_in(ctx, "ru_RU.UTF-8", "Пятнашки", ("Игра", "Меню"), "russian")


def french_window(ctx):
    """Under LANG=fr_FR.UTF-8 the window in French."""
    window_in(ctx, "fr_FR.UTF-8", "Jeu de taquin", ("Jouer", "Options"), "french")


def spanish_window(ctx):
    """Under LANG=es_ES.UTF-8 the window in Spanish."""
    window_in(ctx, "es_ES.UTF-8", "Juego del quince", ("Jugar", "Opciones"), "spanish")


def ukrainian_window(ctx):
    """Under LANG=uk_UA.UTF-8 the window in Ukrainian, not in Russian."""
    window_in(ctx, "uk_UA.UTF-8", "П’ятнашки", ("Грай", "Меню"), "ukrainian")


def italian_window(ctx):
    window_in(ctx, "it_IT.UTF-8", "Gioco del quindici", ("Gioca", "Opzioni"), "italian")


def brazilian_window(ctx):
    window_in(ctx, "pt_BR.UTF-8", "Jogo do Quinze", ("Jogar", "Opções"), "brazilian")


def polish_window(ctx):
    window_in(ctx, "pl_PL.UTF-8", "Piętnastka", ("Graj", "Opcje"), "polish")


def dutch_window(ctx):
    window_in(ctx, "nl_NL.UTF-8", "Schuifpuzzel", ("Start", "Opties"), "dutch")


def japanese_window(ctx):
    """Under LANG=ja_JP.UTF-8 the window in Japanese, its captions drawn in the CJK face."""
    window_in(ctx, "ja_JP.UTF-8", "スライドパズル", ("開始", "設定"), "japanese")


def chinese_window(ctx):
    """Under LANG=zh_CN.UTF-8 the window in simplified Chinese."""
    window_in(ctx, "zh_CN.UTF-8", "数字华容道", ("开始", "选项"), "chinese")


def english_window(ctx):
    """Under LANG=C the captions are the English ones, measured the same way."""
    window_in(ctx, "C", "Slide Puzzle", ("Start", "Options"), "english")


def settings_in_any_language(ctx):
    """The same play under English and under German leaves the same settings file, byte
    for byte: its sections and keys are never translated."""
    written = {}
    for lang, title in (("C.UTF-8", "Slide Puzzle"), ("de_DE.UTF-8", "Schiebepuzzle")):
        game = ctx.game("slide-puzzle")
        game.env = {"LANG": lang}
        game.title = title
        game.start()
        board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
        choose_size(game, board, 4)
        wait_size_recorded(game, 4, lang)
        wait_board(game, 4)
        toggle_sound(game)
        move_window(game, 40, 30)
        game.close_and_wait()
        written[lang] = read_file(game.ini_path)
    check(
        written["C.UTF-8"] == written["de_DE.UTF-8"],
        "the settings differ:\nEnglish %r\nGerman  %r" % (written["C.UTF-8"], written["de_DE.UTF-8"]),
    )
    check(b"[Options]" in written["C.UTF-8"] and b"Slide Size=4" in written["C.UTF-8"],
          "the settings read %r" % written["C.UTF-8"])


# What Orca is to say in each language the game speaks there: its own ready phrase, then
# the game's words.
SPOKEN = {
    "german": dict(
        lang="de", locale="de_DE.UTF-8", ready="Bildschirmleser an.", title="Schiebepuzzle",
        board="Spielfeld", counter="Züge: ", empty="leer", place="%d, Zeile %d, Spalte %d",
        solved=". In %d Zügen gelöst", reset="Züge: 0", english=("row", "Solved", "Moves"),
    ),
    "french": dict(
        lang="fr", locale="fr_FR.UTF-8", ready="Lecteur d’écran activé.", title="Jeu de taquin",
        board="Plateau", counter="Coups\u00a0: ", empty="vide", place="%d, ligne %d, colonne %d",
        solved=". Résolu en %d coups", reset="Coups\u00a0: 0", english=("row", "Solved", "Moves"),
    ),
    "spanish": dict(
        lang="es", locale="es_ES.UTF-8", ready="Lector de pantalla activado.",
        title="Juego del quince", board="Tablero", counter="Movimientos: ", empty="vacía",
        place="%d, fila %d, columna %d", solved=". Resuelto en %d movimientos",
        reset="Movimientos: 0", english=("row", "Solved", "Moves:"),
    ),
    # The first board is solved in 21 moves: the plural form for 21 in each language.
    "ukrainian": dict(
        lang="uk", locale="uk_UA.UTF-8", ready="Зчитувач екрана ввімкнено", title="П’ятнашки",
        board="Ігрове поле", counter="Ходів: ", empty="порожньо", place="%d, рядок %d, стовпчик %d",
        solved=". Розв’язано за %d хід", reset="Ходів: 0", english=("row", "Solved", "Moves"),
    ),
    "polish": dict(
        lang="pl", locale="pl_PL.UTF-8", ready="Czytnik ekranowy jest włączony.", title="Piętnastka",
        board="Plansza", counter="Ruchy: ", empty="puste", place="%d, wiersz %d, kolumna %d",
        solved=". Ułożono w %d ruchach", reset="Ruchy: 0", english=("row", "Solved", "Moves"),
    ),
}


def orca_hears(ctx, language):
    """In a session in another language Orca speaks the game's words in that language:
    each move of the first board, solved with the arrow keys, with the tile's new place,
    the win with its count, and "D" setting the count back."""
    words = SPOKEN[language]
    reader = ScreenReader(ctx.x, ctx.out)
    orca = None
    try:
        reader.ask(op="enable")
        orca = Orca(ctx.x, reader, ctx.out, lang=words["lang"], locale=words["locale"], ready=words["ready"])
        game = ctx.game()
        game.env = {"LANG": words["locale"]}
        game.title = words["title"]
        game.launcher = ["env", "DBUS_SESSION_BUS_ADDRESS=" + reader.address]
        game.start()
        wait_board(game, 3, empty=FIRST_BOARD.index(0))
        # The screen reader's tree is in the language too: the board, its empty cell, the
        # counter.
        view = wait_view(
            reader,
            "the first board's cells",
            lambda v: len(v.tiles()) == 9,
            board=words["board"],
            counter=words["counter"],
        )
        empty = FIRST_BOARD.index(0)
        place = words["place"].split(", ", 1)[1]
        check(view.tiles().get(words["empty"]) == place % (empty // 3 + 1, empty % 3 + 1),
              "the board reads %s" % view.describe())
        check(view.counter and view.counter["name"] == words["reset"], "the counter reads %s" % view.describe())
        game.activate()

        cells = list(FIRST_BOARD)
        path = solve(FIRST_BOARD)
        for step, cell in enumerate(path):
            empty = cells.index(0)
            tile = cells[cell]
            mark = orca.mark()
            game.x.key(ARROW_FOR_OFFSET[cell - empty])
            cells[empty], cells[cell] = tile, 0
            spoken = words["place"] % (tile, empty // 3 + 1, empty % 3 + 1)
            if step == len(path) - 1:
                spoken += words["solved"] % len(path)
            heard = orca.wait_said(spoken, mark)
            if step in (0, len(path) - 1):
                print("Orca said: %r" % heard[-1])
        wait_board(game, 3, empty=8, what="the board solved")
        english = [line for line in orca.spoken() if any(w in line for w in words["english"])]
        check(not english, "Orca spoke the game's English words: %s" % english)

        mark = orca.mark()
        game.x.key("D")
        print("Orca said: %r" % orca.wait_said(words["reset"], mark)[-1])
        game.close_and_wait()
    finally:
        if orca:
            orca.stop()
        reader.close()


@shares("orca")
def orca_hears_german(ctx):
    orca_hears(ctx, "german")


@shares("orca")
def orca_hears_french(ctx):
    orca_hears(ctx, "french")


@shares("orca")
def orca_hears_spanish(ctx):
    orca_hears(ctx, "spanish")


@shares("orca")
def orca_hears_ukrainian(ctx):
    orca_hears(ctx, "ukrainian")


@shares("orca")
def orca_hears_polish(ctx):
    orca_hears(ctx, "polish")


def keycode_of(ctx, keysym):
    """The X keycode a keysym stands on in the server's keymap now, from xmodmap."""
    for line in ctx.x.run(["xmodmap", "-pke"]).stdout.splitlines():
        code, _, syms = line.partition("=")
        if keysym in syms.split():
            return int(code.split()[1])
    return None


def reset_by_the_keys_place(ctx):
    """"D" sets the counter back on the key where D stands on the keyboard's Latin layout:
    under a Russian layout alone Shift and that key (typing "В") reset it, the key
    without Shift ("в") does not; under Dvorak it is the letter that counts, so Shift and
    the key typing "E" there (QWERTY's D) do not reset it and Shift and Dvorak's D do."""
    game = ctx.game()
    game.env = {"LANG": "C.UTF-8"}
    game.start()
    board = wait_board(game, 3, empty=FIRST_BOARD.index(0))
    counter0 = game.counter(game.capture())
    game.activate()

    def counted(before, what):
        """One move more: the counter's new picture, once it differs from before."""
        nonlocal board
        board = move(game, board, next(iter(board.neighbours(board.empty))))
        return wait_until(lambda: (lambda c: c if c != before else None)(game.counter(game.capture())), what)

    def two_moves():
        """Two moves from 0: the pictures of the counter at 1 and at 2."""
        one = counted(counter0, "the counter at 1")
        return one, counted(one, "the counter at 2")

    def typed(keysym, resets, one, two):
        game.activate()
        game.x.key(keysym)
        if resets:
            wait_picture(game, game.counter, counter0, "the counter back at 0 after %s" % keysym)
            return
        # Not a reset: the next move counts on to 3 (a reset would make it 1); the
        # key reached the program before the click did.
        after = counted(two, "the counter to move on from 2 after %s" % keysym)
        check(after != one and after != counter0, "%s set the counter back" % keysym)

    for layout, keys in (
        (["ru"], (("Cyrillic_ve", False), ("Cyrillic_VE", True))),
        (["us", "-variant", "dvorak"], (("E", False), ("D", True))),
    ):
        ctx.x.run(["setxkbmap"] + (layout if len(layout) == 1 else ["-layout"] + layout))
        for keysym, resets in keys:
            one, two = two_moves()
            code = keycode_of(ctx, keysym)
            print("%s: %s on keycode %s, %s" % (layout[-1], keysym, code, "resets" if resets else "does not"))
            if layout == ["ru"]:
                check(code == keycode_of_us_d, "Cyrillic ve is not on QWERTY's D key (%s)" % code)
            typed(keysym, resets, one, two)
            if not resets:
                # Back to a known count for the next key: D on this layout.
                typed("Cyrillic_VE" if layout == ["ru"] else "D", True, None, None)
    game.close_and_wait()


# Where D stands on the US layout, by the evdev key codes Xvfb uses.
keycode_of_us_d = 40


SCENARIOS = {
    f.__name__: f
    for f in (
        german_window,
        russian_window,
        french_window,
        spanish_window,
        ukrainian_window,
        italian_window,
        brazilian_window,
        polish_window,
        dutch_window,
        japanese_window,
        chinese_window,
        english_window,
        settings_in_any_language,
        orca_hears_german,
        orca_hears_french,
        orca_hears_spanish,
        orca_hears_ukrainian,
        orca_hears_polish,
        reset_by_the_keys_place,
    )
}
