#!/bin/sh
# Builds and runs the play-aid timing bench under a private X server.
# Usage: bench/aids/run_aids_bench.sh [build-dir]
set -e
build=${1:-build}
ninja -C "$build" -j2 aids_bench
here=$(cd "$(dirname "$0")/../.." && pwd)
export QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX:-$( [ "$(id -u)" -eq 0 ] && echo 1 )}
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bench/aids/aids_bench"
# Our own window on Wayland (weston, the program a native Wayland client) and on X11 while
# the page is saved as a screenshot every second.
xvfb-run -a -s "-screen 0 1600x1000x24" sh "$here/tests/support/run_under_weston.sh" \
  "$build/bench/aids/aids_bench" --in-window | tail -n +1 | grep '^|' | grep -v '^| measure' || true
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bench/aids/aids_bench" --in-window --screenshots | grep '^|' || true
