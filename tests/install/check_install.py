#!/usr/bin/env python3
"""Installs the build into a scratch DESTDIR under /usr, as a package does, and checks
the tree: exactly the expected files, the icons at their sizes, and the desktop entry,
the metainfo and the icons all named by the one application id.

    check_install.py --build build --app-id org.example.App
"""

import argparse
import configparser
import os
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
        "usr/bin/slide-puzzle",
        "usr/share/applications/%s.desktop" % app_id,
        "usr/share/metainfo/%s.metainfo.xml" % app_id,
        "usr/share/icons/hicolor/scalable/apps/%s.svg" % app_id,
        "usr/share/man/man6/slide-puzzle.6",
        "usr/share/doc/slide-puzzle/copyright",
    }
    files |= {"usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, app_id) for s in ICON_SIZES}
    return files


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--app-id", required=True)
    args = parser.parse_args()
    app_id = args.app_id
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

        exe = os.path.join(root, "usr/bin/slide-puzzle")
        if os.path.exists(exe) and not os.stat(exe).st_mode & stat.S_IXOTH:
            failures.append("the program cannot be run by every user")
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
            entry.read(desktop)
            section = entry["Desktop Entry"]
            for key, value in (
                ("Exec", "slide-puzzle"),
                ("Icon", app_id),
                ("StartupWMClass", app_id),
                ("Categories", "Game;LogicGame;"),
                ("Name", "Slide Puzzle"),
            ):
                if section.get(key) != value:
                    failures.append("desktop entry: %s=%r, expected %r" % (key, section.get(key), value))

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

        print("installed under %s:\n  %s" % (root, "\n  ".join(sorted(found))))

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
