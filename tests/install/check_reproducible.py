#!/usr/bin/env python3
"""Builds the package a second time, from scratch in another folder, and checks that it is
the first one byte for byte: same timestamps, same file order, no build folder's path in
the binary. Prints both md5 sums; when they differ, which files inside differ.

    check_reproducible.py --source . --first build-release --second build/release-again
    check_reproducible.py --build-only --source . --second build/release-again
    check_reproducible.py --compare-only --first build-release --second build/release-again

The steps apart let the second build run beside the first one (ctest does so).
"""

import argparse
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True


def md5(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def one_deb(folder):
    debs = glob.glob(os.path.join(folder, "slide-puzzle_*.deb"))
    return debs[0] if len(debs) == 1 else None


def contents(deb, into):
    """The files of the package (its control files under DEBIAN/), by path: their md5."""
    subprocess.run(["dpkg-deb", "-R", deb, into], check=True)
    sums = {}
    for root, _, files in os.walk(into):
        for name in files:
            path = os.path.join(root, name)
            sums[os.path.relpath(path, into)] = md5(path)
    return sums


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", help="the source tree (to build the second package)")
    parser.add_argument("--first", help="the folder of the package made first")
    parser.add_argument("--second", required=True, help="a folder to build the second one in, from scratch")
    step = parser.add_mutually_exclusive_group()
    step.add_argument("--build-only", action="store_true", help="build the second package and stop")
    step.add_argument("--compare-only", action="store_true", help="compare the packages built already")
    args = parser.parse_args()
    if not args.compare_only and not args.source:
        parser.error("--source is needed to build the second package")
    if not args.build_only and not args.first:
        parser.error("--first is needed to compare")

    if not args.compare_only:
        shutil.rmtree(args.second, ignore_errors=True)
        env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MAKELEVEL", "MFLAGS")}
        build = subprocess.run(
            ["make", "--no-print-directory", "-C", args.source, "package", "RELEASE=" + os.path.abspath(args.second)],
            env=env,
        )
        if build.returncode != 0:
            print("FAILED: the second make package (status %d)" % build.returncode)
            return 1
        if args.build_only:
            return 0 if one_deb(args.second) else 1
    first = one_deb(args.first)
    if not first:
        print("FAILED: no single package in %s" % args.first)
        return 1
    second = one_deb(args.second)
    if not second:
        print("FAILED: no single package in %s" % args.second)
        return 1
    print("md5 %s  %s" % (md5(first), first))
    print("md5 %s  %s" % (md5(second), second))
    if os.path.basename(first) != os.path.basename(second):
        print("FAILED: the packages are named differently")
        return 1
    if md5(first) == md5(second):
        with open(first, "rb") as a, open(second, "rb") as b:
            if a.read() == b.read():
                print("the two packages are identical")
                return 0
    with tempfile.TemporaryDirectory() as scratch:
        one = contents(first, os.path.join(scratch, "1"))
        two = contents(second, os.path.join(scratch, "2"))
    differ = sorted(p for p in set(one) | set(two) if one.get(p) != two.get(p))
    print("FAILED: the packages differ%s" % (": in " + ", ".join(differ) if differ else " in their archives' headers alone"))
    return 1


if __name__ == "__main__":
    sys.exit(main())
