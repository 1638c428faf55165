#!/bin/sh
# Runs a command on the test display with a window manager (openbox) that
# keeps windows that ask for it above the others, as a player's desktop does:
# the stacking of windows is the manager's there, not the X server's order of mapping.
set -u
log=$(mktemp)
openbox --sm-disable >"$log" 2>&1 &
wm_pid=$!
# The manager runs once it names itself on the root window.
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  i=$((i + 1))
  if [ $i -ge 100 ] || ! kill -0 "$wm_pid" 2>/dev/null; then
    echo "the window manager did not start:" >&2
    cat "$log" >&2
    kill "$wm_pid" 2>/dev/null
    rm -f "$log"
    exit 1
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
# The manager leaves its name on the root window: the next test finds a bare display.
xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
rm -f "$log"
exit $status
