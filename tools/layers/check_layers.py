#!/usr/bin/env python3
"""Checks that every source file includes only headers of its own floor or of
the floors below it, as the README's layout table orders them, and names both
files of each include that runs upward."""

import os
import re
import sys

# The floors from the bottom up: a file may include headers of its own floor
# and of the floors before it. Folders on one floor do not include each other.
FLOORS = [
    ["platform"],
    ["foundation"],
    ["script/compiler"],
    ["script/vm", "ide/editor/kernel"],
    ["objects"],
    ["data"],
    ["shell/frames"],
    ["controls", "reports", "images"],
    ["forms", "ide/editor"],
    ["server"],
    ["reports/engine", "images/viewer", "ide/formdesigner", "ide/dialogs"],
    ["reports/designer"],
    ["shell"],
    ["tools", "bench", "samples"],
]
SUPPORT = "tests/support"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SKIPPED = {".git", "build"}


def folder_of(path):
    """The floor folder a file belongs to: the longest folder of the table that
    holds it, so that reports/engine/x.cpp counts as reports/engine and not as
    reports. Test support counts as the floor of the folder it is kept under
    (tests/support/<floor folder>/...)."""
    if path.startswith(SUPPORT + "/"):
        path = path[len(SUPPORT) + 1:]
    best = None
    for floor in FLOORS:
        for folder in floor:
            if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
                best = folder
    return best


def floor_of(folder):
    for level, floor in enumerate(FLOORS):
        if folder in floor:
            return level
    return None


def sources(root):
    for directory, subdirectories, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        subdirectories[:] = [d for d in subdirectories
                             if d not in SKIPPED and not (relative == "." and d.startswith("build"))]
        for name in files:
            if name.endswith((".h", ".cpp", ".c")):
                yield os.path.normpath(os.path.join(relative, name))


def upward_includes(root):
    found = set()
    for path in sources(root):
        own = folder_of(path)
        if own is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for header in INCLUDE.findall(text):
            other = folder_of(header)
            if other is None or other == own:
                continue
            if floor_of(other) >= floor_of(own):
                found.add((path, header, own, other))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    found = upward_includes(root)
    for path, header, own, other in sorted(found):
        relation = "a floor above" if floor_of(other) > floor_of(own) else "a folder on the same floor"
        print(f"{path} ({own}) includes {header} ({other}), {relation} its own")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
