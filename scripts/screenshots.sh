#!/usr/bin/env bash
# Makes the program's screenshots (README, the metainfo): the main window with
# a page and a Flash movie, the settings dialog and the countdown list, taken
# from the real program under Xvfb against a local page of its own
# (scripts/screenshots/: the page and the movie's ActionScript source).
#   scripts/screenshots.sh [build-dir] [output-dir]
# The output defaults to packaging/screenshots. Needs haxe, xdotool, ImageMagick
# and Xvfb (the test command installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
mkdir -p "${2:-packaging/screenshots}"
out="$(realpath "${2:-packaging/screenshots}")"

# A display of a fixed size, whatever the caller has: the pictures must not depend on it.
if [ -z "${MORVANE_SCREENSHOT_DISPLAY:-}" ]; then
  exec env MORVANE_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$out"
fi

work=$(mktemp -d)
server=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/site" "$work/home"
haxe -cp scripts/screenshots -main FarmDemo -swf "$work/site/farm.swf" -swf-version 10 -swf-header 760:440:24:8FD3FF
cp scripts/screenshots/index.html "$work/site/index.html"

# Every host name the program opens is served the local page.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server=$!
# The program asks for its page at once: the server must be listening first.
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

export HOME="$work/home" MORVANE_DRIVE_C="$work/home/drive_c" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" LANG=zh_CN.UTF-8
export QTWEBENGINE_CHROMIUM_FLAGS="--host-resolver-rules=\"MAP * 127.0.0.1:$port\" --disable-gpu"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$build/morvane" >"$work/program.log" 2>&1 &
program=$!

windows() { xdotool search --onlyvisible --pid "$program" 2>/dev/null || true; }
main=""
for _ in $(seq 1 100); do
  main=$(windows | head -1)
  [ -n "$main" ] && break
  sleep 0.2
done
[ -n "$main" ] || { cat "$work/program.log" >&2; echo "the program showed no window" >&2; exit 1; }

# Waits until the movie's sky is drawn in the main window (the first frame of the movie).
shot() { import -window "$1" "$2"; }
drawn() {
  shot "$main" "$work/probe.png"
  [ "$(convert "$work/probe.png" -format '%[hex:p{400,110}]' info: 2>/dev/null | cut -c1-6)" = "8FD3FF" ]
}
for _ in $(seq 1 150); do drawn && break; sleep 0.2; done
drawn || { echo "the movie was not drawn" >&2; exit 1; }
sleep 1

# Small PNGs: the pictures are committed.
save() { convert "$1" -strip -define png:compression-level=9 "$out/$2"; }
shot "$main" "$work/main.png"
save "$work/main.png" main.png

# A window that appears after `keys`, once shown.
new_window() {
  local before after w
  before=$(windows | sort)
  xdotool windowfocus --sync "$main" key --delay 200 "$@"
  for _ in $(seq 1 50); do
    after=$(windows | sort)
    w=$(comm -13 <(echo "$before") <(echo "$after") | head -1)
    [ -n "$w" ] && { sleep 1; echo "$w"; return; }
    sleep 0.2
  done
  echo "no window after $*" >&2
  exit 1
}
settings=$(new_window alt+s q)
shot "$settings" "$work/settings.png"
save "$work/settings.png" settings.png
xdotool windowunmap "$settings"

countdown=$(new_window F4)
shot "$countdown" "$work/countdown.png"
save "$work/countdown.png" countdown.png

for f in main settings countdown; do echo "$out/$f.png: $(identify -format '%wx%h' "$out/$f.png"), $(stat -c %s "$out/$f.png") bytes"; done
