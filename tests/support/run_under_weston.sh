#!/bin/sh
# Runs a command as a native Wayland client of a headless weston (no screen,
# no X server): the way the program meets a Wayland desktop.
set -u
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
socket="morvane-test-$$"
# Under an X server (the test display), weston runs in a window of it and
# takes its keyboard and pointer as its seat, so it activates and focuses
# windows as a desktop does; without one, headless, with no seat at all.
if [ -n "${DISPLAY:-}" ]; then
  backend=x11-backend.so
  backend_options="--use-pixman"
else
  backend=headless-backend.so
  backend_options=""
fi
weston --backend="$backend" $backend_options --shell=kiosk-shell.so --socket="$socket" --width=1600 --height=1000 --idle-time=0 \
  >"$runtime/weston.log" 2>&1 &
weston_pid=$!
i=0
while [ ! -S "$runtime/$socket" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if [ ! -S "$runtime/$socket" ]; then
  echo "weston did not start:" >&2
  cat "$runtime/weston.log" >&2
  kill "$weston_pid" 2>/dev/null
  exit 1
fi
export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
status=$?
kill "$weston_pid" 2>/dev/null
wait "$weston_pid" 2>/dev/null
rm -rf "$runtime"
exit $status
