#!/bin/bash
# Kills crash_writer with SIGKILL at a random moment, many times over, and
# checks after each kill that saveset.ini and the alarm sound file are whole.
# Usage: bench/crash/run_crash_bench.sh <build-dir> [runs=200]
set -u
build=${1:?usage: run_crash_bench.sh <build-dir> [runs]}
runs=${2:-200}
writer="$build/bench/crash/crash_writer"
if [ ! -x "$writer" ]; then
  ninja -C "$build" -j2 crash_writer || exit 2
fi

drive=$(mktemp -d "${TMPDIR:-/tmp}/crash-drive.XXXXXX")
trap 'rm -rf "$drive"' EXIT
export MORVANE_DRIVE_C="$drive"
"$writer" --init || { echo "init failed"; exit 2; }

kills=0 early_exits=0 bad_settings=0 bad_sound=0 temps=0 killed_temps=0 went_back=0 writes=0
last="0,0,0"
for ((i = 1; i <= runs; i++)); do
  "$writer" &
  pid=$!
  # 1..50 ms
  sleep "0.$(printf '%03d' $((RANDOM % 50 + 1)))"
  if kill -KILL "$pid" 2>/dev/null; then
    kills=$((kills + 1))
  else
    early_exits=$((early_exits + 1))
  fi
  wait "$pid" 2>/dev/null
  line=$("$writer" --check)
  case "$line" in *"settings=corrupt"*) bad_settings=$((bad_settings + 1)); echo "run $i: $line" >&2 ;; esac
  case "$line" in *"sound=corrupt"*) bad_sound=$((bad_sound + 1)); echo "run $i: $line" >&2 ;; esac
  # Temporaries of a killed write stay until the next write of the same
  # file clears them: count what is there before the next run writes.
  n=$(sed -n 's/.*temps=\([0-9]*\).*/\1/p' <<<"$line")
  [ "${n:-0}" -gt 0 ] && killed_temps=$((killed_temps + 1))
  # A whole file never goes back to older values.
  now=$(sed -n 's/.*counters=\([0-9,-]*\).*/\1/p' <<<"$line")
  if [ -n "$now" ]; then
    if [ "${now%%,*}" -lt "${last%%,*}" ]; then went_back=$((went_back + 1)); echo "run $i: counters went back: $last -> $now" >&2; fi
    last=$now
  fi
done
writes=${last%%,*}
# One whole write after the last kill: whatever the killed writers left must be gone.
"$writer" --once || echo "final write failed" >&2
temps=$(find "$drive" -name '.*' -type f | wc -l)

printf '%-28s %s\n' "runs" "$runs"
printf '%-28s %s\n' "kills (writer still running)" "$kills"
printf '%-28s %s\n' "writer gone before the kill" "$early_exits"
printf '%-28s %s\n' "key rounds written in all" "$writes"
printf '%-28s %s\n' "corrupt settings files" "$bad_settings"
printf '%-28s %s\n' "settings gone back in time" "$went_back"
printf '%-28s %s\n' "corrupt sound files" "$bad_sound"
printf '%-28s %s\n' "kills that left a temp file" "$killed_temps"
printf '%-28s %s\n' "leftover temp files (end)" "$temps"
[ "$bad_settings" -eq 0 ] && [ "$bad_sound" -eq 0 ] && [ "$went_back" -eq 0 ] && [ "$temps" -eq 0 ]
