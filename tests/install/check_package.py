#!/usr/bin/env python3
"""Checks the Debian package `make package` made as a distribution would take it:
lintian finds no error and no warning, and none of its hardening tags, whatever their
level; the maintainer has an address; the package recommends what a Wayland-only
desktop needs and the toolkit's translations. Prints what is in it.

    check_package.py --deb build-release/slide-puzzle_1.0.0_amd64.deb --version 1.0.0
"""

import argparse
import glob
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True, help="the package, or a glob that names exactly one")
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    failures = []

    debs = glob.glob(args.deb)
    if len(debs) != 1:
        print("FAILED: packages found for %s: %s" % (args.deb, debs))
        return 1
    deb = debs[0]
    print(subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True, check=True).stdout)

    fields = {}
    for name in ("Package", "Version", "Section", "Maintainer", "Depends", "Recommends"):
        result = subprocess.run(["dpkg-deb", "--field", deb, name], capture_output=True, text=True, check=True)
        fields[name] = result.stdout.strip()
        print("%s: %s" % (name, fields[name]))
    for name, pattern in (
        ("Package", r"^slide-puzzle$"),
        ("Version", r"^%s$" % re.escape(args.version)),
        ("Section", r"^games$"),
        ("Maintainer", r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+\.[^@<>\s]+>$"),
        ("Depends", r"\blibsdl2-2\.0-0\b"),
        ("Recommends", r"^qt6-wayland, qt6-translations-l10n$"),
    ):
        if not re.search(pattern, fields[name]):
            failures.append("%s is %r" % (name, fields[name]))

    lintian = shutil.which("lintian")
    if lintian:
        result = subprocess.run(
            [lintian, "-I", "--pedantic", "--fail-on", "error,warning", deb], capture_output=True, text=True
        )
        print("lintian -I --pedantic (status %d):\n%s%s" % (result.returncode, result.stdout, result.stderr))
        if result.returncode != 0:
            failures.append("lintian found errors or warnings (status %d)" % result.returncode)
        # Informational, so the status passes it: the compiler's notes left in the binary.
        if re.search(r": binary-has-unneeded-section", result.stdout):
            failures.append("lintian: binary-has-unneeded-section")
        hardening = [line for line in result.stdout.splitlines() if re.search(r": hardening-", line)]
        if hardening:
            failures.append("lintian's hardening tags: %s" % hardening)
    else:
        print("lintian is not installed (scripts/deps.sh installs it): the package was not linted")

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
