#!/usr/bin/env python3
"""Huge issue files on a remote session over a pty, the benchmark as the caller.

  memory: peak resident set (VmHWM) of a door paging an issue that is one
          400 MB line, to the prompt after it (target: under 16 MB);
  sigterm: SIGTERM while the door reads an 8 GB sparse issue (NULs), to the
          door reaped, and whether the drop file was written back (target: 0.2 s).

Usage: bench/huge_issue.py [path/to/folvane] [--line-mb N] [--runs N]
"""
import os
import pty
import select
import signal
import statistics
import sys
import tempfile
import time

ESC = b"\x1b"
PROBE = ESC + b"[6n"
CURSOR_REPORT = ESC + b"[1;1R"
MENU = b"[#]Number to read"
PRESS_ENTER = b"> to Continue"

DOOR_SYS = ["COM1:", "19200", "8", "1", "19200", "Y", "N", "N", "N", "JANE DOE", "SPRINGFIELD, OR",
            "541-555-0100", "541-555-0199", "SECRET", "100", "0042", "12/21/26", "3600", "60", "GR", "24",
            "N", "1,2,3", "1", "12/31/27", "7", "Z", "12", "40", "0", "9999", "01/02/70", "C:\\BBS",
            "C:\\BBS\\GEN", "SAM SYSOP", "JD", "00:00", "Y", "N", "Y", "7", "0", "12/21/26", "13:05",
            "09:30", "9999", "0", "1024", "2048", "Reads", "3", "5"]


def dos(lines):
    return "".join(l + "\r\n" for l in lines).encode()


def make_tree(line_mb):
    d = tempfile.mkdtemp(prefix="folvane-huge-")
    with open(os.path.join(d, "FOLVANE.CFG"), "wb") as f:
        f.write(dos(["C:\\DOOR.SYS", "Test BBS", "Sam", "Sysop", "C:\\MAG", "0"]))
    with open(os.path.join(d, "DOOR.SYS"), "wb") as f:
        f.write(dos(DOOR_SYS))
    with open(os.path.join(d, "MAG.IDX"), "wb") as f:
        f.write(dos(["  Huge issues", "   1   One long line", "   2   A sparse file"]))
    chunk = (b"The quick brown fox jumps over the lazy dog. " * 23000)[: 1 << 20]
    with open(os.path.join(d, "MAG1"), "wb") as f:
        for _ in range(line_mb):
            f.write(chunk)
        f.write(b"\r\nThe end\r\n")
    with open(os.path.join(d, "MAG2"), "wb") as f:
        f.truncate(8 << 30)
    return d


class Session:
    def __init__(self, binary, tree):
        self.master, slave = pty.openpty()
        env = {k: v for k, v in os.environ.items() if not k.startswith("TESSALY_")}
        env.update({"TESSALY_DRIVE_C": tree, "TESSALY_COM1": "stdio"})
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            os.dup2(slave, 0)
            os.dup2(slave, 1)
            err = os.open(os.path.join(tree, "stderr.txt"), os.O_WRONLY | os.O_CREAT, 0o644)
            os.dup2(err, 2)
            os.chdir(tree)
            os.execve(binary, [binary, os.path.join(tree, "FOLVANE.CFG")], env)
        os.close(slave)
        self.tail = b""
        self.received = 0

    def read_some(self, timeout):
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return b""
        try:
            data = os.read(self.master, 1 << 16)
        except OSError:
            return b""
        self.received += len(data)
        self.tail = (self.tail + data)[-4096:]
        return data

    def expect(self, text, timeout, on_wait=None):
        deadline = time.monotonic() + timeout
        self.tail = b""
        while text not in self.tail:
            if time.monotonic() > deadline:
                raise RuntimeError("waited for %r; last: %r" % (text, self.tail[-200:]))
            self.read_some(0.05)
            if on_wait:
                on_wait()
        self.tail = b""

    def send(self, data):
        os.write(self.master, data)

    def reach_menu(self):
        self.expect(PROBE, 10)
        self.send(CURSOR_REPORT)
        self.expect(MENU, 10)

    def hwm_kb(self):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return -1

    def wait(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.read_some(0.001)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return status
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return None

    def close(self):
        os.close(self.master)


def memory(binary, tree, line_mb):
    s = Session(binary, tree)
    s.reach_menu()
    start = time.monotonic()
    s.send(b"1\r")
    peak = [0]

    def sample():
        peak[0] = max(peak[0], s.hwm_kb())

    s.expect(PRESS_ENTER, 3600, sample)
    took = time.monotonic() - start
    hwm = s.hwm_kb()
    s.send(b"\r")
    s.expect(MENU, 10)
    s.send(b"q\r")
    s.wait(10)
    s.close()
    return hwm, took, s.received


def sigterm(binary, tree):
    door_sys = os.path.join(tree, "DOOR.SYS")
    before = os.stat(door_sys).st_mtime_ns
    s = Session(binary, tree)
    s.reach_menu()
    s.send(b"2\r")
    time.sleep(1.0)  # well inside the 8 GB
    t0 = time.monotonic()
    os.kill(s.pid, signal.SIGTERM)
    status = s.wait(60)
    took = time.monotonic() - t0
    s.close()
    written = os.stat(door_sys).st_mtime_ns != before
    return took, status, written


def main():
    args = sys.argv[1:]
    binary = os.path.abspath(args[0]) if args and not args[0].startswith("--") else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build", "folvane")
    line_mb = int(args[args.index("--line-mb") + 1]) if "--line-mb" in args else 400
    runs = int(args[args.index("--runs") + 1]) if "--runs" in args else 5
    tree = make_tree(line_mb)
    try:
        hwm, took, received = memory(binary, tree, line_mb)
        print("paging a %d MB line: peak resident %.1f MB (VmHWM), %.1f s, %.0f MB to the caller"
              % (line_mb, hwm / 1024, took, received / 1e6))
        times = []
        clean = 0
        for _ in range(runs):
            took, status, written = sigterm(binary, tree)
            times.append(took)
            clean += status is not None and written
        print("SIGTERM to exit while reading an 8 GB sparse issue over %d runs: min %.1f ms, median %.1f ms,"
              " max %.1f ms; drop file written back in %d of %d" % (
                  runs, min(times) * 1e3, statistics.median(times) * 1e3, max(times) * 1e3, clean, runs))
    finally:
        for name in os.listdir(tree):
            os.unlink(os.path.join(tree, name))
        os.rmdir(tree)


if __name__ == "__main__":
    main()
