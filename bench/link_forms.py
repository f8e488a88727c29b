#!/usr/bin/env python3
"""Compares builds of the program side by side, interleaved in one run:
start-up (--version, median wall time), peak resident memory of a headless
demo session, and PSS per node with N headless nodes running at once (where
shared libraries are shared among the nodes).

Usage: bench/link_forms.py [--nodes N] [--runs R] NAME=BINARY ...
"""
import argparse
import os
import resource
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo")


def start_node(binary, base, n):
    d = os.path.join(base, "node%d" % n)
    shutil.copytree(DEMO, d)
    env = dict(os.environ, TESSALY_DRIVE_C=d)
    env.pop("TESSALY_LOG", None)
    return subprocess.Popen([binary, "C:\\FOLVANE.CFG"], cwd=d, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True), d


def joined(d):
    try:
        with open(os.path.join(d, "MAG.LOG"), "rb") as f:
            return b" Joined\r\n" in f.read()
    except OSError:
        return False


def wait_joined(dirs, seconds=30):
    end = time.time() + seconds
    while time.time() < end and not all(joined(d) for d in dirs):
        time.sleep(0.05)


def pss_kb(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def stop(procs):
    for p in procs:
        p.send_signal(signal.SIGTERM)
    for p in procs:
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def startup_ms(binary):
    t = time.perf_counter()
    subprocess.run([binary, "--version"], stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - t) * 1000


def peak_rss_kb(binary):
    with tempfile.TemporaryDirectory() as base:
        p, d = start_node(binary, base, 0)
        wait_joined([d])
        with open("/proc/%d/status" % p.pid) as f:
            hwm = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
        stop([p])
    return hwm


def pss_per_node(binary, nodes):
    with tempfile.TemporaryDirectory() as base:
        started = [start_node(binary, base, n) for n in range(nodes)]
        wait_joined([d for _, d in started])
        total = sum(pss_kb(p.pid) for p, _ in started)
        stop([p for p, _ in started])
    return total / nodes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--nodes", type=int, default=200)
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("builds", nargs="+")
    a = ap.parse_args()
    builds = [b.split("=", 1) for b in a.builds]
    starts = {n: [] for n, _ in builds}
    for _ in range(a.runs):
        for n, b in builds:
            starts[n].append(startup_ms(b))
    peaks = {n: [] for n, _ in builds}
    psss = {n: [] for n, _ in builds}
    for _ in range(3):
        for n, b in builds:
            peaks[n].append(peak_rss_kb(b))
            psss[n].append(pss_per_node(b, a.nodes))
    ref = builds[0][0]
    print("%-10s %12s %14s %18s" % ("build", "start-up ms", "peak RSS KB", "PSS/node KB (%d)" % a.nodes))
    for n, _ in builds:
        s, p, q = statistics.median(starts[n]), statistics.median(peaks[n]), statistics.median(psss[n])
        print("%-10s %7.2f %4.2fx %9d %4.2fx %12.0f %4.2fx" % (
            n, s, s / statistics.median(starts[ref]), p, p / statistics.median(peaks[ref]), q,
            q / statistics.median(psss[ref])))


if __name__ == "__main__":
    main()
