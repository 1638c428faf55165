#!/usr/bin/env python3
"""What a long session costs: morvane beside a bare Qt WebEngine window and
Debian's chromium, on the same pages, measured from outside through /proc.

Usage: bench/session/run_session_bench.py [build-dir] [--minutes M] [--rounds N]
                                          [--pages busy,idle,reload] [--programs morvane,bare,chromium]
                                          [--before OTHER-BUILD-DIR] [--no-build]

Pages (served by the bench on 127.0.0.1, reached as http://qzone.qq.com/ by
each browser's host resolver rules):
  busy    a Flash movie compiled from tests/web/flash/movies/BusyMovie.hx: 150
          moving sprites with glow and drop shadow, a text line rewritten each
          frame, 30 frames a second; the page reads the movie's frame count once
          a second and reports it in batches;
  idle    text, a table and images, no movie;
  reload  the busy page, reloaded with the F5 key (typed through XTest into
          the focused window) 20 times, every 2 minutes at --minutes 40 and
          proportionally shorter at fewer minutes;
  accounts (not run unless asked; morvane only) the busy page in two stored
          accounts' windows side by side (--account 1, then --account 2
          joining the running program), each with its own browser store;
          fps is the two movies' frames per second together, so CPU ms/frame
          compares with one window's;
  popup   (not run unless asked) the idle page opening a pop-up of itself at
          the same interval and closing it half an interval later, 20 times
          (the bare window opens none: it has no pop-up windows; morvane
          refuses a page's window.close() as the system's browser control
          did, so there its pop-ups stay open and the cycle measures 20 open
          windows).
Two more programs can be asked for: "bare-soft", the bare window drawing in
software as morvane does on a machine without a GPU (QT_QUICK_BACKEND=software,
QT_XCB_GL_INTEGRATION=none), so the same engine is compared like for like; and
"before", morvane from the build directory --before names (an earlier commit),
which runs in the same rounds and order as the others, for a before/after table.
Each page runs M minutes (default 40) per program, after a 5 s settling time.
Morvane injects the player itself; the bare window and chromium load the same
player files with <script>. All three play a movie's sound from the start,
without waiting for a click (morvane does, as the plug-in did), so each runs
the player's sound path: its mixer, the renderer's audio thread and the
engine's audio process (in the utility column), even for a silent movie.
Every run has a fresh HOME (and drive C:) of its own, so nothing of the
user's is read or written.

The programs run one at a time on a private X server, in alternating order
(round 1 morvane, bare, chromium; round 2 the reverse), N rounds (2 by
default). One table comes out, the mean of the rounds:
  CPU ms/s  user + system time of each process kind per second of wall time
            (main: the program's own or chromium's browser process; renderer;
            gpu: the GPU/display process; utility: network, storage, audio;
            other: zygotes, crash handler) and of the whole tree (every process
            of the run's session), from /proc/<pid>/stat;
  fps       the movie's frames per second over the window, and its slowest
            second; CPU ms/frame = tree CPU per second / fps;
  PSS       the tree's proportional set size (/proc/<pid>/smaps_rollup) at the
            start and end of the window, and its slope (least squares over the
            samples after the first minute, or after the first quarter of a run
            shorter than 4 minutes), MB per minute; the same for the main
            process's RSS;
  fds, thr  open files and threads of the tree at the end;
  threads   a second table: the main process's CPU by thread (GUI, compositor,
            IO, gamepad polling, the rest), from /proc/<pid>/task;
  cycles    F5 presses or pop-ups opened, the page loads the server saw, and
            the tree's PSS after the first and after the last cycle;
  renderer  how each drew: the player's canvas context (webgl2, webgl or 2d)
            and the WebGL renderer string, the GPU process's GL flags, and
            whether the main process mapped an OpenGL driver.
"""
import argparse
import http.server
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

DISPLAY = ":0"  # the bench's own X server, set in main()
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
WINDOW = (969, 688)
RELOADS = 20
SETTLE_S = 5

LOADER = (b"<script>window.RufflePlayer={config:{autoplay:'on',unmuteOverlay:'hidden',splashScreen:true,"
          b"publicPath:'/ruffle/'}};</script><script src='/ruffle/ruffle.js'></script>")

# The movie's count, read once a second and sent every 5 s: the page's own
# traffic stays small. Also how the player draws, once it has drawn.
BUSY_PAGE = b"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>busy</title>__LOADER__</head>
<body style="margin:0;background:#f4f4f4">
<embed id="busy" name="busy" src="/busy.swf" type="application/x-shockwave-flash" width="800" height="600"
 allowScriptAccess="always">
<script>
var load = Math.random().toString(36).slice(2), samples = [], renderer = '';
function movie() {
  var c = [document.getElementById('busy'), document.querySelector('ruffle-embed,ruffle-object')];
  for (var i = 0; i < c.length; i++) if (c[i] && typeof c[i].frames === 'function') return c[i];
  return null;
}
function describe() {
  var p = document.querySelector('ruffle-player,ruffle-embed,ruffle-object');
  var cv = p && p.shadowRoot && p.shadowRoot.querySelector('canvas');
  if (!cv) return '';
  var kinds = ['webgl2', 'webgl', '2d'];
  for (var i = 0; i < kinds.length; i++) {
    var g = cv.getContext(kinds[i]);
    if (!g) continue;
    var name = kinds[i];
    if (i < 2) {
      var e = g.getExtension('WEBGL_debug_renderer_info');
      name += ' ' + (e ? g.getParameter(e.UNMASKED_RENDERER_WEBGL) : g.getParameter(g.RENDERER));
    }
    return name;
  }
  return 'none';
}
// What WebGL this page would get (the player falls back to a 2d canvas without it).
function webgl() {
  var g = document.createElement('canvas').getContext('webgl');
  if (!g) return 'no WebGL';
  var e = g.getExtension('WEBGL_debug_renderer_info');
  var name = 'WebGL ' + (e ? g.getParameter(e.UNMASKED_RENDERER_WEBGL) : g.getParameter(g.RENDERER));
  var lose = g.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();
  return name;
}
// ?hold=N stops the movie at frame N, for pictures of one exact frame.
var hold = Number(new URLSearchParams(location.search).get('hold') || -1);
setInterval(function () {
  var m = movie(), n = -1;
  try { if (m) n = m.frames(); } catch (e) {}
  try { if (m && hold >= 0 && n >= 0) { m.holdAt(hold); hold = -1; } } catch (e) {}
  samples.push(Math.round(performance.now()) + ':' + n);
  if (n > 0 && !renderer) renderer = 'player ' + describe() + ', page ' + webgl();
}, 1000);
setInterval(function () {
  if (!samples.length) return;
  new Image().src = '/tick?load=' + load + '&r=' + encodeURIComponent(renderer) + '&d=' + samples.join(',');
  samples = [];
}, 2000);
</script></body></html>"""

IDLE_PAGE = ("""<!DOCTYPE html><html><head><meta charset="utf-8"><title>idle</title></head>
<body style="font-family:sans-serif;margin:20px;background:#fcfcf8">
<h1>QQ空间 · 农场公告</h1>
<p>""" + "今天的农场有新的种子和装饰。The farm has new seeds and decorations today. " * 12 + """</p>
<table border="1" cellpadding="4">""" + "".join(
    f"<tr><td>作物 {i}</td><td>{i * 7 % 24} 小时</td><td>{i * 13 % 100} 金币</td></tr>" for i in range(20)) +
    """</table><p>""" + "".join(f"<img src='/img{i}.png' width='200' height='150' alt='{i}'> " for i in range(6)) +
    """</p><p>""" + "页面上没有动画。Nothing on this page moves. " * 20 + """</p>
<script>addEventListener('load', function () { new Image().src = '/tick?load=idle&r=&d=' + Math.round(performance.now()) + ':0'; });</script>
</body></html>""").encode()


# The pop-up cycle: the idle page opens a pop-up of itself every interval and
# closes it half an interval later, 20 times.
POPUP_SCRIPT = b"""<script>
var every = Number(new URLSearchParams(location.search).get('every')), opened = 0;
var cycle = setInterval(function () {
  if (++opened > 20) { clearInterval(cycle); return; }
  var w = window.open('/idle?popup=' + opened, 'popup' + opened, 'width=500,height=400');
  setTimeout(function () { if (w) w.close(); }, every / 2);
}, every);
</script></body>"""


def png(width, height, seed):
    """A gradient picture, different for each seed, as a PNG."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in ((x * 255 // width + seed * 40) % 256,
                                                                    (y * 255 // height) % 256,
                                                                    (seed * 70 + x + y) % 256))
                    for y in range(height))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


IMAGES = {f"/img{i}.png": png(200, 150, i) for i in range(6)}


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def reset(self):
        self.lock = threading.Lock()
        self.samples = []  # (load, page time ms, frames)
        self.renderer = ""
        self.page_loads = 0
        self.popups = 0
        self.popup_times = []
        self.ready = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path, _, query = self.path.partition("?")
        args = dict(p.split("=", 1) for p in query.split("&") if "=" in p)
        srv = self.server
        if path == "/tick":
            from urllib.parse import unquote
            with srv.lock:
                for item in args.get("d", "").split(","):
                    if ":" in item:
                        t, n = item.split(":")
                        srv.samples.append((args.get("load", ""), int(t), int(n)))
                        if int(n) > 0 or args.get("load") == "idle":
                            srv.ready.set()
                if args.get("r") and not srv.renderer:
                    srv.renderer = unquote(args["r"])
            body, kind = b"", "image/gif"
        elif path in ("/busy", "/idle", "/popup"):
            with srv.lock:
                if "popup" in args:
                    srv.popups += 1
                    srv.popup_times.append(time.monotonic())
                else:
                    srv.page_loads += 1
            page = BUSY_PAGE if path == "/busy" else IDLE_PAGE
            if path == "/popup":
                page = page.replace(b"</body>", POPUP_SCRIPT)
            body, kind = page.replace(b"__LOADER__", LOADER if "loader" in args else b""), "text/html; charset=utf-8"
        elif path == "/busy.swf":
            body, kind = srv.movie, "application/x-shockwave-flash"
        elif path in IMAGES:
            body, kind = IMAGES[path], "image/png"
        elif path.startswith("/ruffle/") and "/" not in path[8:] and ".." not in path:
            try:
                with open(os.path.join(srv.ruffle_dir, path[8:]), "rb") as f:
                    body = f.read()
            except OSError:
                body = None
            kind = "application/wasm" if path.endswith(".wasm") else "text/javascript"
        else:
            body = None
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle(self):
        # A program ended at the end of its run may leave in the middle of an answer.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


# ---------------------------------------------------------------- /proc

TICK = os.sysconf("SC_CLK_TCK")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def session_pids(sid):
    """Every process of the run's session: a browser's helpers that left their parent stay in it."""
    out = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        stat = read(f"/proc/{name}/stat")
        if not stat:
            continue
        fields = stat.rsplit(b")", 1)[1].split()
        if int(fields[3]) == sid and fields[0] != b"Z":
            out.append(int(name))
    return out


def kind_of(pid, main):
    if pid == main:
        return "main"
    t = process_type(pid)
    if t == "zygote":
        # A zygote's child keeps the zygote's command line where it is not
        # retitled (Qt WebEngine's renderers): it is a renderer.
        stat = read(f"/proc/{pid}/stat") or b") 0 0"
        if process_type(int(stat.rsplit(b")", 1)[1].split()[1])) == "zygote":
            return "renderer"
    return {"renderer": "renderer", "gpu-process": "gpu", "utility": "utility"}.get(t, "other")


def process_type(pid):
    # Chromium's helpers rewrite their command line into one string.
    m = re.search(rb"--type=([\w-]+)", read(f"/proc/{pid}/cmdline") or b"")
    return m.group(1).decode() if m else ""


def cpu_ticks(pid):
    stat = read(f"/proc/{pid}/stat")
    if not stat:
        return None
    f = stat.rsplit(b")", 1)[1].split()
    return int(f[11]) + int(f[12])  # utime stime


# The main process's threads, by what they do: the GUI (the process's first
# thread), the compositor, IO, gamepad polling, and the rest.
THREAD_KINDS = ("GUI", "compositor", "IO", "gamepad", "rest")


def thread_kind(pid, tid, name):
    if tid == pid:
        return "GUI"
    if name.startswith(b"Gamepad"):
        return "gamepad"
    if b"Compositor" in name or name.startswith(b"Viz"):
        return "compositor"
    if b"IOThread" in name or name.startswith(b"QNetworkAccess") or name.startswith(b"QDBus"):
        return "IO"
    return "rest"


def thread_ticks(pid):
    """{tid: (kind, ticks)} of the process's threads."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for t in tids:
        stat = read(f"/proc/{pid}/task/{t}/stat")
        name = (read(f"/proc/{pid}/task/{t}/comm") or b"").strip()
        if not stat:
            continue
        f = stat.rsplit(b")", 1)[1].split()
        out[int(t)] = (thread_kind(pid, int(t), name), int(f[11]) + int(f[12]))
    return out


def pss_kb(pid):
    text = read(f"/proc/{pid}/smaps_rollup") or b""
    for line in text.split(b"\n"):
        if line.startswith(b"Pss:"):
            return int(line.split()[1])
    return 0


def status_value(pid, field):
    for line in (read(f"/proc/{pid}/status") or b"").split(b"\n"):
        if line.startswith(field):
            return int(line.split()[1])
    return 0


def fd_count(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return 0


def renderer_of_processes(pids, main):
    """The GPU process's GL flags and whether the main process mapped an OpenGL driver."""
    gpu = ""
    for p in pids:
        cmd = (read(f"/proc/{p}/cmdline") or b"").replace(b"\0", b" ").split()
        if b"--type=gpu-process" in cmd:
            flags = [a.decode() for a in cmd if re.match(rb"--(use-gl|use-angle|disable-gpu|enable-gpu-rasterization|"
                                                         rb"enable-unsafe-swiftshader|use-vulkan|disable-software)", a)]
            gpu = "gpu " + (" ".join(sorted(set(flags))) or "(default)")
    maps = read(f"/proc/{main}/maps") or b""
    # Qt WebEngine runs its GPU thread in the main process; an OpenGL driver
    # there (Mesa's software one on a machine without a GPU) is what it draws with.
    if b"swrast_dri" in maps or b"libgallium" in maps or b"llvmpipe" in maps:
        gl = "main: Mesa software OpenGL"
    elif b"_dri.so" in maps or b"nvidia" in maps:
        gl = "main: OpenGL driver"
    else:
        gl = "main: no OpenGL driver"
    return "; ".join(x for x in (gpu or "no gpu process", gl) if x)


def slope_per_min(points, skip_s):
    pts = [(t, v) for t, v in points if t >= skip_s]
    if len(pts) < 3:
        return float("nan")
    mt = statistics.fmean(t for t, _ in pts)
    mv = statistics.fmean(v for _, v in pts)
    den = sum((t - mt) ** 2 for t, _ in pts)
    return sum((t - mt) * (v - mv) for t, v in pts) / den * 60 if den else float("nan")


# ---------------------------------------------------------------- runs

def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, env=dict(os.environ, DISPLAY=DISPLAY)).stdout


def x_window_of(sid):
    """The program's largest visible top-level window on the bench's display."""
    best, best_area = None, 0
    for pid in session_pids(sid):
        for w in xdotool("search", "--onlyvisible", "--pid", str(pid)).split():
            g = xdotool("getwindowgeometry", w)
            try:
                size = g.split("Geometry:")[1].split()[0].split("x")
                area = int(size[0]) * int(size[1])
            except (IndexError, ValueError):
                continue
            if area > best_area:
                best, best_area = w, area
    return best


def press_f5(sid):
    """F5 as the user types it: a click in the page (beside the movie) for the focus, then the key."""
    w = x_window_of(sid)
    if not w:
        return False
    xdotool("windowfocus", w)
    xdotool("mousemove", "--window", w, "900", "600", "click", "1")
    time.sleep(0.2)
    xdotool("key", "F5")
    return True


def command(program, args, page, port, home, every_ms):
    build = args.before if program == "before" else args.build
    url = {"busy": "http://qzone.qq.com/busy?", "reload": "http://qzone.qq.com/busy?", "idle": "http://qzone.qq.com/idle?",
           "accounts": "http://qzone.qq.com/busy?",
           "popup": f"http://qzone.qq.com/popup?every={every_ms}&"}[page]
    rules = f"MAP * 127.0.0.1:{port}"
    quiet = ["--disable-background-networking", "--disable-component-update", "--no-first-run", "--disable-sync"]
    if program in ("morvane", "before") and page == "accounts":
        return [os.path.join(build, "morvane"), "--account", "1", url.rstrip("?&")]
    if program in ("morvane", "before"):
        return [os.path.join(build, "morvane"), url.rstrip("?&")]
    if program in ("bare", "bare-soft"):
        return [os.path.join(build, "bench/startup/bare_browser"), url + "loader=1"]
    cmd = ["chromium", f"--user-data-dir={home}/chromium", f"--host-resolver-rules={rules}",
           f"--window-size={WINDOW[0]},{WINDOW[1]}", "--window-position=0,0", "--no-default-browser-check",
           "--password-store=basic", "--disable-crash-reporter"] + quiet
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")
    # Sound from the start, as morvane and the bare window play it.
    return cmd + ["--disable-popup-blocking", "--autoplay-policy=no-user-gesture-required", url + "loader=1"]


def one_run(program, page, args, server, display):
    home = tempfile.mkdtemp(prefix="session-home.")
    port = server.server_address[1]
    env = dict(os.environ, HOME=home, MORVANE_DRIVE_C=os.path.join(home, "drive_c"), DISPLAY=display,
               XDG_RUNTIME_DIR=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
               QTWEBENGINE_CHROMIUM_FLAGS=f'--host-resolver-rules="MAP * 127.0.0.1:{port}" '
               "--disable-background-networking --disable-component-update --no-first-run --disable-sync")
    env.pop("WAYLAND_DISPLAY", None)
    if program == "bare-soft":
        env.update(QT_QUICK_BACKEND="software", QT_XCB_GL_INTEGRATION="none")
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    server.reset()
    if page == "accounts" and program not in ("morvane", "before"):
        return {"program": program, "page": page, "error": "only morvane has account windows"}
    cycle_s = args.minutes * 60 / RELOADS  # the reload and pop-up cycles' interval
    proc = subprocess.Popen(command(program, args, page, port, home, int(cycle_s * 1000)), env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    sid = proc.pid
    row = {"program": program, "page": page}
    try:
        if not server.ready.wait(90):
            row["error"] = "the page never reported"
            return row
        if page == "accounts":
            # The second account's window joins the running program, as a later launch does.
            subprocess.run([command(program, args, page, port, home, 0)[0], "--account", "2", "http://qzone.qq.com/busy"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=90)
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                with server.lock:
                    if len({sample[0] for sample in server.samples}) >= 2:
                        break
                time.sleep(0.5)
            else:
                row["error"] = "the second account's page never reported"
                return row
        time.sleep(SETTLE_S)
        duration = args.minutes * 60
        reload_every = None
        if page in ("reload", "popup"):  # 20 cycles an interval apart, and one interval after the last
            reload_every = cycle_s
            duration += reload_every
        next_reload = reload_every
        reloads_done = 0
        per_pid = {}  # pid -> (kind, first ticks, last ticks)
        per_thread = {}  # the main process's tid -> [kind, first ticks, last ticks]
        pss, rss, after_reload = [], [], []
        t0 = time.monotonic()
        next_pss = 0.0
        with server.lock:
            first_sample = len(server.samples)
        first_pass = True
        while True:
            now = time.monotonic() - t0
            pids = session_pids(sid)
            for p in pids:
                ticks = cpu_ticks(p)
                if ticks is None:
                    continue
                if p not in per_pid:
                    # A process born inside the window counts from zero.
                    per_pid[p] = [kind_of(p, proc.pid), ticks if first_pass else 0, ticks]
                per_pid[p][2] = ticks
            for tid, (kind, ticks) in thread_ticks(proc.pid).items():
                if tid not in per_thread:
                    per_thread[tid] = [kind, ticks if first_pass else 0, ticks]
                per_thread[tid][2] = ticks
            first_pass = False
            if now >= next_pss or now >= duration:
                pss.append((now, sum(pss_kb(p) for p in pids) / 1024))
                rss.append((now, status_value(proc.pid, b"VmRSS:") / 1024))
                next_pss += 5
            if now >= duration:
                break
            if page == "popup":
                # Between two pop-ups: the previous one closed a quarter of an interval ago.
                with server.lock:
                    opened = list(server.popup_times)
                while len(after_reload) < len(opened) and time.monotonic() >= opened[len(after_reload)] + 0.75 * cycle_s:
                    after_reload.append(sum(pss_kb(p) for p in pids) / 1024)
            if next_reload is not None and now >= next_reload and reloads_done < RELOADS:
                if reloads_done > 0 and page == "reload":  # just before the next F5: what the previous one left
                    after_reload.append(sum(pss_kb(p) for p in pids) / 1024)
                if page == "reload":
                    press_f5(sid)
                reloads_done += 1
                next_reload += reload_every
            time.sleep(min(1.0, max(0.05, duration - now)))
        elapsed = time.monotonic() - t0
        pids = session_pids(sid)
        if reloads_done and page == "reload":
            after_reload.append(pss[-1][1])
        by_kind = {}
        for kind, first, last in per_pid.values():
            by_kind[kind] = by_kind.get(kind, 0) + (last - first) * 1000 / TICK
        row["cpu"] = {k: v / elapsed for k, v in by_kind.items()}
        row["cpu"]["tree"] = sum(by_kind.values()) / elapsed
        threads = {}
        for kind, first, last in per_thread.values():
            threads[kind] = threads.get(kind, 0) + (last - first) * 1000 / TICK
        row["threads_cpu"] = {k: v / elapsed for k, v in threads.items()}
        with server.lock:
            samples = server.samples[first_sample:]
            row["renderer_page"] = server.renderer
            row["page_loads"] = server.page_loads
            row["popups"] = server.popups
        rates = []
        total_frames = total_ms = 0
        for a, b in zip(samples, samples[1:]):
            if a[0] == b[0] and b[1] > a[1] and a[2] >= 0 and b[2] >= a[2]:
                rates.append((b[2] - a[2]) * 1000 / (b[1] - a[1]))
                total_frames += b[2] - a[2]
                total_ms += b[1] - a[1]
        if page in ("busy", "reload") and total_ms:
            row["fps"] = total_frames * 1000 / total_ms
            row["slowest"] = min(rates)
        if page == "accounts" and total_ms:
            # Both movies' frames together: each page's own rate, summed.
            by_load = {}
            for a, b in zip(samples, samples[1:]):
                if a[0] == b[0] and b[1] > a[1] and a[2] >= 0 and b[2] >= a[2]:
                    frames, ms = by_load.get(a[0], (0, 0))
                    by_load[a[0]] = (frames + b[2] - a[2], ms + b[1] - a[1])
            row["fps"] = sum(f * 1000 / ms for f, ms in by_load.values() if ms)
            row["slowest"] = min(rates)
        skip = 60 if duration >= 240 else duration / 4
        row["pss"] = (pss[0][1], pss[-1][1], slope_per_min(pss, skip))
        row["rss"] = (rss[0][1], rss[-1][1], slope_per_min(rss, skip))
        row["fds"] = sum(fd_count(p) for p in pids)
        row["threads"] = sum(status_value(p, b"Threads:") for p in pids)
        row["processes"] = len(pids)
        row["renderer"] = renderer_of_processes(pids, proc.pid)
        row["reloads"] = (reloads_done, row["page_loads"] - 1 if page == "reload" else row["popups"])
        if after_reload:
            row["after_reload"] = (after_reload[0], after_reload[-1])
        return row
    finally:
        # Ended as a logout ends it; whatever stays is killed with its session.
        try:
            os.kill(proc.pid, signal.SIGTERM)
            proc.wait(15)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
        for p in session_pids(sid):
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        proc.wait()
        shutil.rmtree(home, ignore_errors=True)


def fmt(v, digits=0):
    return "-" if v is None or v != v else f"{v:.{digits}f}"


def print_table(rows, args):
    print(f"\nsession bench: {args.minutes:g} min per page and program, {args.rounds} round(s), mean of rounds; "
          f"CPU in ms per second of wall time; memory in MB; slopes in MB/min")
    head = ["page", "program", "main", "renderer", "gpu", "utility", "other", "tree (per round)", "fps",
            "slowest s", "CPU ms/frame", "tree PSS start→end", "PSS slope", "main RSS start→end", "RSS slope",
            "fds", "threads", "cycles (F5 or pop-ups/loads)", "PSS after cycle 1→last", "renderer"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    groups = {}
    for r in rows:
        groups.setdefault((r["page"], r["program"]), []).append(r)
    for (page, program), rs in groups.items():
        ok = [r for r in rs if "error" not in r]
        if not ok:
            print(f"| {page} | {program} | " + rs[0]["error"] + " |" * (len(head) - 2))
            continue
        mean = lambda f: statistics.fmean(x for x in (f(r) for r in ok) if x is not None and x == x) \
            if any(f(r) is not None and f(r) == f(r) for r in ok) else None
        cpu = lambda k: mean(lambda r: r["cpu"].get(k, 0.0))
        fps = mean(lambda r: r.get("fps"))
        tree = cpu("tree")
        cells = [page, program] + [fmt(cpu(k)) for k in ("main", "renderer", "gpu", "utility", "other")]
        cells.append(fmt(tree) + " (" + " / ".join(fmt(r["cpu"]["tree"]) for r in ok) + ")")
        cells += [fmt(fps, 1), fmt(mean(lambda r: r.get("slowest")), 1),
                  fmt(tree / fps, 1) if fps else "-"]
        cells.append(fmt(mean(lambda r: r["pss"][0])) + "→" + fmt(mean(lambda r: r["pss"][1])))
        cells.append(fmt(mean(lambda r: r["pss"][2]), 2))
        cells.append(fmt(mean(lambda r: r["rss"][0])) + "→" + fmt(mean(lambda r: r["rss"][1])))
        cells.append(fmt(mean(lambda r: r["rss"][2]), 2))
        cells += [fmt(mean(lambda r: r["fds"])), fmt(mean(lambda r: r["threads"]))]
        cells.append(" / ".join(f"{r['reloads'][0]}/{r['reloads'][1]}" for r in ok) if page in ("reload", "popup") else "-")
        cells.append(fmt(mean(lambda r: r.get("after_reload", (None, None))[0])) + "→" +
                     fmt(mean(lambda r: r.get("after_reload", (None, None))[1])) if page in ("reload", "popup") else "-")
        renderers = sorted({(r.get("renderer_page") or "no movie") + "; " + r["renderer"] for r in ok})
        cells.append(" / ".join(renderers))
        print("| " + " | ".join(cells) + " |")
    # Where the main process's time goes, thread by thread.
    print("\nmain process threads, CPU ms per second of wall time (mean of rounds)")
    head = ["page", "program"] + list(THREAD_KINDS)
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for (page, program), rs in groups.items():
        ok = [r for r in rs if "error" not in r and "threads_cpu" in r]
        if not ok:
            continue
        cells = [page, program] + [fmt(statistics.fmean(r["threads_cpu"].get(k, 0.0) for r in ok), 1) for k in THREAD_KINDS]
        print("| " + " | ".join(cells) + " |")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--minutes", type=float, default=40)
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--pages", default="busy,idle,reload")
    ap.add_argument("--programs", default="morvane,bare,chromium")
    ap.add_argument("--before", help="another build directory, whose morvane runs as the program \"before\"")
    ap.add_argument("--no-build", action="store_true")
    args = ap.parse_args()
    programs = args.programs.split(",")
    if args.before and "before" not in programs:
        programs.append("before")
    if "before" in programs and not (args.before and os.access(os.path.join(args.before, "morvane"), os.X_OK)):
        sys.exit("the program \"before\" needs --before naming a build directory with a morvane in it")
    if not args.no_build:
        subprocess.run(["cmake", "--build", args.build, "-j", "2", "--target", "morvane", "bare_browser",
                        "session_bench_movie"], check=True, stdout=subprocess.DEVNULL)
    if "chromium" in programs and not shutil.which("chromium"):
        # The bench's own set-up: Debian's browser, nothing else.
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "chromium"], check=True)
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (apt-get install xvfb xdotool)")
    server = Server(("127.0.0.1", 0), Handler)
    server.reset()
    server.ruffle_dir = os.path.join(args.build, "share/morvane/ruffle")
    with open(os.path.join(args.build, "bench/session/busy.swf"), "rb") as f:
        server.movie = f.read()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    global DISPLAY
    display = DISPLAY = f":{90 + os.getpid() % 500}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    rows = []
    try:
        for rnd in range(args.rounds):
            order = programs if rnd % 2 == 0 else programs[::-1]
            for page in args.pages.split(","):
                for program in order:
                    print(f"round {rnd + 1}: {page} in {program} ...", file=sys.stderr, flush=True)
                    rows.append(one_run(program, page, args, server, display))
    finally:
        xvfb.terminate()
        xvfb.wait()
    print_table(rows, args)


if __name__ == "__main__":
    main()
