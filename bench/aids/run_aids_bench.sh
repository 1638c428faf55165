#!/bin/sh
# Builds and runs the play-aid timing bench under a private X server, RUNS
# times over (10 unless given), then sums up per row: the p99 interval error
# of each run, how many runs met p99 <= 10 ms, and the late intervals of the
# runs that did not (index, error at send, error at arrival), so the cause
# shows: a late send is our thread, a late arrival alone the way to the receiver.
# Usage: bench/aids/run_aids_bench.sh [build-dir] [runs]
set -e
build=${1:-build}
runs=${2:-10}
ninja -C "$build" -j2 aids_bench session_bench_movie
here=$(cd "$(dirname "$0")/../.." && pwd)
# The session bench's busy movie on a page of a local server, for the row with it animating beside the box.
site=$(mktemp -d)
cp "$build/bench/session/busy.swf" "$site/"
printf '%s' '<!DOCTYPE html><body style="margin:0"><embed id="busy" name="busy" src="busy.swf" type="application/x-shockwave-flash" width="800" height="600" allowScriptAccess="always"></body>' >"$site/busy.html"
python3 -c '
import http.server, sys, functools
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *a: None
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[1] + "/port", "w").write(str(s.server_address[1]))
s.serve_forever()' "$site" &
server=$!
trap 'kill $server; rm -rf "$site"' EXIT
while [ ! -s "$site/port" ]; do sleep 0.1; done
movie_page="http://127.0.0.1:$(cat "$site/port")/busy.html"
export QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX:-$( [ "$(id -u)" -eq 0 ] && echo 1 )}
out=$(mktemp)
i=1
while [ "$i" -le "$runs" ]; do
  {
    echo "## run $i"
    alarm=$( [ "$i" -gt 1 ] && echo --no-alarm || true )
    xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bench/aids/aids_bench" $alarm | grep '^|' || true
    # Our own window on Wayland (weston, the program a native Wayland client) and on X11 while
    # the page is saved as a screenshot every second.
    xvfb-run -a -s "-screen 0 1600x1000x24" sh "$here/tests/support/run_under_weston.sh" \
      "$build/bench/aids/aids_bench" --in-window | grep '^|' || true
    xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bench/aids/aids_bench" --in-window --screenshots | grep '^|' || true
    MORVANE_RUFFLE_DIR="$(cd "$build" && pwd)/share/morvane/ruffle" xvfb-run -a -s "-screen 0 1600x1000x24" \
      "$build/bench/aids/aids_bench" --in-window --busy-movie "$movie_page" | grep '^|' || true
  } >>"$out"
  i=$((i + 1))
done
grep -A12 "^## run 1$" "$out" | grep "alarm\|plain" || true
python3 "$here/bench/aids/summarize_runs.py" "$out"
echo "busy movie frames a second during the aid, per run: $(grep 'movie frames a second' "$out" | cut -d'|' -f3 | tr -d ' ' | tr '\n' ' ')"
rm -f "$out"
