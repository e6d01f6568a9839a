"""What the benchmarks share: the built door started in a node directory as
the end-to-end harness starts it, but with both terminals read by plain
loops that only count bytes (a terminal emulator in the same process would
be measured too), the moment of exec recorded, and the kernel's account of
the door's CPU time and memory."""

import os
import pty
import select
import statistics
import subprocess
import sys
import threading
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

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


class Door:
    """The built zindo in a node directory: the sysop's console on one
    pseudo-terminal (drained), the caller's line on another. `exec_ns` is
    the monotonic clock just before the exec, taken in the child."""

    def __init__(self, node, args=("ZINDO.CFG",), wrapper=(), env=None, frozen_local=False):
        local_master, local_slave = pty.openpty()
        harness._set_winsize(local_slave, 25, 80)
        line_master, line_slave = pty.openpty()
        # The caller's terminal takes bytes as they are: no CR added to LF.
        tty.setraw(line_slave)
        full_env = dict(os.environ)
        for key in ("DOOR_LINE", "DOOR_CONSOLE", "DOOR_CHARSET", "DOOR_IDLE_LIMIT",
                    "DOOR_COM1", "DOOR_COM2", "DOOR_COM3", "DOOR_COM4"):
            full_env.pop(key, None)
        full_env["DOOR_COM1"] = os.ttyname(line_slave)
        full_env.setdefault("TERM", "xterm")
        if env:
            full_env.update(env)
        stamp_read, stamp_write = os.pipe()

        def mark_exec():
            os.write(stamp_write, str(time.monotonic_ns()).encode())
            os.close(stamp_write)

        self.proc = subprocess.Popen(
            list(wrapper) + [ZINDO] + list(args), cwd=node.path, stdin=local_slave,
            stdout=local_slave, stderr=local_slave, env=full_env, start_new_session=True,
            close_fds=True, pass_fds=(stamp_write,), preexec_fn=mark_exec)
        os.close(stamp_write)
        os.close(local_slave)
        self.exec_ns = int(os.read(stamp_read, 64).decode())
        os.close(stamp_read)
        # A frozen sysop's terminal is never read: call freeze_local() once
        # the door has drawn what the benchmark needs, to fill it up.
        self.local = None if frozen_local else Drain(local_master)
        self.caller = Caller(line_master)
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
