#!/usr/bin/env python3
"""Sums up run_aids_bench.sh's runs: per row, each run's p99 interval error at
arrival, how many runs met the target, and the late intervals of the others."""
import re
import sys

ROWS = [
    ("X11, to another client", "interval error at arrival p50/p99/worst (X server ms)", "late intervals (index"),
    ("our window, Wayland", "(wayland): interval error at arrival", "(wayland): late intervals"),
    ("our window, X11, screenshots", "screenshot every 1 s): interval error at arrival", "screenshot every 1 s): late intervals"),
    ("our window, X11, busy movie", "busy movie): interval error at arrival", "busy movie): late intervals"),
]


def main(path):
    runs = open(path, encoding="utf-8").read().split("## run ")[1:]
    print("| row | p99 per run (ms) | runs with p99 <= 10 ms | late intervals in the other runs |")
    print("|---|---|---|---|")
    for name, p99_key, late_key in ROWS:
        p99s, lates = [], []
        for run in runs:
            number = run.split("\n", 1)[0].strip()
            p99 = None
            late = ""
            for line in run.splitlines():
                cells = [c.strip() for c in line.strip("|").split("|")]
                if len(cells) < 2:
                    continue
                if p99_key in cells[0]:
                    m = re.match(r"(-?\d+) / (-?\d+) / (-?\d+)", cells[1])
                    p99 = int(m.group(2)) if m else None
                elif late_key in cells[0]:
                    late = cells[1]
            p99s.append(p99)
            if p99 is None or p99 > 10:
                lates.append(f"run {number}: {late or 'no result'}")
        met = sum(1 for p in p99s if p is not None and p <= 10)
        shown = " ".join("-" if p is None else str(p) for p in p99s)
        print(f"| {name} | {shown} | {met} of {len(p99s)} | {'; '.join(lates) or '-'} |")


if __name__ == "__main__":
    main(sys.argv[1])
