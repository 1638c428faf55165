#!/usr/bin/env python3
"""Start-up cost of morvane against a bare Qt WebEngine window.

Usage: bench/startup/run_startup_bench.py <build-dir> [rounds=15] [cases=cold,warm,soft,gl,flash,flashwarm,frames]

Both programs open http://qzone.qq.com/, which Chromium's host rules map to a
local server. The page reports its load event with a second request, so the
time "process start -> first page loaded" is taken the same way for both,
from outside. Three cases: cold (a fresh HOME and drive C:), warm (a second
start with the same HOME, the first one ended cleanly), and a page with one
Flash movie, timed to the movie's first frame drawn (the bare window loads
the same player files from the local server with a script tag; morvane
injects its own). Peak RSS is the main process's VmHWM; the whole process
tree's RSS at load time (renderer and helpers included) is printed beside it.
Two more cases: "flashwarm", the Flash page's first frame at a second start
with the same HOME against the first start's (the player's code compiled
again or kept), and "frames", a page of 20 frames without Flash content,
where the player must cost nothing.

It runs in rounds: each round starts both programs, in alternating order
(bare first in even rounds, morvane first in odd ones), so both see the same
machine. The verdict is the median of the per-round ratios morvane/bare, with
its interquartile range and a bootstrap 95 % interval of that median, for the
wall time to the first page and for the CPU time (user + system of the whole
process tree) spent until then, which noise moves far less.

The bare window plays a movie's sound from the start, as morvane does, and
always loads Qt's OpenGL. Morvane does not on a machine
without a GPU (it draws in software there); MORVANE_GRAPHICS=opengl in the
bench's environment, which both programs get, makes it load it as well.
Two cases compare like with like at a cold start: "soft", where both draw in
software (QT_QUICK_BACKEND=software QT_XCB_GL_INTEGRATION=none for both), and
"gl", where both load Qt's OpenGL (MORVANE_GRAPHICS=opengl for morvane).
"""
import http.server
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PAGE = b"<!DOCTYPE html><html><body onload=\"new Image().src='/loaded?'+Date.now()\">Qzone</body></html>"
RUFFLE_DIR = None
# The movie's first frame: the player's canvas has drawn the stage colour.
FLASH_PAGE = (b"<!DOCTYPE html><html><head>__LOADER__</head><body style='margin:0'>"
              b"<embed src='/movie.swf' type='application/x-shockwave-flash' width='200' height='200'>"
              b"<script>(function poll(){const p=document.querySelector('ruffle-embed,ruffle-player');"
              b"const c=p&&p.shadowRoot&&p.shadowRoot.querySelector('canvas');"
              b"if(c&&c.width>0){const x=document.createElement('canvas');x.width=1;x.height=1;"
              b"const g=x.getContext('2d');g.drawImage(c,c.width/2,c.height/2,1,1,0,0,1,1);"
              b"const d=g.getImageData(0,0,1,1).data;if(d[2]>200&&d[0]<50){new Image().src='/loaded?'+Date.now();return;}}"
              b"setTimeout(poll,5);})();</script></body></html>")


def blue_movie(size_px=200):
    """An uncompressed one-frame movie: a blue stage of size_px square."""
    twips, nbits = size_px * 20, 14
    bits = format(nbits, "05b") + "".join(format(v, f"0{nbits}b") for v in (0, twips, 0, twips))
    bits += "0" * (-len(bits) % 8)
    rect = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    tag = lambda code, body: ((code << 6) | len(body)).to_bytes(2, "little") + body
    rest = rect + (12 << 8).to_bytes(2, "little") + (1).to_bytes(2, "little")
    rest += tag(9, bytes([0, 0, 255])) + tag(1, b"") + tag(0, b"")
    return b"FWS" + bytes([6]) + (8 + len(rest)).to_bytes(4, "little") + rest


MOVIE = blue_movie()
# Twenty frames, none with Flash content; the top's load event waits for all of them.
FRAMES_PAGE = (b"<!DOCTYPE html><html><body onload=\"new Image().src='/loaded?'+Date.now()\">" +
               b"".join(b"<iframe src='/frame?%d' width=120 height=60></iframe>" % i for i in range(20)) +
               b"</body></html>")
FRAME = b"<!DOCTYPE html><html><body><p>frame</p><script>document.title='f'</script></body></html>"


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    loaded_at = None
    flash_home = False
    frames_home = False
    event = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/loaded"):
            if self.server.loaded_at is None:
                self.server.loaded_at = time.monotonic()
                self.server.event.set()
            body, kind = b"", "image/gif"
        elif (self.path == "/" and self.server.frames_home) or self.path == "/frames":
            body, kind = FRAMES_PAGE, "text/html"
        elif self.path.startswith("/frame?"):
            body, kind = FRAME, "text/html"
        elif self.path == "/" and self.server.flash_home:
            body, kind = FLASH_PAGE.replace(b"__LOADER__", b""), "text/html"
        elif self.path == "/":
            body, kind = PAGE, "text/html"
        elif self.path in ("/flash", "/flash-bare"):
            loader = (b"<script>window.RufflePlayer={config:{autoplay:'on',unmuteOverlay:'hidden',splashScreen:true,"
                      b"publicPath:'/ruffle/'}};</script><script src='/ruffle/ruffle.js'></script>"
                      if self.path == "/flash-bare" else b"")
            body, kind = FLASH_PAGE.replace(b"__LOADER__", loader), "text/html"
        elif self.path == "/movie.swf":
            body, kind = MOVIE, "application/x-shockwave-flash"
        elif self.path.startswith("/ruffle/") and "/" not in self.path[8:] and RUFFLE_DIR:
            name = self.path[8:]
            with open(os.path.join(RUFFLE_DIR, name), "rb") as f:
                body = f.read()
            kind = "application/wasm" if name.endswith(".wasm") else "text/javascript"
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def status_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout
    children = {}
    for line in out.split("\n"):
        parts = line.split()
        if len(parts) == 2:
            children.setdefault(int(parts[1]), []).append(int(parts[0]))
    todo, seen = [pid], []
    while todo:
        p = todo.pop()
        seen.append(p)
        todo.extend(children.get(p, []))
    return seen


def cpu_ms(pids):
    """User + system time of the processes so far (and of their waited children)."""
    ticks = os.sysconf("SC_CLK_TCK")
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += sum(int(x) for x in fields[11:15])  # utime stime cutime cstime
        except (OSError, IndexError, ValueError):
            pass
    return total * 1000 / ticks


# How both programs draw in the like-for-like cases.
DRAWING = {"soft": {"QT_QUICK_BACKEND": "software", "QT_XCB_GL_INTEGRATION": "none"},
           "gl": {"MORVANE_GRAPHICS": "opengl"}}


def one_run(cmd, server, display, port, home=None, keep=False, drawing=None):
    fresh = home is None
    home = home or tempfile.mkdtemp(prefix="startup-home.")
    drive = os.path.join(home, "drive_c")
    env = dict(os.environ, **(drawing or {}), HOME=home, MORVANE_DRIVE_C=drive, DISPLAY=display, XDG_RUNTIME_DIR=home,
               QTWEBENGINE_CHROMIUM_FLAGS=f'--host-resolver-rules="MAP * 127.0.0.1:{port}" --disable-gpu '
               "--disable-background-networking --disable-component-update --no-first-run --disable-sync")
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    server.loaded_at = None
    server.event.clear()
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    ok = server.event.wait(60)
    loaded = (server.loaded_at - start) * 1000 if ok else float("nan")
    cpu = cpu_ms(descendants(proc.pid))
    time.sleep(0.3)
    hwm = status_kb(proc.pid, "VmHWM")
    tree = sum(status_kb(p, "VmRSS") for p in descendants(proc.pid))
    # Ended as a logout ends it, so the profile reaches the disk for a warm start.
    os.kill(proc.pid, signal.SIGTERM)
    try:
        proc.wait(15)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    if fresh and not keep:
        shutil.rmtree(home, ignore_errors=True)
    return loaded, hwm / 1024, tree / 1024, home, cpu


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    cases = (sys.argv[3] if len(sys.argv) > 3 else "cold,warm,soft,gl,flash").split(",")
    server = Server(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb = subprocess.Popen(["Xvfb", ":91", "-screen", "0", "1600x1000x24"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(1)
    global RUFFLE_DIR
    RUFFLE_DIR = os.path.join(build, "share/morvane/ruffle")
    bare = os.path.join(build, "bench/startup/bare_browser")
    ours = os.path.join(build, "morvane")
    results = {}
    try:
        for i in range(rounds):
            programs = [("bare", [bare]), ("morvane", [ours])]
            order = programs if i % 2 == 0 else programs[::-1]
            for name, cmd in order if "cold" in cases or "warm" in cases else ():
                cold = one_run(cmd, server, ":91", port, keep=True)
                results.setdefault(("cold", name), []).append(cold)
                results.setdefault(("warm", name), []).append(one_run(cmd, server, ":91", port, home=cold[3]))
                shutil.rmtree(cold[3], ignore_errors=True)
            for case in ("soft", "gl"):
                for name, cmd in order if case in cases else ():
                    results.setdefault((case, name), []).append(
                        one_run(cmd, server, ":91", port, drawing=DRAWING[case]))
            flash = [("bare", [bare, "http://qzone.qq.com/flash-bare"]), ("morvane", [ours])]
            for name, cmd in (flash if i % 2 == 0 else flash[::-1]) if "flash" in cases else ():
                home = tempfile.mkdtemp(prefix="startup-home.")
                if name == "morvane":  # its home page is fixed: the bench serves the Flash page there
                    server.flash_home = True
                results.setdefault(("flash", name), []).append(one_run(cmd, server, ":91", port, home=home))
                server.flash_home = False
                shutil.rmtree(home, ignore_errors=True)
            for name, cmd in (flash if i % 2 == 0 else flash[::-1]) if "flashwarm" in cases else ():
                server.flash_home = name == "morvane"
                first = one_run(cmd, server, ":91", port, keep=True)
                second = one_run(cmd, server, ":91", port, home=first[3])
                server.flash_home = False
                shutil.rmtree(first[3], ignore_errors=True)
                results.setdefault(("flash first", name), []).append(first)
                results.setdefault(("flash again", name), []).append(second)
            frames = [("bare", [bare, "http://qzone.qq.com/frames"]), ("morvane", [ours])]
            for name, cmd in (frames if i % 2 == 0 else frames[::-1]) if "frames" in cases else ():
                server.frames_home = name == "morvane"
                results.setdefault(("frames", name), []).append(one_run(cmd, server, ":91", port))
                server.frames_home = False
    finally:
        xvfb.terminate()
    print(f"{'case':<13}{'program':<10}{'load ms':>9}{'CPU ms':>9}{'peak RSS MB':>13}{'tree RSS MB':>13}   loads of the rounds (ms)")
    med = {}
    for (case, name), rows in results.items():
        med[(case, name)] = [statistics.median(r[k] for r in rows) for k in (0, 4, 1, 2)]
        m = med[(case, name)]
        print(f"{case:<13}{name:<10}{m[0]:>9.0f}{m[1]:>9.0f}{m[2]:>13.1f}{m[3]:>13.1f}   " +
              " ".join(f"{r[0]:.0f}" for r in rows))
    print()
    rng = random.Random(1)
    for name in ("bare", "morvane"):
        if ("flash first", name) not in results:
            continue
        ratios = sorted(a[0] / f[0] for f, a in zip(results[("flash first", name)], results[("flash again", name)]))
        q1, q3 = ratios[len(ratios) // 4], ratios[(3 * len(ratios)) // 4]
        boot = sorted(statistics.median(rng.choices(ratios, k=len(ratios))) for _ in range(2000))
        print(f"flash, second start / first start, {name}: median {statistics.median(ratios):.2f} "
              f"(IQR {q1:.2f}-{q3:.2f}, 95% interval {boot[50]:.2f}-{boot[1949]:.2f}, {len(ratios)} rounds)")
    for case in ("cold", "warm", "soft", "gl", "flash", "frames"):
        if (case, "bare") not in med:
            continue
        for label, k in (("time", 0), ("CPU", 4)):
            ratios = sorted(o[k] / b[k] for b, o in zip(results[(case, "bare")], results[(case, "morvane")]) if b[k] > 0)
            if not ratios:
                continue
            q1, q3 = (ratios[len(ratios) // 4], ratios[(3 * len(ratios)) // 4])
            boot = sorted(statistics.median(rng.choices(ratios, k=len(ratios))) for _ in range(2000))
            print(f"{case}: {label} ratio morvane/bare median {statistics.median(ratios):.2f} "
                  f"(IQR {q1:.2f}-{q3:.2f}, 95% interval {boot[50]:.2f}-{boot[1949]:.2f}, {len(ratios)} rounds)")
        b, o = med[(case, "bare")], med[(case, "morvane")]
        print(f"{case}: peak RSS {o[2] - b[2]:+.1f} MB")


if __name__ == "__main__":
    main()
