#!/usr/bin/env python3
"""Tests of the floor check over small fixture trees, and of the README's
layout table against the floors the check enforces."""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import check_layers  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))


def tree(files):
    """A temporary tree holding each path with one include of the header given."""
    top = tempfile.TemporaryDirectory()
    for path, header in files.items():
        full = os.path.join(top.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(f'#include "{header}"\n' if header else "\n")
    return top


class UpwardIncludes(unittest.TestCase):
    # Each case: a file, the header it includes, whether the check refuses it.
    CASES = [
        ("reports/a.cpp", "reports/engine/b.h", True),       # a floor reaches into the one above it
        ("controls/c.cpp", "forms/d.h", True),
        ("controls/c.cpp", "images/i.h", True),              # folders on one floor
        ("ide/editor/kernel/k.cpp", "script/vm/v.h", True),
        ("shell/frames/f.cpp", "controls/c.h", True),
        ("reports/engine/b.cpp", "forms/d.h", False),
        ("ide/editor/e.cpp", "shell/frames/f.h", False),
        ("ide/editor/kernel/k.cpp", "script/compiler/t.h", False),
        ("reports/engine/b.cpp", "reports/engine/c.h", False),
        ("shell/app.cpp", "reports/designer/r.h", False),
        ("tests/support/forms/s.h", "server/w.h", True),    # test support counts as its floor
    ]

    def test_each_include_is_judged_by_the_longest_folder_that_holds_it(self):
        for path, header, refused in self.CASES:
            with self.subTest(path=path, header=header):
                with tree({path: header}) as top:
                    found = check_layers.upward_includes(top)
                names = {(p, h) for p, h, _, _ in found}
                self.assertEqual((path, header) in names, refused)


class ReadmeTable(unittest.TestCase):
    def rows(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            text = f.read()
        layout = text[text.index("## Layout"):]
        return re.findall(r"^\| `([^`]+)/` \|", layout, re.M)

    def test_the_rows_go_up_the_floors_in_order(self):
        levels = [check_layers.floor_of(check_layers.folder_of(f)) for f in self.rows()
                  if check_layers.folder_of(f) is not None]
        self.assertEqual(levels, sorted(levels))

    def test_every_floor_folder_in_the_tree_has_a_row(self):
        rows = set(self.rows())
        for floor in check_layers.FLOORS:
            for folder in floor:
                if os.path.isdir(os.path.join(ROOT, folder)):  # a row of it, or of each part of it
                    self.assertTrue(any(r == folder or r.startswith(folder + "/") for r in rows), folder)

    def test_the_repository_passes(self):
        self.assertEqual(check_layers.upward_includes(ROOT), set())


if __name__ == "__main__":
    unittest.main()
