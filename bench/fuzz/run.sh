#!/bin/sh
# Runs every libFuzzer target of a build and prints a table.
#
#   bench/fuzz/run.sh <build-dir> <seconds-per-target>
#       searches for that long per target, starting from a copy of
#       fuzz/corpus/<name> (the checked-in seeds stay as they are); prints
#       target, executions, crashes. Crash inputs are kept in
#       <build-dir>/fuzz/artifacts/<target>/. A target stops at its first
#       crash, so "crashes" is 0 or 1 per target.
#   bench/fuzz/run.sh <build-dir> --replay
#       CI mode: runs each target once over its seed corpus (-runs=0), no
#       search; the exit status is non-zero when any seed fails.
#       (The same replay is registered with ctest as <target>_corpus.)
#
# The build must be configured with
#   -DMORVANE_FUZZ=ON -DMORVANE_GUI=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 <build-dir> <seconds-per-target> | --replay" >&2
  exit 2
fi
build=$1
mode=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
fuzzers=$(find "$build/fuzz" -maxdepth 1 -type f -name '*_fuzzer' -perm -u+x 2>/dev/null | sort)
if [ -z "$fuzzers" ]; then
  echo "no *_fuzzer executables in $build/fuzz (configure with -DMORVANE_FUZZ=ON and build them)" >&2
  exit 2
fi

status=0
if [ "$mode" = "--replay" ]; then
  printf '%-28s %10s %s\n' target seeds result
  for f in $fuzzers; do
    name=$(basename "$f")
    corpus=$src/fuzz/corpus/${name%_fuzzer}
    [ -d "$corpus" ] || { printf '%-28s %10s %s\n' "$name" 0 "no corpus"; continue; }
    seeds=$(find "$corpus" -type f | wc -l)
    if "$f" -runs=0 "$corpus" >"$build/fuzz/$name.replay.log" 2>&1; then
      printf '%-28s %10s %s\n' "$name" "$seeds" ok
    else
      printf '%-28s %10s %s\n' "$name" "$seeds" "FAILED (see $build/fuzz/$name.replay.log)"
      status=1
    fi
  done
  exit $status
fi

case $mode in
  ''|*[!0-9]*) echo "seconds must be a whole number" >&2; exit 2 ;;
esac

printf '%-28s %12s %8s\n' target executions crashes
for f in $fuzzers; do
  name=$(basename "$f")
  work=$(mktemp -d)
  seeds=$src/fuzz/corpus/${name%_fuzzer}
  [ -d "$seeds" ] && cp -R "$seeds/." "$work/"
  artifacts=$build/fuzz/artifacts/$name
  mkdir -p "$artifacts"
  log=$build/fuzz/$name.log
  "$f" -max_total_time="$mode" -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" >"$log" 2>&1
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$execs" ] || execs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
  crashes=$(grep -c -E '^==[0-9]+==ERROR|^SUMMARY: (Address|UndefinedBehavior)Sanitizer|deadly signal|ERROR: libFuzzer' "$log")
  [ "$crashes" -gt 1 ] && crashes=1
  [ "$crashes" -gt 0 ] && status=1
  printf '%-28s %12s %8s\n' "$name" "${execs:-?}" "$crashes"
  rm -rf "$work"
done
exit $status
