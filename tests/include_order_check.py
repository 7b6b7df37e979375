"""Holds docs/architecture.md to the code: every header of the layer is in its table,
and each file includes only layer headers above its own there (no circles), so that a
file can be read knowing only what lies above it.

    include_order_check.py REPO
"""

import os
import re
import sys

root = sys.argv[1]
with open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8") as f:
    table = f.read().split("## The layer, file by file")[1].split("\n## ")[0]
order = re.findall(r"^\| `(\w+\.h)` \|", table, re.M)
rank = {header: i for i, header in enumerate(order)}
vcl = os.path.join(root, "src", "vcl")
faults = []


def includes(name):
    with open(os.path.join(vcl, name), encoding="utf-8") as f:
        return re.findall(r'^#include "vcl/(\w+\.h)"', f.read(), re.M)


for name in sorted(os.listdir(vcl)):
    if name.endswith(".h"):
        own = name
        if own not in rank:
            faults.append("%s is not in the table" % name)
            continue
    elif name.endswith(".cpp"):
        # A source file stands where its header does; one that defines another header's
        # classes (Application.cpp) includes that header first.
        own = name[: -len(".cpp")] + ".h"
        if own not in rank:
            first = includes(name)[:1]
            own = first[0] if first else None
        if own not in rank:
            faults.append("%s belongs to no header of the table" % name)
            continue
    else:
        continue
    for header in includes(name):
        if header != own and rank.get(header, len(order)) > rank[own]:
            faults.append("%s includes %s, which stands below %s" % (name, header, own))

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
