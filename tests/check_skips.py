#!/usr/bin/env python3
"""Fails on a skipped test that tests/allowed_skips.txt does not list.

    check_skips.py <build folder> <folder of gtest XML reports>

The test command runs ctest with GTEST_OUTPUT=xml:<folder>/, so every test
program leaves its report there; a skip shows as a test case whose result is
"skipped". A folder without reports fails too: then nothing was checked.
"""
import pathlib
import sys
import xml.etree.ElementTree as ET


def allowed(build):
    listed = {}
    for line in (pathlib.Path(__file__).parent / "allowed_skips.txt").read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        folder, test, reason = (line.split(None, 2) + [""])[:3]
        if not reason:
            sys.exit(f"allowed_skips.txt: no reason given for {test}")
        if folder == build:
            listed[test] = reason
    return listed


def main():
    build, reports = sys.argv[1], pathlib.Path(sys.argv[2])
    files = sorted(reports.glob("*.xml"))
    if not files:
        sys.exit(f"no test reports in {reports}: the skips could not be checked")
    listed = allowed(build)
    unexpected = []
    for f in files:
        for case in ET.parse(f).getroot().iter("testcase"):
            if case.get("result") != "skipped" and case.find("skipped") is None:
                continue
            name = f"{case.get('classname')}.{case.get('name')}"
            if name in listed:
                continue
            why = case.find("skipped")
            unexpected.append(f"{f.stem}: {name} skipped: {why.get('message', '') if why is not None else ''}".strip())
    if unexpected:
        print(f"{build}: {len(unexpected)} test(s) skipped that tests/allowed_skips.txt does not allow:", file=sys.stderr)
        for u in unexpected:
            print("  " + u, file=sys.stderr)
        return 1
    print(f"{build}: no unexpected skips in {len(files)} test report(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
