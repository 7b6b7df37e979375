#!/usr/bin/env python3
"""Installs the build into a scratch DESTDIR under /usr, as a package does, and checks
the tree: exactly the expected files, the icons at their sizes, the desktop entry, the
metainfo and the icons all named by the one application id, the man page and the
changelog compressed as Debian has them, the licence in the copyright file, and the
installed program's --help and --version with no display.

    check_install.py --build build-release --app-id org.example.App --version 1.0 --source .
"""

import argparse
import configparser
import gzip
import os
import re
import stat
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def expected_files(app_id):
    files = {
        "usr/games/slide-puzzle",
        "usr/share/applications/%s.desktop" % app_id,
        "usr/share/metainfo/%s.metainfo.xml" % app_id,
        "usr/share/icons/hicolor/scalable/apps/%s.svg" % app_id,
        "usr/share/man/man6/slide-puzzle.6.gz",
        "usr/share/doc/slide-puzzle/copyright",
        "usr/share/doc/slide-puzzle/changelog.gz",
    }
    files |= {"usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, app_id) for s in ICON_SIZES}
    return files


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_gzip(path, failures):
    """As `gzip -9n` makes it: best compression, and no file name or time inside, so
    that the same text always gives the same bytes. Returns the text."""
    with open(path, "rb") as f:
        head = f.read(10)
    name = os.path.basename(path)
    if head[:3] != b"\x1f\x8b\x08":
        failures.append("%s is not gzip-compressed" % name)
        return ""
    flags, mtime, extra = head[3], struct.unpack("<I", head[4:8])[0], head[8]
    if flags & 0x08 or mtime != 0:
        failures.append("%s keeps a file name or a time (flags %#x, time %d)" % (name, flags, mtime))
    if extra != 2:
        failures.append("%s is not at best compression (XFL %d)" % (name, extra))
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return f.read()


def words(text):
    return " ".join(text.split())


def check_documents(root, args, failures):
    """The man page, the changelog and the copyright file."""
    doc = os.path.join(root, "usr/share/doc/slide-puzzle")
    man = os.path.join(root, "usr/share/man/man6/slide-puzzle.6.gz")
    if os.path.exists(man):
        page = check_gzip(man, failures)
        if page and not page.startswith(".TH SLIDE-PUZZLE 6 "):
            failures.append("the man page does not start with its title line: %r" % page[:40])
    changelog = os.path.join(doc, "changelog.gz")
    if os.path.exists(changelog):
        text = check_gzip(changelog, failures)
        top = text.splitlines()[0] if text else ""
        if not top.startswith("slide-puzzle (%s) " % args.version):
            failures.append("the changelog's latest entry is %r, not version %s" % (top, args.version))
    copyright_file = os.path.join(doc, "copyright")
    with open(os.path.join(args.source, "LICENSE")) as f:
        licence = f.read()
    if os.path.exists(copyright_file):
        with open(copyright_file) as f:
            text = f.read()
        if not re.search(r"^Files: \*\nCopyright: \d{4} The Slide Puzzle developers\nLicense: Expat$", text, re.M):
            failures.append("the copyright file gives no notice and licence for every file")
        # Every paragraph of the licence but its title and notice, word for word.
        body = licence.split("\n\n")[2:]
        stanza = text.split("\nLicense: Expat\n", 1)[-1]
        missing = [p.split("\n")[0] for p in body if words(p) not in words(stanza)]
        if missing or "\nLicense: Expat\n" not in text:
            failures.append("the copyright file lacks the licence's text: %s" % missing)


def check_answers(exe, version, failures):
    """--help and --version answer with no display and start no toolkit (which would
    say there is no display and fail); other arguments beside them change nothing."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    with tempfile.TemporaryDirectory(prefix="answers-") as scratch:
        for args, expected, lang in (
            (["--version"], "^slide-puzzle %s\n$" % re.escape(version), "C.UTF-8"),
            (["-platform", "xcb", "--version"], "^slide-puzzle %s\n$" % re.escape(version), "C.UTF-8"),
            (["--help"], r"^Usage: slide-puzzle .*arrow keys.*slide-puzzle\.ini.*man 6 slide-puzzle", "C.UTF-8"),
            (["--help", "--version"], "^Usage: ", "C.UTF-8"),
            # The translations are in the installed program itself.
            (["--help"], r"^Aufruf: slide-puzzle .*Pfeiltasten.*slide-puzzle\.ini.*man 6 slide-puzzle", "de_DE.UTF-8"),
            (["--help"], r"^Использование: slide-puzzle .*стрелки.*man 6 slide-puzzle", "ru_RU.UTF-8"),
        ):
            run_env = {k: v for k, v in env.items() if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES")}
            run_env["LANG"] = lang
            result = subprocess.run(
                [exe, *args], env=run_env, cwd=scratch, capture_output=True, encoding="utf-8", timeout=30
            )
            what = "LANG=%s slide-puzzle %s" % (lang, " ".join(args))
            if result.returncode != 0 or result.stderr or not re.search(expected, result.stdout, re.S):
                failures.append(
                    "%s: status %d, out %r, err %r" % (what, result.returncode, result.stdout[:200], result.stderr[:200])
                )
            too_wide = [line for line in result.stdout.splitlines() if len(line) > 80]
            if too_wide:
                failures.append("%s: lines wider than 80 columns: %s" % (what, too_wide))
            print("%s: status %d\n%s" % (what, result.returncode, result.stdout.rstrip()))
        if os.listdir(scratch):
            failures.append("--help and --version left files behind: %s" % os.listdir(scratch))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--languages", required=True, help="the build's languages, joined by ';'")
    args = parser.parse_args()
    app_id = args.app_id
    languages = args.languages.split(";")
    failures = []

    with tempfile.TemporaryDirectory(prefix="install-") as root:
        env = dict(os.environ, DESTDIR=root)
        subprocess.run(
            ["cmake", "--install", args.build, "--prefix", "/usr"], env=env, check=True, capture_output=True
        )
        found = set()
        for folder, _, names in os.walk(root):
            found |= {os.path.relpath(os.path.join(folder, n), root) for n in names}
        want = expected_files(app_id)
        for path in sorted(want - found):
            failures.append("not installed: " + path)
        for path in sorted(found - want):
            failures.append("installed but not expected: " + path)

        exe = os.path.join(root, "usr/games/slide-puzzle")
        if os.path.exists(exe) and not os.stat(exe).st_mode & stat.S_IXOTH:
            failures.append("the program cannot be run by every user")
        if os.path.exists(exe):
            check_answers(exe, args.version, failures)
        check_documents(root, args, failures)
        for path in sorted(found):
            mode = os.stat(os.path.join(root, path)).st_mode
            if not mode & stat.S_IROTH:
                failures.append("%s cannot be read by every user" % path)

        for size in ICON_SIZES:
            path = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, app_id))
            if os.path.exists(path) and png_size(path) != (size, size):
                failures.append("%s is %s, not %dx%d" % (path, png_size(path), size, size))
        svg = os.path.join(root, "usr/share/icons/hicolor/scalable/apps/%s.svg" % app_id)
        if os.path.exists(svg) and not ET.parse(svg).getroot().tag.endswith("svg"):
            failures.append("the scalable icon is not an SVG picture")

        desktop = os.path.join(root, "usr/share/applications/%s.desktop" % app_id)
        if os.path.exists(desktop):
            entry = configparser.ConfigParser(interpolation=None)
            entry.optionxform = str
            entry.read(desktop, encoding="utf-8")
            section = entry["Desktop Entry"]
            for key, value in (
                ("Exec", "slide-puzzle"),
                ("Icon", app_id),
                ("StartupWMClass", app_id),
                ("Categories", "Game;LogicGame;"),
                ("Name", "Slide Puzzle"),
                ("Comment", "Slide the numbered tiles back into order"),
                # The translations merged in from po/: a German desktop shows these.
                ("Name[de]", "Schiebepuzzle"),
                ("Comment[de]", "Schieben Sie die nummerierten Steine wieder in die richtige Reihenfolge"),
                ("Name[ru]", "Пятнашки"),
            ):
                if section.get(key) != value:
                    failures.append("desktop entry: %s=%r, expected %r" % (key, section.get(key), value))
            for lang in languages:
                for key in ("Name", "GenericName", "Comment", "Keywords"):
                    if not section.get("%s[%s]" % (key, lang)):
                        failures.append("desktop entry: no %s[%s]" % (key, lang))

        metainfo = os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % app_id)
        if os.path.exists(metainfo):
            component = ET.parse(metainfo).getroot()
            for path, value in (
                ("id", app_id),
                ("launchable", app_id + ".desktop"),
                ("provides/binary", "slide-puzzle"),
            ):
                got = component.findtext(path)
                if got != value:
                    failures.append("metainfo: <%s> is %r, expected %r" % (path, got, value))
            lang = "{http://www.w3.org/XML/1998/namespace}lang"
            for tag, german in (
                ("name", "Schiebepuzzle"),
                ("summary", "Schieben Sie die nummerierten Steine wieder in die richtige Reihenfolge"),
            ):
                got = [e.text for e in component.findall(tag) if e.get(lang) == "de"]
                if got != [german]:
                    failures.append("metainfo: <%s xml:lang=\"de\"> is %r, expected %r" % (tag, got, german))
            paragraphs = {e.get(lang) for e in component.findall("description/p")}
            declared = [e.text for e in component.findall("languages/lang")]
            if sorted(declared) != sorted(languages):
                failures.append("metainfo: <languages> lists %s" % declared)
            if paragraphs != {None, *languages}:
                failures.append("metainfo: the description's paragraphs are in %s" % sorted(map(str, paragraphs)))

        print("installed under %s:\n  %s" % (root, "\n  ".join(sorted(found))))

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
