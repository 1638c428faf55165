#!/usr/bin/env bash
# The screenshot script works where the tests run, and every picture it makes,
# and every committed one, is a PNG of at most 200 KB that the metainfo lists.
set -euo pipefail
source="$1"
build="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
env -u MORVANE_SCREENSHOT_DISPLAY bash "$source/scripts/screenshots.sh" "$build" "$work" || fail "the script failed"
for name in main settings countdown; do
  for png in "$work/$name.png" "$source/packaging/screenshots/$name.png"; do
    [ -f "$png" ] || fail "no $png"
    file "$png" | grep -q "PNG image data" || fail "$png is not a PNG"
    [ "$(stat -c %s "$png")" -le 204800 ] || fail "$png is larger than 200 KB"
  done
  grep -q "<image>https://morvane.example.com/screenshots/$name.png</image>" \
    "$source/packaging/com.example.morvane.Morvane.metainfo.xml" || fail "the metainfo does not list $name.png"
done
# The main window shows its page and the movie: wide enough to hold the 760 px movie.
[ "$(identify -format '%w' "$work/main.png")" -ge 760 ] || fail "the main window picture is too small"
echo "screenshots ok"
