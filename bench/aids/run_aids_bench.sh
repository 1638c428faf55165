#!/bin/sh
# Builds and runs the play-aid timing bench under a private X server.
# Usage: bench/aids/run_aids_bench.sh [build-dir]
set -e
build=${1:-build}
ninja -C "$build" -j2 aids_bench
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bench/aids/aids_bench"
