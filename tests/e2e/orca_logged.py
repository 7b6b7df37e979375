"""Runs Orca with its debug log written line by line, so that the end-to-end suite reads
what it spoke as soon as it spoke it (Orca buffers the file otherwise), beside any other
Orca of the same user.

    /usr/bin/python3 orca_logged.py LOG [orca options]
"""

import builtins
import runpy
import sys

LOG = sys.argv[1]
_open = builtins.open


def line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    if file == LOG and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)


builtins.open = line_buffered
sys.argv = ["orca", "--debug-file=" + LOG] + sys.argv[2:]
del sys.path[0]  # not this folder: Orca imports its own modules
launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")["main"]
# Orca refuses to start while another of the user's processes is called orca; this one
# has a session bus of its own, so another test's Orca is no reason to stop.
launcher.__globals__["otherOrcas"] = lambda: []
sys.exit(launcher())
