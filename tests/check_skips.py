#!/usr/bin/env python3
"""Fails on a skipped test that tests/allowed_skips.txt does not allow.

    check_skips.py [--allowed <list>] <build folder> <folder of gtest XML reports>

The test command runs ctest with GTEST_OUTPUT=xml:<folder>/, so every test
program leaves its report there; a skip shows as a test case whose result is
"skipped". A folder without reports fails too: then nothing was checked.

A skip is allowed only for a reason listed for that test in that build
folder: the test's skip message (what follows GTEST_SKIP(), without the
file:line gtest puts before it) must be the listed reason, or the listed
reason followed by ": " and details. So a test listed for one reason that
skips for another fails, as an unlisted one does.
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

DEFAULT_LIST = pathlib.Path(__file__).parent / "allowed_skips.txt"

# gtest puts the place of the skip on the message's first line.
LOCATION = re.compile(r"^(.+:\d+|unknown file)$")


def allowed(build, listing):
    listed = {}
    for line in listing.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        folder, test, reason = (line.split(None, 2) + ["", ""])[:3]
        if not reason.strip():
            sys.exit(f"{listing.name}: no reason given for {test}")
        if folder == build:
            listed.setdefault(test, []).append(reason.strip())
    return listed


def skip_message(case):
    why = case.find("skipped")
    if why is None:
        return ""
    text = why.get("message") or why.text or ""
    first, newline, rest = text.partition("\n")
    if newline and LOCATION.match(first):
        text = rest
    return text.strip()


def reason_matches(message, reason):
    return message == reason or message.startswith(reason + ": ")


def main(argv):
    listing = DEFAULT_LIST
    if len(argv) >= 2 and argv[0] == "--allowed":
        listing, argv = pathlib.Path(argv[1]), argv[2:]
    if len(argv) != 2:
        sys.exit(__doc__)
    build, reports = argv[0], pathlib.Path(argv[1])
    files = sorted(reports.glob("*.xml"))
    if not files:
        sys.exit(f"no test reports in {reports}: the skips could not be checked")
    listed = allowed(build, listing)
    unexpected = []
    for f in files:
        for case in ET.parse(f).getroot().iter("testcase"):
            if case.get("result") != "skipped" and case.find("skipped") is None:
                continue
            name = f"{case.get('classname')}.{case.get('name')}"
            message = skip_message(case)
            if name not in listed:
                unexpected.append(f"{f.stem}: {name} skipped: {message}".strip())
            elif not any(reason_matches(message, r) for r in listed[name]):
                unexpected.append(f"{f.stem}: {name} skipped for a reason not listed: {message!r}; listed: "
                                  + " | ".join(repr(r) for r in listed[name]))
    if unexpected:
        print(f"{build}: {len(unexpected)} test(s) skipped that {listing.name} does not allow:", file=sys.stderr)
        for u in unexpected:
            print("  " + u, file=sys.stderr)
        return 1
    print(f"{build}: no unexpected skips in {len(files)} test report(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
