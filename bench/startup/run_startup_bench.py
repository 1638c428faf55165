#!/usr/bin/env python3
"""Start-up cost of morvane against a bare Qt WebEngine window.

Usage: bench/startup/run_startup_bench.py <build-dir> [runs=5]

Both programs open http://qzone.qq.com/, which Chromium's host rules map to a
local server. The page reports its load event with a second request, so the
time "process start -> first page loaded" is taken the same way for both,
from outside. Every run is cold: a fresh HOME (browser profile) and a fresh
drive C:. Peak RSS is the main process's VmHWM; the whole process tree's RSS
at load time (renderer and helpers included) is printed beside it.
"""
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PAGE = b"<!DOCTYPE html><html><body onload=\"new Image().src='/loaded?'+Date.now()\">Qzone</body></html>"


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    loaded_at = None
    event = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/loaded"):
            if self.server.loaded_at is None:
                self.server.loaded_at = time.monotonic()
                self.server.event.set()
            body, kind = b"", "image/gif"
        elif self.path == "/":
            body, kind = PAGE, "text/html"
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


def one_run(cmd, server, display, port):
    home = tempfile.mkdtemp(prefix="startup-home.")
    drive = tempfile.mkdtemp(prefix="startup-drive.")
    env = dict(os.environ, HOME=home, MORVANE_DRIVE_C=drive, DISPLAY=display, XDG_RUNTIME_DIR=home,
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
    time.sleep(0.3)
    hwm = status_kb(proc.pid, "VmHWM")
    tree = sum(status_kb(p, "VmRSS") for p in descendants(proc.pid))
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    shutil.rmtree(home, ignore_errors=True)
    shutil.rmtree(drive, ignore_errors=True)
    return loaded, hwm / 1024, tree / 1024


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    server = Server(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb = subprocess.Popen(["Xvfb", ":91", "-screen", "0", "1600x1000x24"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(1)
    programs = [("bare QWebEngineView", [os.path.join(build, "bench/startup/bare_browser")]),
                ("morvane", [os.path.join(build, "morvane")])]
    results = {}
    try:
        for _ in range(runs):  # interleaved, so both see the same machine load
            for name, cmd in programs:
                results.setdefault(name, []).append(one_run(cmd, server, ":91", port))
    finally:
        xvfb.terminate()
    print(f"{'program':<22}{'load ms (median)':>18}{'peak RSS MB':>14}{'tree RSS MB':>14}   runs (ms)")
    med = {}
    for name, rows in results.items():
        loads = [r[0] for r in rows]
        med[name] = (statistics.median(loads), statistics.median(r[1] for r in rows), statistics.median(r[2] for r in rows))
        print(f"{name:<22}{med[name][0]:>18.0f}{med[name][1]:>14.1f}{med[name][2]:>14.1f}   "
              + " ".join(f"{x:.0f}" for x in loads))
    bare, ours = med["bare QWebEngineView"], med["morvane"]
    print(f"\nload-time ratio morvane/bare: {ours[0] / bare[0]:.2f} (target <= 1.10)")
    print(f"peak RSS difference: {ours[1] - bare[1]:+.1f} MB (target <= +20 MB)")


if __name__ == "__main__":
    main()
