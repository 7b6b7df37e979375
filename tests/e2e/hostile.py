"""Hostile settings files and writes that cannot be completed: junk, odd encodings and
extreme values in the file, a disk that fills up under a rewrite, a settings file that
is a symbolic link, and one that cannot be written at all.

Whatever the file holds, the player must get a board, a window on the screen and a
program that closes, and every line of the file that the program does not own must
survive its rewrites byte for byte."""

import os
import random
import shutil
import subprocess
import tempfile
import time

from harness import (
    BOM,
    CLIENT_SIZE,
    HARNESS_FILE,
    PROGRAM_KEYS,
    START_BUTTON,
    WINDOW_SECTION,
    Failure,
    check,
    check_kept,
    file_lines,
    folded,
    listing,
    parse_line,
    read_file,
    show,
    value,
    wait_until,
)
from play import (
    check_silent,
    choose_size,
    close_through_boxes,
    dismiss,
    sync_with_menu,
    wait_board,
    wait_error_box,
)


# ---- the screen


def wait_on_screen(game, place=None):
    """Waits until the window is mapped (so the player sees it and can close it) and its
    frame lies wholly on the screen. place(screen width, screen height, normal frame
    width, normal frame height) gives the frame (left, top, width, height) it must have,
    None for any value. Returns the frame."""
    x = game.x
    sw, sh = x.screen_size()
    seen = {}

    def probe():
        game.assert_running()
        mapped = "IsViewable" in x.run(["xwininfo", "-id", str(game.window)]).stdout
        f = x.frame_bounds(game.window)
        left, right, top, bottom = x.frame_extents(game.window)
        want = place(sw, sh, CLIENT_SIZE[0] + left + right, CLIENT_SIZE[1] + top + bottom) if place else ()
        seen["now"] = "%s, frame %s on a %dx%d screen, wanted %s" % (
            "mapped" if mapped else "NOT mapped",
            f,
            sw,
            sh,
            tuple("any" if v is None else v for v in want) or "anywhere on it",
        )
        inside = f[0] >= 0 and f[1] >= 0 and f[0] + f[2] <= sw and f[1] + f[3] <= sh
        fits = all(w is None or w == got for w, got in zip(want, f))
        return mapped and inside and fits and f

    return wait_until(probe, "the window mapped and wholly on the screen", seen=lambda: seen.get("now"))


# ---- folders the program cannot write


class MountNamespace:
    """A private mount namespace held open by a process of ours: mounts made in it are
    seen only by what runs in it, and go away with it. The X socket stays reachable,
    as only the game's own folder or file gets mounted over."""

    def __init__(self):
        self.holder = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", "echo ready; exec cat"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        if self.holder.stdout.readline() != b"ready\n":
            self.holder.wait()
            raise OSError(self.holder.stderr.read().decode(errors="replace").strip())
        self.pid = self.holder.pid

    def enter(self, folder):
        """The command prefix that runs a program in the namespace, in folder."""
        return ["nsenter", "--target", str(self.pid), "--mount", "--wd=" + folder, "--"]

    def run(self, *args, check_rc=True):
        result = subprocess.run(self.enter("/") + list(args), capture_output=True, timeout=30)
        if check_rc and result.returncode != 0:
            raise Failure(
                "in the namespace, %s failed: %s" % (" ".join(args), result.stderr.decode().strip())
            )
        return result

    def path(self, path):
        """The path by which we see a file as the namespace sees it."""
        return "/proc/%d/root%s" % (self.pid, path)

    def close(self):
        self.holder.stdin.close()
        try:
            self.holder.wait(10)
        except subprocess.TimeoutExpired:
            self.holder.kill()
            self.holder.wait()


def private_namespace():
    """A private mount namespace, or None where none can be made (it takes root, and a
    container may forbid mounts); E2E_NO_NAMESPACE=1 acts as if none could."""
    if os.environ.get("E2E_NO_NAMESPACE") == "1":
        print("note: E2E_NO_NAMESPACE=1: no mount namespace")
        return None
    try:
        return MountNamespace()
    except OSError as error:
        print("note: no private mount namespace here (%s)" % error)
        return None


# ---- scenarios


def play_file(ctx, name, content, n=3, place=None):
    """One program run on a settings file of the given content: the n x n board, a window
    wholly on the screen (at place), a clean close. Returns the file afterwards and the
    window's frame."""
    game = ctx.game()
    game.write_ini(content)
    game.start()
    try:
        frame = wait_on_screen(game, place)
        client = game.client_size()
        if client[0] >= CLIENT_SIZE[0] and client[1] >= CLIENT_SIZE[1]:
            wait_board(game, n, what="a %dx%d board" % (n, n))
        else:
            print(
                "%s: the client area %s is smaller than the panel; the board is not looked at"
                % (name, client)
            )
        game.close_and_wait()
    except Failure as failure:
        raise Failure("%s: %s" % (name, failure)) from None
    return read_file(game.ini_path), frame


def expect_values(new, name, **expected):
    for key, want in expected.items():
        section, ident = {"size": ("Options", "Slide Size"), "sound": ("Options", "SlideSound")}[key]
        got = value(new, section, ident)
        check(
            got == str(want), "%s: %s=%r in the rewritten file, expected %r" % (name, ident, got, str(want))
        )


def only_crlf(new, name):
    lines = file_lines(new)
    bad = next((line for line in lines if not line.endswith(b"\r\n")), None)
    check(bad is None, "%s: a line without CRLF in a CRLF file: %s" % (name, show(bad or b"")))


def one_options_section_after_bom(new, name):
    check(new.startswith(BOM), "%s: the byte-order mark is gone: %s" % (name, show(new)))
    lines = file_lines(new)
    count = sum(
        1
        for i, line in enumerate(lines)
        if (p := parse_line(line, i == 0)) and p[0] == "section" and folded(p[1]) == folded("Options")
    )
    check(
        count == 1, "%s: %d [Options] sections after the rewrite:\n%s" % (name, count, new.decode("latin-1"))
    )


def hostile_settings(ctx):
    """Settings files of junk, odd encodings and odd values: the right board (or the
    default one), the window on the screen, a clean close, and every line that is not
    the program's kept byte for byte."""
    rng = random.Random(20240611)
    cases = [
        # name, content, size, sound, extra check
        ("random bytes", rng.randbytes(20000), 3, 1, None),
        (
            "NUL bytes",
            b"\0\0\0\n[Options]\nSlideSound=0\0\nJunk=\0\0\0\nSlide Size=6\n[Other\0]\nSlide Size=7\n\0",
            6,
            1,
            None,
        ),
        ("a 10 MB line", b"[Options]\n;" + b"x" * 10_000_000 + b"\nSlide Size=5\nSlideSound=0\n", 5, 0, None),
        (
            "CRLF line ends",
            b"; by hand\r\n[Options]\r\nSlide Size=4\r\n\r\n[Other]\r\nName=value \r",  # its last "\n" lost
            4,
            1,
            only_crlf,
        ),
        (
            "a byte-order mark",
            BOM + b"[Options]\nSlide Size=7\nSlideSound=0\n",
            7,
            0,
            one_options_section_after_bom,
        ),
        (
            "duplicate sections and keys",
            b"[Options]\nSlide Size=4\nslide size=8\n[Other]\nx=1\n[OPTIONS]\nSlide Size=6\nSlideSound=0\n",
            4,
            1,
            None,
        ),
        (
            'sections named with "]" and "="',
            b"[Opt]ions]\nSlide Size=6\n[Options=x]\nSlide Size=7\nSlideSound=0\n[Options]\nSlide Size=5\n",
            5,
            1,
            None,
        ),
    ]
    for text, size in (("2", 3), ("9", 3), ("-1", 3), ("2147483648", 3), ("0x8", 8), ("$8", 8)):
        cases.append(("Slide Size=" + text, b"[Options]\nSlide Size=%s\n" % text.encode(), size, 1, None))

    for name, content, size, sound, extra in cases:
        began = time.monotonic()
        new, frame = play_file(ctx, name, content, size)
        expect_values(new, name, size=size, sound=sound)
        lines = check_kept(content, new, name)
        if extra:
            extra(new, name)
        print(
            "%-32s %dx%d board, sound %d, window %s on screen, exit 0, %d of its lines kept (%.1f s)"
            % (name + ":", size, size, sound, frame, lines, time.monotonic() - began)
        )


def hostile_bounds(ctx):
    """Window bounds at the ends of the integer range: the window ends wholly on the
    screen, where holding it there puts it, and is saved as it stood."""
    far, near = 2147483647, -2147483647
    # The frame each must end with, from the screen's size and the window's usual size.
    cases = [
        (
            "beyond the right and bottom edges",
            dict(Left=far, Top=far),
            lambda sw, sh, w, h: (sw - w, sh - h, w, h),
        ),
        ("beyond the left and top edges", dict(Left=near, Top=near), lambda sw, sh, w, h: (0, 0, w, h)),
        # The window keeps its own size whatever the file holds.
        (
            "larger than the screen",
            dict(Left=far, Top=far, Width=far, Height=far),
            lambda sw, sh, w, h: (0, 0, w, h),
        ),
        (
            "a negative size",
            dict(Left=near, Top=near, Width=near, Height=near),
            lambda sw, sh, w, h: (0, 0, w, h),
        ),
    ]
    for name, bounds, place in cases:
        began = time.monotonic()
        content = (
            b"; placed by hand\n[WindowPos\\SlideWindow]\n"
            + b"".join(b"%s=%d\n" % (k.encode(), v) for k, v in bounds.items())
            + b"[Other]\nName=value\n"
        )
        new, frame = play_file(ctx, name, content, 3, place)
        saved = {k: value(new, WINDOW_SECTION, k) for k in PROGRAM_KEYS[WINDOW_SECTION]}
        expected = dict(zip(("Left", "Top", "Width", "Height"), map(str, frame)), Visible="1", Max="0")
        check(saved == expected, "%s: saved %s, expected %s (the frame seen)" % (name, saved, expected))
        check_kept(content, new, name)
        print("%-36s window at %s, saved so, exit 0 (%.1f s)" % (name + ":", frame, time.monotonic() - began))


def full_disk(ctx):
    """A rewrite the disk has no room for: an error box naming the file and the cause ("No
    space left on device"), the game goes on and closes, and the previous file is whole,
    with no temporary file left beside it."""
    previous = b"; kept by hand\n[Options]\nSlide Size=5\nSlideSound=0\n"
    game = ctx.game()
    sound, redirect = ctx.sound_elsewhere("full-disk")
    ns = private_namespace()
    try:
        if ns:
            # The game's folder, in its namespace only: a tiny file system holding the
            # program (mounted in from the build) and its settings.
            ns.run("mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", game.folder)
            ns.run("touch", game.exe)
            ns.run("mount", "--bind", ctx.exe, game.exe)
            folder = ns.path(game.folder)
            game.launcher = ns.enter(game.folder) + redirect
            cause = "No space left on device"
        else:
            print("note: the full disk is played by a file size limit on the program instead")
            cause = "File too large"
            folder = game.folder
            # The limit would otherwise kill the program rather than fail its write.
            game.launcher = ["sh", "-c", 'trap "" XFSZ; exec "$@"', "sh"] + redirect
        ini = os.path.join(folder, os.path.basename(game.ini_path))
        with open(ini, "wb") as f:
            f.write(previous)
        game.start()
        game.sound_path = sound
        board = wait_board(game, 5, what="the 5x5 board of the settings file")

        if ns:
            ns.run("sh", "-c", 'cat /dev/zero > "$0"', os.path.join(game.folder, "filler"), check_rc=False)
            free = os.statvfs(folder).f_bavail
            check(free == 0, "test error: the game's file system still has %d blocks free" % free)
        else:
            subprocess.run(["prlimit", "--pid", str(game.proc.pid), "--fsize=1:1"], check=True)
        files = listing(folder)
        print("writes can no longer complete; the folder holds %s" % files)

        # A new size is a rewrite that cannot complete: reported, and the new board shows.
        choose_size(game, board, 4)
        dismiss(game, wait_error_box(game, ctx, "full-disk-box.png", cause=cause))
        wait_board(game, 4, placed=True, what="the 4x4 board after the failed write of its size")
        # The game goes on: "Start" deals the size now in play.
        game.click_panel(START_BUTTON)
        wait_board(game, 4, placed=True, what="a 4x4 board dealt by Start after the failed write")
        sync_with_menu(game, 126, 150)
        boxes = close_through_boxes(game, ctx, "full-disk", cause=cause)
        check(boxes >= 1, "closing did not report its failed write")
        after = read_file(ini)
        check(after == previous, "the settings file was %r, is now %s" % (previous, show(after)))
        check(listing(folder) == files, "the folder held %s, now %s" % (files, listing(folder)))
        print(
            "error boxes: 1 for the new size (its board shown), %d while closing; the file is whole, no file left over" % boxes
        )
    finally:
        if ns:
            ns.close()


def linked_settings(ctx):
    """A settings file that is a symbolic link: read through it, written through it to its
    target, the link left as it was and nothing else beside it changed."""
    content = b"; by hand\n[Options]\nSlide Size=5\nSlideSound=0\n[Other]\nName=value\n"
    cases = [
        # name, links (path: text, "@" standing for the folder), target, whether it exists
        ("a link into a subfolder", {"slide-puzzle.ini": "store/settings.ini"}, "store/settings.ini", True),
        (
            "a chain of two links",
            {"slide-puzzle.ini": "@/store/next.ini", "store/next.ini": "settings.ini"},
            "store/settings.ini",
            True,
        ),
        ("a link to a file yet to be made", {"slide-puzzle.ini": "store/new.ini"}, "store/new.ini", False),
    ]
    for name, links, target, exists in cases:
        began = time.monotonic()
        game = ctx.game()
        os.mkdir(os.path.join(game.folder, "store"))
        target_path = os.path.join(game.folder, target)
        if exists:
            with open(target_path, "wb") as f:
                f.write(content)
        for path, text in links.items():
            os.symlink(text.replace("@", game.folder), os.path.join(game.folder, path))
        before = tree(game.folder)
        n = 5 if exists else 3
        try:
            game.start()
            board = wait_board(game, n, what="the %dx%d board of the linked file" % (n, n))
            choose_size(game, board, 4)
            wait_until(
                lambda: read_file(target_path) and value(read_file(target_path), "Options", "Slide Size") == "4",
                "Slide Size=4 in the link's target",
                seen=lambda: read_file(target_path),
            )
            game.close_and_wait()
        except Failure as failure:
            raise Failure("%s: %s" % (name, failure)) from None
        after = tree(game.folder)
        expected = dict(before, **({} if exists else {target: "file"}))
        check(after == expected, "%s: the folder was %s, is now %s" % (name, expected, after))
        new = read_file(target_path)
        expect_values(new, name, size=4, sound=0 if exists else 1)
        check(value(new, WINDOW_SECTION, "Left") is not None, "%s: no window place in the target" % name)
        if exists:
            check_kept(content, new, name)
        print(
            "%-32s read and written through, links unchanged (%.1f s)"
            % (name + ":", time.monotonic() - began)
        )


NOBODY, NEIGHBOUR = 65534, 4242
AS_NOBODY = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]


def neighbours_folder_link(ctx):
    """Two users share an XDG_CONFIG_HOME: a group's 2775 folder of the player's, or a
    root's 1777 one. The neighbour puts "slide-puzzle" in it: a link to a folder of his
    own, or a folder of his own (0755); there his link "slide-puzzle.ini" points to a
    private file of the player's, beside which the player keeps "private.txt.tmp". The
    player's game, run from a folder the player may not write (so its settings go to the
    per-user copy), follows none of his links: the defaults are dealt, each write is
    refused with the error box naming the copy's path and the cause, it closes, and the
    player's files and every folder are as they were."""
    if os.getuid() != 0:
        print("skipped: the two users are played by root")
        return
    setups = (
        ("his link to his folder, in the player's group folder", NOBODY, 0o2775, True),
        ("his own folder, in the player's group folder", NOBODY, 0o2775, False),
        ("his own folder, in root's sticky folder", 0, 0o1777, False),
    )
    game = ctx.game()
    os.chmod(game.folder, 0o755)  # the player may run the program, not write there
    for n, (what, shared_owner, shared_mode, linked) in enumerate(setups):
        base = tempfile.mkdtemp(prefix="shared-")
        os.chmod(base, 0o755)
        try:
            home, shared, theirs = (os.path.join(base, name) for name in ("home", "shared", "neighbour"))
            if not linked:
                theirs = os.path.join(shared, "slide-puzzle")
            folders = ((home, NOBODY, 0o700), (shared, shared_owner, shared_mode), (theirs, NEIGHBOUR, 0o755))
            for folder, owner, mode in folders:
                os.mkdir(folder)
                os.chown(folder, owner, owner)
                os.chmod(folder, mode)
            private = os.path.join(home, "private.txt")
            content = b"the player's private notes\n"
            for path in (private, private + ".tmp"):
                with open(path, "wb") as f:
                    f.write(content)
                os.chown(path, NOBODY, NOBODY)
                os.chmod(path, 0o600)
            links = [(private, os.path.join(theirs, "slide-puzzle.ini"))]
            if linked:
                links.append((theirs, os.path.join(shared, "slide-puzzle")))
            for target, link in links:
                os.symlink(target, link)
                os.lchown(link, NEIGHBOUR, NEIGHBOUR)
            runtime = os.path.join(base, "runtime")
            os.mkdir(runtime, 0o700)
            os.chown(runtime, NOBODY, NOBODY)
            before = {folder: tree(folder) for folder in (home, shared, theirs)}
            sound, _ = ctx.sound_elsewhere("neighbours-folder-link-%d" % n)
            game.launcher = AS_NOBODY + [
                "env",
                "SDL_DISKAUDIOFILE=" + sound,
                "HOME=" + home,
                "XDG_CONFIG_HOME=" + shared,
                "XDG_RUNTIME_DIR=" + runtime,
            ]
            game.ini_path = os.path.join(shared, "slide-puzzle", "slide-puzzle.ini")
            game.start()
            game.sound_path = sound
            # The size is recorded at start-up: refused, and the default board dealt.
            shot = "neighbours-folder-link-%d-box.png" % n
            dismiss(game, wait_error_box(game, ctx, shot, cause="Permission denied"))
            wait_board(game, 3, what="the default 3x3 board")
            boxes = close_through_boxes(game, ctx, "neighbours-folder-link-%d" % n, cause="Permission denied")
            check(boxes >= 1, "%s: closing did not report its refused write" % what)
            for path in (private, private + ".tmp"):
                check(read_file(path) == content, "%s: %s became %s" % (what, path, show(read_file(path) or b"")))
                check(os.stat(path).st_mode & 0o7777 == 0o600, "%s: the mode of %s changed" % (what, path))
            for folder, was in before.items():
                check(tree(folder) == was, "%s: %s held %s, now %s" % (what, folder, was, tree(folder)))
            print(
                "%s: no link followed, the default board, 1 box at start-up and %d at the close; "
                "the player's files unchanged" % (what, boxes)
            )
        finally:
            shutil.rmtree(base, ignore_errors=True)


def tree(folder):
    """{path: "file", "dir" or "-> link text"} of everything under folder but what the
    harness puts there."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if HARNESS_FILE.fullmatch(rel) or rel == "slide-puzzle":
                continue
            if os.path.islink(path):
                found[rel] = "-> " + os.readlink(path)
            else:
                found[rel] = "dir" if os.path.isdir(path) else "file"
    return found


def readonly_settings(ctx):
    """A settings file that cannot be written: its values are read, each write reports
    "Unable to write to <path>: <cause>" ("Read-only file system" on a read-only mount,
    "Permission denied" for a file whose mode refuses the player), the program closes, and
    the file is unchanged."""
    content = b"; read-only\n[Options]\nSlide Size=5\nSlideSound=0\n"
    game = ctx.game()
    game.write_ini(content)
    sound, redirect = ctx.sound_elsewhere("read-only")
    ns = private_namespace()
    try:
        if ns:
            ns.run("mount", "--bind", game.ini_path, game.ini_path)
            ns.run("mount", "-o", "remount,bind,ro", game.ini_path)
            game.launcher = ns.enter(game.folder) + redirect
            trial = ns.run("sh", "-c", 'echo >> "$0"', game.ini_path, check_rc=False)
            cause = "Read-only file system"
        else:
            # Mode bits stop only a program that is not root. The folder stays writable:
            # a read-only file in a folder the player may write is refused, where one in a
            # protected folder would give way to a per-user copy.
            os.chmod(game.ini_path, 0o444)
            os.chmod(game.folder, 0o777)
            nobody = (
                ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.getuid() == 0 else []
            )
            print(
                "note: the file is made read-only by its mode%s"
                % (", the game run as uid 65534" if nobody else "")
            )
            game.launcher = nobody + redirect
            trial = subprocess.run(nobody + ["sh", "-c", 'echo >> "$0"', game.ini_path], capture_output=True)
            cause = "Permission denied"
        check(trial.returncode != 0, "test error: the settings file can still be written")
        mode = os.stat(game.ini_path).st_mode
        files = listing(game.folder)

        game.start()
        game.sound_path = sound
        # The first write comes at start-up, when the board's size is recorded; the board
        # of the file's size is dealt all the same.
        dismiss(game, wait_error_box(game, ctx, "read-only-box.png", cause=cause))
        wait_board(game, 5, what="the 5x5 board of the read-only file")
        sync_with_menu(game, 126, 150)
        # The file's SlideSound=0 was read: a deal is silent.
        game.click_panel(START_BUTTON)
        sync_with_menu(game, 126, 150)
        game.wait_sound_settled()
        check_silent(game, 0, "a deal with SlideSound=0 in the read-only settings file")
        boxes = close_through_boxes(game, ctx, "read-only", cause=cause)
        check(boxes >= 1, "closing did not report its failed write")
        check(
            read_file(game.ini_path) == content,
            "the read-only file changed: %s" % show(read_file(game.ini_path) or b""),
        )
        check(os.stat(game.ini_path).st_mode == mode, "the read-only file's mode changed")
        check(listing(game.folder) == files, "the folder held %s, now %s" % (files, listing(game.folder)))
        print(
            "error boxes: 1 at start-up (5x5 board dealt), %d while closing; silent deal (SlideSound=0 read); file unchanged"
            % boxes
        )
    finally:
        if ns:
            ns.close()
        else:
            os.chmod(game.folder, 0o700)


def settings_without_program_path(ctx):
    """Where the program cannot read its own path (/proc not mounted), it cannot tell
    where its settings are: the start-up's write of the size and the close's write each
    report "Unable to write to the settings file: ...", the default board is dealt, the
    program closes, and nothing is written beside it."""
    ns = private_namespace()
    if not ns:
        print("note: without a mount namespace /proc cannot be taken away: nothing tried")
        return
    try:
        game = ctx.game()
        ns.run("mount", "-t", "tmpfs", "none", "/proc")
        trial = ns.run("readlink", "/proc/self/exe", check_rc=False)
        check(trial.returncode != 0, "test error: /proc/self/exe can still be read")
        files = listing(game.folder)
        game.launcher = ns.enter(game.folder)
        game.start()
        message = "Unable to write to the settings file: Cannot find the path of the executable"
        dismiss(game, wait_error_box(game, ctx, "no-path-box.png", message))
        wait_board(game, 3, what="the default 3x3 board")
        boxes = close_through_boxes(game, ctx, "no-path", message)
        check(boxes >= 1, "closing did not report its failed write")
        check(listing(game.folder) == files, "the folder held %s, now %s" % (files, listing(game.folder)))
        print("error boxes: 1 at start-up (3x3 board dealt), %d while closing; nothing written" % boxes)
    finally:
        ns.close()


SCENARIOS = {
    "hostile_settings": hostile_settings,
    "settings_without_program_path": settings_without_program_path,
    "hostile_bounds": hostile_bounds,
    "full_disk": full_disk,
    "linked_settings": linked_settings,
    "readonly_settings": readonly_settings,
    "neighbours_folder_link": neighbours_folder_link,
}
