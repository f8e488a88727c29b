#!/usr/bin/env python3
"""200 sessions at once over ptys, sockets and telnet, each in a file tree of
its own, the script as every caller. Among them: a pty session whose console
is attached (`folvane --attach`) from a terminal nobody reads, and a telnet
peer that toggles WILL/WONT BINARY without end and never reads.

Every ordinary caller reaches the menu, reads an issue through and back, then
quits or hangs up. Checked for every session: the door ends with exit code 0
and DOOR.SYS is written back (line 16 "0042" comes back as "42"). Reported:
sessions that ended cleanly, the wall time, the flooded node's and the
largest ordinary node's peak resident set (VmHWM, sampled ten times a second
while the door runs), and the stalled console's detach in the diagnostic log.

Takes about 30-60 s on a loaded 15-core machine (not part of ./test.sh).
Usage: bench/load_run.py [path/to/folvane] [--sessions N]
"""
import fcntl
import os
import pty
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time

ESC = b"\x1b"
PROBE = ESC + b"[6n"
CURSOR_REPORT = ESC + b"[1;1R"
MENU = b"[G]oodbye (Log-off) >"
CONTINUE = b"> to Continue or"
CLOSING = b"> to Continue"
FAREWELL = b"Thank you for using"
IAC, WILL, WONT, BINARY = 255, 251, 252, 0

DOOR_SYS = ["COM1:", "19200", "8", "NODE", "19200", "Y", "N", "N", "N", "JANE DOE", "SPRINGFIELD, OR",
            "541-555-0100", "541-555-0199", "SECRET", "100", "0042", "12/21/26", "3600", "60", "GR", "24",
            "N", "1,2,3", "1", "12/31/27", "7", "Z", "12", "40", "0", "9999", "01/02/70", "C:\\BBS",
            "C:\\BBS\\GEN", "SAM SYSOP", "JD", "00:00", "Y", "N", "Y", "7", "0", "12/21/26", "13:05",
            "09:30", "9999", "0", "1024", "2048", "Reads", "3", "5"]
TIMEOUT = 60.0


def running(pid):
    """The door has not ended (it is not reaped here: wait4 does that)."""
    return os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None


def peak_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def dos(lines):
    return "".join(l + "\r\n" for l in lines).encode()


def make_tree(root, node):
    d = os.path.join(root, "node%d" % node)
    os.mkdir(d)
    door_sys = [str(node) if l == "NODE" else l for l in DOOR_SYS]
    files = {
        "FOLVANE.CFG": dos(["C:\\DOOR.SYS", "Test BBS", "Sam", "Sysop", "C:\\MAG", "0"]),
        "DOOR.SYS": dos(door_sys),
        "MAG.IDX": dos(["  The Test Gazette", "", "   1   A long issue"]),
        "MAG1": dos(["Issue line %d" % i for i in range(1, 31)]),
    }
    for name, data in files.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    return d


class Caller:
    """Reads from fd until a text has arrived after the last match."""

    def __init__(self, fd):
        self.fd, self.seen, self.mark = fd, b"", 0

    def expect(self, what, seconds=TIMEOUT):
        end = time.monotonic() + seconds
        while True:
            at = self.seen.find(what, self.mark)
            if at >= 0:
                self.mark = at + len(what)
                return True
            left = end - time.monotonic()
            if left <= 0:
                return False
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            self.seen += data

    def send(self, data):
        os.write(self.fd, data)


class Session:
    def __init__(self, root, node, kind, door, sockets):
        self.node, self.kind, self.door, self.sockets = node, kind, door, sockets
        self.dir = make_tree(root, node)
        self.result = None  # None while running; then "ok" or what went wrong
        self.maxrss_kb = 0
        self.extra = []  # processes and descriptors to end with the session
        env = {k: v for k, v in os.environ.items() if not k.startswith("TESSALY_")}
        env.update({"TESSALY_DRIVE_C": self.dir, "TESSALY_ATTACH_DIR": sockets,
                    "TESSALY_LOG": os.path.join(self.dir, "diag.log")})
        line_fd = None
        if kind in ("pty", "stalled"):
            self.master, slave = pty.openpty()
            env["TESSALY_COM1"] = os.ttyname(slave)
            self.extra.append(slave)
            self.caller_fd = self.master
        elif kind == "socket":
            mine, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
            env["TESSALY_COM1"] = "fd:3"
            line_fd, self.sock = theirs, mine
            self.caller_fd = mine.fileno()
        else:  # telnet or flood, over loopback TCP
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            self.sock = socket.create_connection(listener.getsockname())
            line_fd, _ = listener.accept()
            listener.close()
            env.update({"TESSALY_COM1": "fd:3", "TESSALY_TELNET": "1"})
            self.caller_fd = self.sock.fileno()
        pass_fd = line_fd.fileno() if line_fd else None

        def child():
            if pass_fd is not None:
                os.dup2(pass_fd, 3)
                os.set_inheritable(3, True)

        self.proc = subprocess.Popen([door, os.path.join(self.dir, "FOLVANE.CFG")], cwd=self.dir, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(self.dir, "stderr.txt"), "wb"),
                                     start_new_session=True, preexec_fn=child,
                                     pass_fds=(3,) if pass_fd is not None else ())
        if line_fd:
            line_fd.close()

    def written_back(self):
        with open(os.path.join(self.dir, "DOOR.SYS"), "rb") as f:
            lines = f.read().split(b"\r\n")
        return len(lines) >= 52 and lines[15] == b"42"

    def log(self):
        try:
            with open(os.path.join(self.dir, "diag.log"), "rb") as f:
                return f.read()
        except OSError:
            return b""

    def hang_up(self):
        if self.kind in ("pty", "stalled"):
            os.close(self.master)
        else:
            self.sock.close()

    def read_issue(self, c):
        c.send(b"1\r")
        return c.expect(CONTINUE) and (c.send(b"\r") or True) and c.expect(CLOSING) and \
            (c.send(b"\r") or True) and c.expect(MENU)

    def run(self, door):
        c = Caller(self.caller_fd)
        if self.kind == "flood":
            return self.flood()
        if not c.expect(PROBE):
            return "no ANSI probe"
        c.send(CURSOR_REPORT)
        if not c.expect(MENU):
            return "no menu"
        if self.kind == "stalled":
            if not self.attach_stalled(door, c):
                return "the stalled console was not detached"
        elif not self.read_issue(c):
            return "the issue was not read through"
        self.maxrss_kb = max(self.maxrss_kb, peak_kb(self.proc.pid))  # paged through: near its peak
        if self.node % 2:
            c.send(b"Q\r")
            if not c.expect(FAREWELL):
                return "no farewell"
        self.hang_up()
        return None

    def attach_stalled(self, door, c):
        master, slave = pty.openpty()  # the master is never read
        client = subprocess.Popen([door, "--attach", str(self.node)], stdin=slave, stdout=slave, stderr=slave,
                                  env=dict(os.environ, TERM="xterm", TESSALY_ATTACH_DIR=self.sockets),
                                  start_new_session=True)
        self.extra += [master, slave, client]
        end = time.monotonic() + TIMEOUT
        while b"took no output" not in self.log():
            if time.monotonic() > end or not self.read_issue(c):
                return False
        return True

    def flood(self):
        # WILL and WONT BINARY without end, nothing read: the door must let the line go.
        burst = bytes([IAC, WILL, BINARY, IAC, WONT, BINARY]) * 1000
        self.sock.setblocking(False)
        end = time.monotonic() + TIMEOUT
        while running(self.proc.pid) and time.monotonic() < end:
            self.maxrss_kb = max(self.maxrss_kb, peak_kb(self.proc.pid))
            try:
                self.sock.send(burst)
            except BlockingIOError:
                time.sleep(0.01)
            except OSError:
                break
        self.sock.close()
        return None


def main():
    args = sys.argv[1:]
    count = 200
    if "--sessions" in args:
        i = args.index("--sessions")
        count = int(args[i + 1])
        del args[i:i + 2]
    here = os.path.dirname(os.path.abspath(__file__))
    door = args[0] if args else os.path.join(here, "..", "build", "folvane")
    door = os.path.abspath(door)
    root = tempfile.mkdtemp(prefix="folvane-load-")
    sockets = os.path.join(root, "sock")
    kinds = ["pty", "socket", "telnet"]
    sessions = []
    start = time.monotonic()
    for node in range(1, count + 1):
        kind = "stalled" if node == 1 else "flood" if node == 2 else kinds[node % 3]
        sessions.append(Session(root, node, kind, door, sockets))

    def drive(s):
        try:
            problem = s.run(door)
        except Exception as e:  # a caller's own failure is the session's result
            problem = "caller: %r" % e
        code = None
        deadline = time.monotonic() + TIMEOUT
        while code is None and time.monotonic() < deadline:
            pid, status = os.waitpid(s.proc.pid, os.WNOHANG)
            if pid == s.proc.pid:
                code = os.waitstatus_to_exitcode(status)
                s.proc.returncode = code
            else:
                time.sleep(0.02)
        if code is None:
            s.proc.kill()
            s.proc.wait()
            problem = problem or "still running after %d s" % TIMEOUT
        elif code != 0:
            problem = problem or "exit code %d" % code
        if not problem and not s.written_back():
            problem = "DOOR.SYS not written back"
        s.result = problem or "ok"

    def sample():
        while any(s.result is None for s in sessions):
            for s in sessions:
                if s.result is None:
                    s.maxrss_kb = max(s.maxrss_kb, peak_kb(s.proc.pid))
            time.sleep(0.1)

    threads = [threading.Thread(target=drive, args=(s,)) for s in sessions]
    sampler = threading.Thread(target=sample)
    for t in threads:
        t.start()
    sampler.start()
    for t in threads:
        t.join()
    sampler.join()
    wall = time.monotonic() - start
    for s in sessions:
        for x in s.extra:
            if isinstance(x, int):
                try:
                    os.close(x)
                except OSError:
                    pass
            else:
                x.kill()
                x.wait()

    clean = [s for s in sessions if s.result == "ok"]
    by_kind = {}
    for s in sessions:
        total, ok = by_kind.get(s.kind, (0, 0))
        by_kind[s.kind] = (total + 1, ok + (s.result == "ok"))
    flood = sessions[1] if count > 1 else None
    ordinary = [s.maxrss_kb for s in sessions if s.kind in kinds]
    print("sessions ended cleanly (exit 0, DOOR.SYS written back): %d / %d in %.1f s" % (len(clean), count, wall))
    print("  by kind: " + ", ".join("%s %d/%d" % (k, ok, t) for k, (t, ok) in sorted(by_kind.items())))
    if flood:
        ended = [l for l in flood.log().splitlines() if b"session end" in l or b"flood" in l]
        print("  flooded telnet node: %s, peak RSS %.2f MB; %s" % (flood.result, flood.maxrss_kb / 1024,
              ended[-1].decode(errors="replace") if ended else "no end line in its log"))
    if ordinary:
        print("  ordinary nodes: peak RSS %.2f MB at most, %.2f MB median" %
              (max(ordinary) / 1024, sorted(ordinary)[len(ordinary) // 2] / 1024))
    stalled = sessions[0]
    said = [l for l in stalled.log().splitlines() if b"console" in l]
    print("  stalled console node: %s; %s" % (stalled.result, said[-1].decode(errors="replace") if said else "no console line"))
    for s in sessions:
        if s.result != "ok":
            print("  node %d (%s): %s" % (s.node, s.kind, s.result))
    if len(clean) == count:
        shutil.rmtree(root, ignore_errors=True)
    else:
        print("  trees kept in " + root)
    return 0 if len(clean) == count else 1


if __name__ == "__main__":
    sys.exit(main())
