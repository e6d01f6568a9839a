"""What the benchmarks share: the built door started in a node directory as
the end-to-end harness starts it, but with both terminals read by plain
loops that only count bytes (a terminal emulator in the same process would
be measured too), the moment of exec recorded, and the kernel's account of
the door's CPU time and memory."""

import os
import pty
import random
import re
import shutil
import select
import socket
import statistics
import subprocess
import sys
import threading
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from dialogue import tcp_pair  # noqa: E402,F401  (both ends of a TCP connection)

ZINDO = harness.ZINDO


def cpu_seconds(pid):
    """Time the process has run on a CPU: nanoseconds from the scheduler
    where the kernel keeps them, else clock ticks."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def percentile(values, share):
    """The value below which `share` (0-1) of the values lie, nearest rank."""
    ordered = sorted(values)
    rank = max(1, min(len(ordered), int(round(share * len(ordered) + 0.5))))
    return ordered[rank - 1]


def median(values):
    return statistics.median(values)


class Drain:
    """Reads a terminal's master to its end and throws the bytes away, as a
    sysop's terminal that keeps up does, so the door never waits on it."""

    def __init__(self, fd):
        self.fd = fd
        self.bytes = 0
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.bytes += len(chunk)

    def stop(self):
        self._stop = True
        self._thread.join()


class Caller:
    """The caller's side of the line, read only when the benchmark asks."""

    def __init__(self, fd):
        self.fd = fd
        self.data = bytearray()

    def read_some(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return b""
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            raise EOFError("the line closed")
        self.data += chunk
        return chunk

    def expect(self, pattern, timeout=30.0, since=0):
        """Reads until pattern is in what came after `since`; returns the
        offset just after it."""
        deadline = time.monotonic() + timeout
        while True:
            at = self.data.find(pattern, since)
            if at >= 0:
                return at + len(pattern)
            # Search only the new bytes next time: a megabyte searched whole
            # after every read would cost the reader more than the door.
            since = max(since, len(self.data) - len(pattern) + 1)
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("never saw %r; last bytes: %r" % (pattern, bytes(self.data[-200:])))
            self.read_some(left)

    def type(self, data):
        os.write(self.fd, data)


# The kinds of line a benchmark can put the caller on: a pseudo-terminal
# named by DOOR_COM1 (pty, and utf8 with DOOR_CHARSET=utf8), an inherited
# socket pair (socket), or an inherited TCP connection with the telnet layer
# on it (telnet), as a telnet BBS hands its caller over.
LINE_KINDS = ("pty", "socket", "telnet", "utf8")


class Door:
    """The built zindo in a node directory: the sysop's console on one
    pseudo-terminal (drained), the caller on a line of kind `line` (see
    LINE_KINDS). `exec_ns` is the monotonic clock just before the exec,
    taken in the child; `line_fd` is the line's descriptor in the door for
    a socket line (None on a pseudo-terminal, which the door opens by name)."""

    def __init__(self, node, args=("ZINDO.CFG",), wrapper=(), env=None, frozen_local=False,
                 line="pty"):
        local_master, local_slave = pty.openpty()
        harness._set_winsize(local_slave, 25, 80)
        full_env = dict(os.environ)
        for key in ("DOOR_LINE", "DOOR_CONSOLE", "DOOR_CHARSET", "DOOR_IDLE_LIMIT",
                    "DOOR_COM1", "DOOR_COM2", "DOOR_COM3", "DOOR_COM4"):
            full_env.pop(key, None)
        full_env.setdefault("TERM", "xterm")
        pass_fds = []
        self.line_fd = None
        self.line_path = None
        if line in ("pty", "utf8"):
            line_master, line_slave = pty.openpty()
            # The caller's terminal takes bytes as they are: no CR added to LF.
            tty.setraw(line_slave)
            full_env["DOOR_COM1"] = self.line_path = os.ttyname(line_slave)
            if line == "utf8":
                full_env["DOOR_CHARSET"] = "utf8"
        elif line in ("socket", "telnet"):
            ours, theirs = socket.socketpair() if line == "socket" else tcp_pair()
            os.set_inheritable(theirs.fileno(), True)
            self.line_fd = theirs.fileno()
            full_env["DOOR_LINE"] = ("telnet:fd:%d" if line == "telnet" else "fd:%d") % self.line_fd
            pass_fds.append(self.line_fd)
            line_master, line_slave = ours.detach(), theirs.detach()
        else:
            raise ValueError("no line kind %r" % line)
        if env:
            full_env.update(env)
        stamp_read, stamp_write = os.pipe()

        def mark_exec():
            os.write(stamp_write, str(time.monotonic_ns()).encode())
            os.close(stamp_write)

        self.proc = subprocess.Popen(
            list(wrapper) + [ZINDO] + list(args), cwd=node.path, stdin=local_slave,
            stdout=local_slave, stderr=local_slave, env=full_env, start_new_session=True,
            close_fds=True, pass_fds=[stamp_write] + pass_fds, preexec_fn=mark_exec)
        os.close(stamp_write)
        os.close(local_slave)
        self.exec_ns = int(os.read(stamp_read, 64).decode())
        os.close(stamp_read)
        # A frozen sysop's terminal is never read: call freeze_local() once
        # the door has drawn what the benchmark needs, to fill it up.
        self.local = None if frozen_local else Drain(local_master)
        self.caller = Caller(line_master)
        # A pseudo-terminal's slave is held until the end, as a caller's line
        # is; a socket's far end is the door's alone.
        if self.line_fd is not None:
            os.close(line_slave)
            line_slave = None
        self._line_slave = line_slave
        self._local_master = local_master
        self.rusage = None
        self.status = None

    def wait(self, timeout=30.0):
        """Waits for the end; keeps the exit status and the kernel's usage."""
        deadline = time.monotonic() + timeout
        while True:
            pid, status, rusage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid == self.proc.pid:
                self.status, self.rusage = status, rusage
                self.proc.returncode = os.waitstatus_to_exitcode(status)
                return self.proc.returncode
            if time.monotonic() > deadline:
                raise AssertionError("the door did not end within %s s" % timeout)
            try:
                self.caller.read_some(0.01)
            except EOFError:
                time.sleep(0.01)

    def close(self):
        if self.proc.returncode is None:
            try:
                self.proc.kill()
            except ProcessLookupError:
                pass
            try:
                self.wait(5)
            except (AssertionError, ChildProcessError):
                pass
        if self.local:
            self.local.stop()
        for fd in (self.caller.fd, self._local_master, self._line_slave):
            if fd is None:
                continue
            try:
                os.close(fd)
            except OSError:
                pass


def node_with(files=None, seconds=7200):
    """A copy of the demo node with a DOOR.SYS and the files given by name."""
    node = harness.Node()
    node.write("DOOR.SYS", harness.door_sys(seconds=seconds))
    for name, data in (files or {}).items():
        node.write(name, data)
    return node


def make_art(size):
    """ANSI art as drawing programs save it: 79-column lines of shade and
    block glyphs in colour runs, CR LF line ends, cut at a line end. Past
    a MiB the first MiB comes round again, whole lines only."""
    piece = 1024 * 1024
    if size > piece:
        base = make_art(piece)
        out = base * (size // len(base))
        rest = base[:size - len(out)]
        return out + rest[:rest.rfind(b"\n") + 1]
    rng = random.Random(1995)
    glyphs = bytes(range(0xB0, 0xB3)) + bytes(range(0xDB, 0xE0)) + b" .:"
    out = bytearray()
    while True:
        line = bytearray()
        col = 0
        while col < 79:
            run = min(rng.randint(1, 8), 79 - col)
            line += b"\x1b[%d;%d;%dm" % (rng.choice((0, 1)), rng.randint(30, 37), rng.randint(40, 47))
            line += bytes(rng.choice(glyphs) for _ in range(run))
            col += run
        line += b"\x1b[0m\r\n"
        if len(out) + len(line) > size:
            return bytes(out)
        out += line


class LineWrites:
    """The door's write calls on the caller's line in one showing: how many,
    how many refused (EAGAIN), and the bytes each taken one wrote."""

    def __init__(self):
        self.calls = 0
        self.refused = 0
        self.sizes = []

    def mean_bytes(self):
        return sum(self.sizes) / len(self.sizes) if self.sizes else 0.0


def count_line_writes(art_path, art_name, prompt, line="pty", env=None):
    """Shows `art_path` as `art_name` once under strace, on a line of kind
    `line`, until `prompt` comes; a LineWrites, or None without strace."""
    strace = shutil.which("strace")
    if not strace:
        return None
    node = node_with()
    shutil.copy(art_path, os.path.join(node.path, art_name))
    trace = node.path + ".strace"
    door = Door(node, line=line, env=env,
                wrapper=(strace, "-f", "-qq", "-o", trace, "-e",
                         "trace=openat,open,close,dup,dup2,dup3,fcntl,write,writev,"
                         "sendto,sendmsg"))
    try:
        door.caller.expect(prompt, timeout=300.0)
    finally:
        door.close()
        node.cleanup()
    found = LineWrites()
    # The line as the door holds it: opened by name (a pseudo-terminal), or
    # inherited as a descriptor (a socket), and every copy made of it.
    line_fds = {door.line_fd: True} if door.line_fd is not None else {}
    opened = re.compile(r'^(\d+)\s+open(?:at)?\(.*"([^"]+)".*\)\s+=\s+(\d+)')
    closed = re.compile(r'^(\d+)\s+close\((\d+)\)')
    duped = re.compile(r'^(\d+)\s+(?:dup[23]?\((\d+)(?:,\s*(\d+))?.*|fcntl\((\d+), F_DUPFD\S*.*)\)'
                       r'\s+=\s+(\d+)')
    written = re.compile(r'^(\d+)\s+(?:write|writev|sendto|sendmsg)\((\d+),.*=\s+(-?\d+)(.*)$')
    with open(trace, errors="replace") as f:
        for row in f:
            m = opened.match(row)
            if m:
                if m.group(2) == door.line_path:
                    line_fds[int(m.group(3))] = True
                else:
                    line_fds.pop(int(m.group(3)), None)
                continue
            m = closed.match(row)
            if m:
                line_fds.pop(int(m.group(2)), None)
                continue
            m = duped.match(row)
            if m:
                src = int(m.group(2) or m.group(4))
                if src in line_fds:
                    line_fds[int(m.group(5))] = True
                continue
            m = written.match(row)
            if m and int(m.group(2)) in line_fds:
                found.calls += 1
                if "EAGAIN" in m.group(4):
                    found.refused += 1
                elif int(m.group(3)) > 0:
                    found.sizes.append(int(m.group(3)))
    os.remove(trace)
    return found


# What the door asks once its top art and the board are shown.
PROMPT = b"Would you like to enter a one-liner"


def time_door(art_path, size, line="pty"):
    """Seconds from the exec of the door to the prompt after its top art,
    and the door's CPU seconds until then, start-up included: a socket's
    buffers take much of the art before a reader could see the first byte,
    so the door is timed from its start, as cat is."""
    node = node_with()
    shutil.copy(art_path, os.path.join(node.path, "TOP.ANS"))
    door = Door(node, line=line)
    try:
        door.caller.expect(PROMPT, timeout=300.0)
        seconds = (time.monotonic_ns() - door.exec_ns) / 1e9
        cpu = cpu_seconds(door.proc.pid)
        got = len(door.caller.data)
        if got < size:
            raise AssertionError("the caller got %d bytes of %d" % (got, size))
        return seconds, cpu
    finally:
        door.close()
        node.cleanup()


def time_cat(path, size, line="pty", with_cpu=False):
    """Seconds from the exec of cat writing `path` to a line of the kind
    given (a raw pseudo-terminal, a socket pair, or a TCP connection on
    127.0.0.1) to the last byte read; with `with_cpu`, also cat's CPU
    seconds (user and system), the floor the line's own writes set."""
    if line in ("pty", "utf8"):
        master, slave = pty.openpty()
        tty.setraw(slave)
        ours, theirs = master, slave
    else:
        a, b = socket.socketpair() if line == "socket" else tcp_pair()
        ours, theirs = a.detach(), b.detach()
    stamp_read, stamp_write = os.pipe()

    def mark_exec():
        os.write(stamp_write, str(time.monotonic_ns()).encode())
        os.close(stamp_write)

    proc = subprocess.Popen(["cat", path], stdout=theirs, close_fds=True, pass_fds=(stamp_write,),
                            preexec_fn=mark_exec)
    os.close(stamp_write)
    os.close(theirs)
    exec_ns = int(os.read(stamp_read, 64).decode())
    os.close(stamp_read)
    caller = Caller(ours)
    try:
        while len(caller.data) < size:
            caller.read_some(10.0)
        seconds = (time.monotonic_ns() - exec_ns) / 1e9
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        cpu = usage.ru_utime + usage.ru_stime
        return (seconds, cpu) if with_cpu else seconds
    finally:
        if proc.returncode is None:
            proc.wait()
        os.close(ours)
