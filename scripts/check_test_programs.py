#!/usr/bin/env python3
"""Checks that a test run ran every test program of the tree.

A test program that CMake leaves out, whose cases GoogleTest's discovery
never lists, or whose cases were all skipped, would otherwise pass unseen.
The programs expected are read from the sources: each velmora_tests() call,
each other program linked with GoogleTest and each fuzz target of fuzz/. The tests CTest knows come from
`ctest --show-only=json-v1`, and what each did from the JUnit files the run
wrote (--output-junit).

usage: check_test_programs.py SOURCE_DIR BUILD_DIR JUNIT_FILE...
"""

import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

DEFINITION = re.compile(r"function\(\s*velmora_(tests|fuzzer)\b")
TEST_PROGRAM = re.compile(r"\bvelmora_tests\(\s*([A-Za-z0-9_]+)")
FUZZ_TARGET = re.compile(r"\bvelmora_fuzzer\(\s*([A-Za-z0-9_]+)")
EXECUTABLE = re.compile(r"\badd_executable\(\s*([A-Za-z0-9_]+)")


def cmake_files(source_dir):
    for root, dirs, files in os.walk(source_dir):
        dirs[:] = [d for d in dirs if d != "build" and not d.startswith(".")]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield os.path.join(root, name)


def expected_programs(source_dir):
    """The test programs the sources define, each with the file naming it."""
    expected = {}
    for path in cmake_files(source_dir):
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        text = DEFINITION.sub("", text)
        for name in TEST_PROGRAM.findall(text):
            expected[name] = path
        for name in FUZZ_TARGET.findall(text):
            expected[name] = path
        # A GoogleTest program made by hand (one that CTest runs whole).
        for name in EXECUTABLE.findall(text):
            if re.search(r"target_link_libraries\(\s*" + name + r"\b[^)]*GTest::", text):
                expected[name] = path
    return expected


def listed_tests(build_dir):
    """Test name -> the program it runs, as CTest lists them."""
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or [""]
        tests[test["name"]] = os.path.basename(command[0])
    return tests


def outcomes(junit_files):
    """Test name -> "passed", "failed", "skipped" or "not run"."""
    result = {}
    for path in junit_files:
        for case in ET.parse(path).getroot().iter("testcase"):
            if case.find("failure") is not None or case.find("error") is not None:
                outcome = "failed"
            elif case.find("skipped") is not None:
                outcome = "skipped"
            elif case.get("status") not in (None, "run"):
                outcome = "not run"
            else:
                outcome = "passed"
            result[case.get("name")] = outcome
    return result


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    source_dir, build_dir, junit_files = argv[1], argv[2], argv[3:]
    expected = expected_programs(source_dir)
    tests = listed_tests(build_dir)
    ran = outcomes(junit_files)

    by_program = {}
    for name, program in tests.items():
        by_program.setdefault(program, []).append(name)

    faults = []
    for name, outcome in sorted(ran.items()):
        if outcome in ("failed", "not run"):
            faults.append(f"test {name}: {outcome}")
    for name in sorted(set(tests) - set(ran)):
        faults.append(f"test {name}: listed by CTest but not in the run's results")

    skipped_total = 0
    for program in sorted(expected):
        # A fuzz target runs as the test fuzz.<name>, by its program <name>_fuzz.
        runs = by_program.get(program, []) + by_program.get(program + "_fuzz", [])
        if not runs:
            faults.append(f"program {program} ({os.path.relpath(expected[program], source_dir)}): no test runs it")
            continue
        results = [ran.get(name, "missing") for name in runs]
        skipped = results.count("skipped")
        skipped_total += skipped
        if "passed" not in results:
            faults.append(f"program {program}: none of its {len(runs)} tests passed")
        print(f"  {program}: {results.count('passed')} passed" + (f", {skipped} skipped" if skipped else ""))

    print(f"{len(expected)} test programs expected, {len(ran)} tests ran, {skipped_total} of the programs' tests skipped")
    if faults:
        print("Test programs check failed:", file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
