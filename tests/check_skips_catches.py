#!/usr/bin/env python3
"""The skip check itself: on folders of made-up gtest reports it fails on
each skip it must not allow, with its own message, and passes the others."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_skips.py")

LIST = """\
# a comment line
build Clock.Probe no time namespace: unshare refused
build Clock.Probe no time namespace: the kernel has none (before Linux 5.6)
build-asan Memory.Freed the allocator keeps it
"""


def report(suite, cases):
    """A report as gtest writes it: each case (name, skip message or None)."""
    body = []
    for name, message in cases:
        if message is None:
            body.append(f'    <testcase name="{name}" status="run" result="completed" classname="{suite}" />')
        else:
            text = f"/src/tests/ClockTest.cpp:165&#x0A;{message}"
            body.append(f'    <testcase name="{name}" status="run" result="skipped" classname="{suite}">\n'
                        f'      <skipped message="{text}"><![CDATA[/src/tests/ClockTest.cpp:165\n{message}]]></skipped>\n'
                        f'    </testcase>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<testsuites>\n'
            f'  <testsuite name="{suite}">\n' + "\n".join(body) + "\n  </testsuite>\n</testsuites>\n")


REFUSED = "no time namespace: unshare refused: Operation not permitted; No space left on device with a user namespace of its own"

# (what, build folder, reports as {file: (suite, cases)}, the line the check must print, or None: it passes)
CASES = [
    ("no skip at all", "build", {"a": ("Clock", [("Probe", None)])}, None),
    ("the listed reason with details", "build", {"a": ("Clock", [("Probe", REFUSED)])}, None),
    ("the listed reason exactly", "build",
     {"a": ("Clock", [("Probe", "no time namespace: the kernel has none (before Linux 5.6)")])}, None),
    ("another listed reason of the same test", "build-asan", {"a": ("Memory", [("Freed", "the allocator keeps it")])}, None),
    ("a listed test skipping for another reason", "build",
     {"a": ("Clock", [("Probe", "no time namespace: the probe crashed")])},
     "Clock.Probe skipped for a reason not listed: 'no time namespace: the probe crashed'"),
    ("a listed test skipping without a message", "build", {"a": ("Clock", [("Probe", "")])},
     "Clock.Probe skipped for a reason not listed: ''"),
    ("a reason run on into other words", "build",
     {"a": ("Clock", [("Probe", "no time namespace: unshare refusedwhatever")])},
     "Clock.Probe skipped for a reason not listed"),
    ("a reason listed for another build folder", "build-asan", {"a": ("Clock", [("Probe", REFUSED)])},
     "Clock.Probe skipped: " + REFUSED),
    ("a test not listed", "build", {"a": ("Clock", [("Probe", None), ("Other", "no time namespace: unshare refused")])},
     "Clock.Other skipped: no time namespace: unshare refused"),
    ("no reports", "build", {}, "no test reports in"),
]


def run(build, reports, listing=None):
    with tempfile.TemporaryDirectory() as folder:
        for name, (suite, cases) in reports.items():
            with open(os.path.join(folder, name + ".xml"), "w", encoding="utf-8") as f:
                f.write(report(suite, cases))
        args = [sys.executable, CHECK] + (["--allowed", listing] if listing else []) + [build, folder]
        done = subprocess.run(args, capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        listing = os.path.join(folder, "allowed_skips.txt")
        with open(listing, "w", encoding="utf-8") as f:
            f.write(LIST)
        for what, build, reports, expected in CASES:
            code, output = run(build, reports, listing)
            if expected is None and code != 0:
                failures.append(f"{what}: refused\n{output}")
            elif expected is not None and (code == 0 or expected not in output or "Traceback" in output):
                failures.append(f"{what}: exit {code}, wanted a failure saying {expected!r}\n{output}")
    # The project's own list allows the clock test's skip message, as the test words it.
    code, output = run("build", {"a": ("Clock", [("SystemCountIncludesSuspendedTime", REFUSED)])})
    if code != 0:
        failures.append(f"the project's list refuses the clock test's own skip message\n{output}")
    for f in failures:
        print(f)
    print(f"{len(CASES) + 1 - len(failures)} of {len(CASES) + 1} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
