"""The program as a player gets it: installed under /usr (in a scratch DESTDIR, as
`make install DESTDIR=... PREFIX=/usr` and the package put it), its window known to the
desktop by the application id, its settings kept in the player's own ~/.config whoever
runs it, and nothing ever written under the prefix."""

import glob
import os
import re
import shutil
import stat
import subprocess
import tempfile

from harness import WINDOW_SECTION, Game, check, read_file, shares
from play import FIRST_BOARD, choose_size, move_window, no_more_boxes, wait_board, wait_frame, wait_size_recorded

NOBODY = 65534
NOBODY_PREFIX = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]


class Installation:
    """A build installed with prefix /usr under a scratch DESTDIR that every user may
    read and enter, owned by root like a real /usr. The build is the one configured as
    an installed program, as `make package` makes it (ctest names it in
    SLIDE_INSTALL_FROM); without that, the one the program was built in."""

    def __init__(self, exe):
        self.build = os.environ.get("SLIDE_INSTALL_FROM") or os.path.dirname(exe)
        self.root = tempfile.mkdtemp(prefix="destdir-")
        os.chmod(self.root, 0o755)
        # Homes, logs and default files of the runs, outside the installed tree.
        self.scratch = tempfile.mkdtemp(prefix="installed-runs-")
        os.chmod(self.scratch, 0o755)
        result = subprocess.run(
            ["cmake", "--install", self.build, "--prefix", "/usr"],
            env=dict(os.environ, DESTDIR=self.root),
            capture_output=True,
            text=True,
        )
        check(result.returncode == 0, "the install failed: %s%s" % (result.stdout, result.stderr))
        self.bindir = os.path.join(self.root, "usr", "games")
        self.exe = os.path.join(self.bindir, "slide-puzzle")
        check(os.access(self.exe, os.X_OK), "no program installed at %s" % self.exe)
        entries = glob.glob(os.path.join(self.root, "usr/share/applications/*.desktop"))
        check(len(entries) == 1, "desktop entries installed: %s" % entries)
        # The application id is the desktop entry's name.
        self.app_id = os.path.basename(entries[0])[: -len(".desktop")]

    def tree(self):
        """{path: bytes} of every file installed, and of any file added since."""
        found = {}
        for folder, _, names in os.walk(self.root):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, self.root)] = f.read()
        return found

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)
        shutil.rmtree(self.scratch, ignore_errors=True)


def scratch_folder(install, prefix, owner=0):
    """A folder for one user; in the installation's scratch folder, else (install None)
    in the temporary folder, for the caller to remove."""
    folder = tempfile.mkdtemp(prefix=prefix, dir=install.scratch if install else None)
    os.chown(folder, owner, owner)
    os.chmod(folder, 0o700 if owner else 0o755)
    return folder


def installed_game(ctx, install, config_dirs=None):
    """The installed program, run in place by root with a home of its own (empty), no
    XDG_CONFIG_HOME, and XDG_CONFIG_DIRS set to config_dirs (else to an empty folder, so
    that the machine's own /etc/xdg plays no part); what the harness keeps of its runs
    goes to a folder of its own, which any user may enter. Its settings are then
    expected in that home."""
    # The harness keeps the logs after the scenario: outside the installation's scratch.
    logs = tempfile.mkdtemp(prefix="slide-")
    os.chmod(logs, 0o755)
    game = Game(ctx.x, install.exe, logs, copy=False)
    home = scratch_folder(install, "home-")
    game.env = {
        "HOME": home,
        "XDG_CONFIG_HOME": None,
        "XDG_CONFIG_DIRS": config_dirs or scratch_folder(install, "xdg-none-"),
    }
    game.ini_path = os.path.join(home, ".config", "slide-puzzle", "slide-puzzle.ini")
    ctx.games.append(game)
    return game


def as_nobody(ctx, install, game, name):
    """Has the game run as uid 65534 with a home of its own (empty), a runtime folder of
    its own and no XDG_CONFIG_HOME; its settings are then expected in that home.
    Returns the two folders."""
    home = scratch_folder(install, "home-", NOBODY)
    runtime = scratch_folder(install, "runtime-", NOBODY)
    sound, _ = ctx.sound_elsewhere(name)
    game.launcher = NOBODY_PREFIX + [
        "env",
        "-u",
        "XDG_CONFIG_HOME",
        "SDL_DISKAUDIOFILE=" + sound,
        "HOME=" + home,
        "XDG_RUNTIME_DIR=" + runtime,
    ]
    game.ini_path = os.path.join(home, ".config", "slide-puzzle", "slide-puzzle.ini")
    return home, runtime


def window_class(game):
    out = game.x.run(["xprop", "-id", str(game.window), "WM_CLASS"]).stdout
    return re.findall(r'"([^"]*)"', out)


def icon_sizes(game):
    out = game.x.run(["xprop", "-id", str(game.window), "_NET_WM_ICON"]).stdout
    return {(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)}


def folder_contents(folder):
    """{name: bytes} of the files in a folder."""
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


# ---- scenarios


# Each installs the release build, whose folder keeps the list of what it installed.
@shares("release-install")
def installed_window(ctx):
    """The installed program's window carries the application id as its class, so that a
    desktop groups it with its launcher, and an icon in several sizes."""
    install = Installation(ctx.exe)
    try:
        game = installed_game(ctx, install)  # run by root
        game.start()
        wait_board(game, 3, empty=FIRST_BOARD.index(0))
        classes = window_class(game)
        check(
            classes == ["slide-puzzle", install.app_id],
            "WM_CLASS is %s, expected the program's name and %r" % (classes, install.app_id),
        )
        sizes = icon_sizes(game)
        check(
            {(16, 16), (32, 32), (48, 48), (64, 64)} <= sizes,
            "the window's icon comes in the sizes %s" % sorted(sizes),
        )
        game.close_and_wait()
        print("WM_CLASS %s; window icon sizes %s" % (classes, sorted(sizes)))
    finally:
        install.remove()


@shares("release-install")
def installed_as_user(ctx):
    """Installed under /usr and played by an ordinary user: no error box, a board, a size
    change and the window's place kept in the user's own settings, restored by the next
    start; a settings file beside the installed binary gives a new user's first run its
    size, and stays as it was."""
    install = Installation(ctx.exe)
    try:
        game = installed_game(ctx, install)
        as_nobody(ctx, install, game, "user")
        before = folder_contents(install.bindir)
        trial = subprocess.run(NOBODY_PREFIX + ["touch", os.path.join(install.bindir, "probe")], capture_output=True)
        check(trial.returncode != 0, "test error: the user can write beside the installed binary")

        game.start()
        board = wait_board(game, 3, empty=FIRST_BOARD.index(0), what="the first board, with no error box")
        no_more_boxes(game, "for an installed program run by an ordinary user")
        choose_size(game, board, 5)
        wait_size_recorded(game, 5, "choosing 5x5")
        wait_board(game, 5, placed=True)
        no_more_boxes(game, "after a size change")
        frame = move_window(game, 130, 80)
        game.close_and_wait()
        options = game.ini().get("Options", {})
        placed = game.ini().get(WINDOW_SECTION, {})
        check(options.get("Slide Size") == "5", "Slide Size in %s: %s" % (game.ini_path, game.ini()))
        check(options.get("SlideSound") == "1", "SlideSound in %s: %s" % (game.ini_path, game.ini()))
        check(
            (placed.get("Left"), placed.get("Top")) == (str(frame[0]), str(frame[1])),
            "saved place %s, the window stood at %s" % (placed, frame),
        )
        folder = os.stat(os.path.dirname(game.ini_path))
        check(folder.st_uid == NOBODY, "the settings folder is not the user's own")
        check(stat.S_IMODE(folder.st_mode) == 0o700, "the settings folder has mode %o" % folder.st_mode)
        check(folder_contents(install.bindir) == before, "the installed folder changed")

        # The next start restores the size and the place.
        game.start()
        wait_board(game, 5, what="the 5x5 board restored from the user's settings")
        no_more_boxes(game, "on the second start")
        wait_frame(game, frame)
        game.close_and_wait()

        # A settings file beside the installed binary sets a new user's first run.
        shipped = b"; shipped with the program\n[Options]\nSlide Size=6\n"
        beside = install.exe + ".ini"
        with open(beside, "wb") as f:
            f.write(shipped)
        os.chmod(beside, 0o644)
        before = folder_contents(install.bindir)
        newcomer = installed_game(ctx, install)
        as_nobody(ctx, install, newcomer, "newcomer")
        newcomer.start()
        wait_board(newcomer, 6, what="the 6x6 board of the file beside the installed binary")
        no_more_boxes(newcomer, "for a new user with a settings file beside the binary")
        newcomer.close_and_wait()
        check(
            newcomer.setting("Options", "Slide Size") == "6",
            "the new user's settings: %s" % newcomer.ini(),
        )
        copied = read_file(newcomer.ini_path)
        check(
            copied.startswith(shipped.splitlines(True)[0]),
            "the user's settings did not start from the shipped file: %r" % copied[:80],
        )
        check(folder_contents(install.bindir) == before, "the file beside the installed binary changed")
        print("settings kept in the user's ~/.config; restored; a shipped file set the first run")
    finally:
        install.remove()


@shares("release-install")
def installed_defaults(ctx):
    """Root and an ordinary user alike keep their settings in their own ~/.config and
    write nothing under the prefix. A player's first copy starts from the default of the
    first folder in XDG_CONFIG_DIRS that has one (/etc/xdg's stand-in here), else from
    the file beside the program; neither default changes."""
    install = Installation(ctx.exe)
    try:
        system = scratch_folder(install, "etc-xdg-")
        defaults = {
            "xdg": (os.path.join(system, "slide-puzzle", "slide-puzzle.ini"), "; from the administrator\n", 6),
            "beside": (install.exe + ".ini", "; shipped beside the program\n", 4),
        }
        os.makedirs(os.path.dirname(defaults["xdg"][0]), mode=0o755)
        for path, comment, size in defaults.values():
            with open(path, "w") as f:
                f.write(comment + "[Options]\nSlide Size=%d\n" % size)
            os.chmod(path, 0o644)
        # A folder without a default comes first, so that "the first that has one" counts;
        # a folder left out of XDG_CONFIG_DIRS is not read.
        with_xdg = scratch_folder(install, "xdg-none-") + ":" + system
        without = scratch_folder(install, "xdg-none-")

        for who, config_dirs, seed in (
            ("root", with_xdg, "xdg"),
            ("nobody", with_xdg, "xdg"),
            ("root", without, "beside"),
        ):
            run = "%s, default %s" % (who, seed)
            before = install.tree()
            game = installed_game(ctx, install, config_dirs)
            if who == "nobody":
                as_nobody(ctx, install, game, who)
            _, comment, size = defaults[seed]
            game.start()
            wait_board(game, size, what="%s: the %dx%d board of the default" % (run, size, size))
            no_more_boxes(game, run)
            game.close_and_wait()

            after = install.tree()
            changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
            check(not changed, "%s: written under the prefix: %s" % (run, changed))
            copied = read_file(game.ini_path) or b""
            check(copied.startswith(comment.encode()), "%s: the player's copy %r" % (run, copied[:80]))
            check(game.setting("Options", "Slide Size") == str(size), "%s: %s" % (run, game.ini()))
            folder = os.stat(os.path.dirname(game.ini_path))
            owner = NOBODY if who == "nobody" else 0
            check(folder.st_uid == owner, "%s: the settings folder belongs to uid %d" % (run, folder.st_uid))
            check(stat.S_IMODE(folder.st_mode) == 0o700, "%s: the settings folder has mode %o" % (run, folder.st_mode))
            if seed == "xdg":
                with open(defaults["xdg"][0]) as f:
                    check(f.read() == comment + "[Options]\nSlide Size=6\n", "%s: the default changed" % run)
            print("%s: the %dx%d board, %s" % (run, size, size, game.ini_path))
    finally:
        install.remove()


SCENARIOS = {
    "installed_window": installed_window,
    "installed_as_user": installed_as_user,
    "installed_defaults": installed_defaults,
}
