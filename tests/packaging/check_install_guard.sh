#!/usr/bin/env bash
# A build without its Flash player must not install or package: configures a
# build whose player folder is empty and expects `cmake --install` and `cpack`
# to stop with the message that says what to run.
set -euo pipefail
source="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/no-player"
cmake -S "$source" -B "$work/build" -G Ninja -DMORVANE_BENCH=OFF \
  -DMORVANE_FLASH_PLAYER_SOURCE_DIR="$work/no-player" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "FAIL: a build without the player does not configure" >&2; exit 1; }
grep -q "The Flash player is not installed" "$work/configure.log" || { echo "FAIL: no warning at configure" >&2; exit 1; }
for step in install cpack; do
  if [ $step = install ]; then
    cmd=(cmake --install "$work/build" --prefix "$work/prefix")
  else
    cmd=(cpack -G DEB --config "$work/build/CPackConfig.cmake" -B "$work/pkg")
  fi
  if (cd "$work" && "${cmd[@]}") >"$work/$step.log" 2>&1; then
    echo "FAIL: $step succeeded without the Flash player" >&2
    exit 1
  fi
  # CMake wraps its messages: look in the text with its lines joined.
  tr -s ' \n' ' ' <"$work/$step.log" | grep -q "run \`npm ci\` in [^ ]*third_party/ruffle" ||
    { cat "$work/$step.log"; echo "FAIL: $step did not say to run npm ci" >&2; exit 1; }
  [ ! -e "$work/prefix/bin/morvane" ] || { echo "FAIL: $step installed the program" >&2; exit 1; }
done
ls "$work"/pkg/*.deb >/dev/null 2>&1 && { echo "FAIL: a package was written" >&2; exit 1; }
echo "install guard ok"
