"""Runs the built door as a BBS runs it: a temporary node directory, the
sysop's console on one pseudo-terminal, the caller's line on another, keys
typed as a caller types them, and a real terminal emulator (pyte) showing what
each side's terminal shows."""

import fcntl
import os
import pty
import shutil
import signal
import socket
import struct
import select
import subprocess
import threading
import sys
import tempfile
import termios
import time
import unittest

try:
    import pyte
except ImportError:  # the emulator is what the tests look through
    pyte = None

BIN_DIR = os.environ.get("ZINDO_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build"))
SOURCE_DIR = os.environ.get("ZINDO_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))
BIN_DIR = os.path.abspath(BIN_DIR)
SOURCE_DIR = os.path.abspath(SOURCE_DIR)
ZINDO = os.path.join(BIN_DIR, "zindo")
CARD_DOOR = os.path.join(BIN_DIR, "examples", "card_door", "card_door")
DEMO_NODE = os.path.join(SOURCE_DIR, "examples", "node")
SERVE = os.path.join(SOURCE_DIR, "scripts", "serve")

# The date and time that end every DEBUG.MUL record, as a pattern.
DATE_TIME = rb" Date >\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\r\n"
# How the status line starts for the caller door_sys() describes.
STATUS = "Dana Kowalski \u2502 38400 Baud"
# The settings a door takes from its environment: none comes from the
# test's own, each test sets what it means.
DOOR_SETTINGS = ("DOOR_LINE", "DOOR_CONSOLE", "DOOR_CHARSET", "DOOR_IDLE_LIMIT",
                 "DOOR_COM1", "DOOR_COM2", "DOOR_COM3", "DOOR_COM4", "BBSDEV_DRP")


# A PC caller's terminal draws the control range as glyphs (the card suits
# among them), all but the bytes it acts on: NUL, BEL, BS, TAB, LF, FF, CR, ESC.
PC_GLYPHS = {code: glyph for code, glyph in zip(
    range(0x20),
    " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
    "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
    if code not in (0, 7, 8, 9, 10, 12, 13, 27)}
PC_GLYPHS[0x7F] = "\u2302"


# The reasons a test may give for skipping: a check that cannot fail for root
# (permissions do not bind it), and one that only root can set up (a small
# filesystem, nodes under other users). CI runs as root, so it accepts the
# first reason only.
NEEDS_ROOT_SKIP = "needs root"


def need(program, package):
    """Fails (never skips) when a program the test drives is missing."""
    if not shutil.which(program):
        raise AssertionError("%s is not installed (apt-get install %s)" % (program, package))


def wait_for(condition, what, timeout=10.0, every=0.05):
    """Asks condition() every `every` seconds until it gives something true,
    and returns that; fails with what() when timeout seconds have gone."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(what())
        time.sleep(every)


def exit_code(proc, timeout, who):
    """The exit code of a process the test started; fails when it is still
    running after timeout seconds."""
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError("%s did not end within %s s" % (who, timeout))


def free_port():
    """A TCP port on 127.0.0.1 that nobody listens on at the moment."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts_calls(port):
    """Whether a connection to 127.0.0.1:port is taken (the probe is a call
    of its own: a server that runs a door for each runs one for it)."""
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def start_serve(port, *args, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
    """scripts/serve PORT ARGS... for the built door, in a session of its
    own so that stop_serve ends it with every call it runs. env is the whole
    environment (the test's own by default)."""
    return subprocess.Popen([SERVE, str(port)] + list(args),
                            env=dict(env or os.environ, ZINDO_BUILD_DIR=BIN_DIR),
                            stdout=stdout, stderr=stderr, start_new_session=True)


def stop_serve(server):
    try:
        os.killpg(server.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass  # stopped already
    server.wait()


def fresh_terminal_modes():
    """The modes a new pseudo-terminal starts in: a terminal the door or
    zindo-watch had must be back in them when it has ended."""
    master, slave = os.openpty()
    try:
        return termios.tcgetattr(master)
    finally:
        os.close(master)
        os.close(slave)


def without_door_settings():
    """The test's environment without DOOR_SETTINGS."""
    return {key: value for key, value in os.environ.items() if key not in DOOR_SETTINGS}


def fill_terminal(path):
    """Writes into the terminal at `path` until it takes nothing more: a
    sysop's window that has hung with its screen full. A pseudo-terminal
    passes what it holds on a moment later, so full is when a moment's wait
    makes no room."""
    fd = os.open(path, os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        more = True
        while more:
            more = False
            while True:
                try:
                    os.write(fd, b"x" * 4096)
                    more = True
                except BlockingIOError:
                    break
            time.sleep(0.05)
    finally:
        os.close(fd)


def main():
    """Runs the tests of the calling module. A missing emulator fails the
    module, and so does a test that skips, for whatever reason (a missing
    package, not being root): a test that did not run must not look like one
    that passed, and its reason is printed as the failure."""
    if pyte is None:
        print("FAIL: python3-pyte is not installed (apt-get install python3-pyte): "
              "the caller's terminal emulator")
        sys.exit(1)
    result = unittest.main(module="__main__", verbosity=2, exit=False).result
    skipped = result.skipped
    for test, why in skipped:
        print("FAIL: %s skipped: %s" % (test.id(), why))
    sys.exit(0 if result.wasSuccessful() and not skipped else 1)


def door_sys(port="COM1:", baud=38400, node=1, dte=38400, name="Dana Kowalski",
             security=30, seconds=2700, graphics="GR", lines=24):
    """A DOOR.SYS as BBS packages write it, CR LF line ends."""
    values = [port, str(baud), "8", str(node), str(dte), "Y", "Y", "Y", "Y", name,
              "Portland, OR", "503-555-0142", "503-555-0142", "secret", str(security),
              "14", "01/01/90", str(seconds), str(seconds // 60), graphics, str(lines),
              "N", "1,2,3", "1", "12/31/99", "7", "Y", "12", "87"]
    return ("\r\n".join(values) + "\r\n").encode("latin-1")


class Node:
    """A temporary node directory, by default a copy of the demo node."""

    def __init__(self, copy_demo=True, prefix="zindo-e2e-"):
        self.path = tempfile.mkdtemp(prefix=prefix)
        if copy_demo:
            for name in os.listdir(DEMO_NODE):
                shutil.copy(os.path.join(DEMO_NODE, name), self.path)

    def write(self, name, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        with open(os.path.join(self.path, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.path, name))

    def remove(self, name):
        if self.exists(name):
            os.remove(os.path.join(self.path, name))

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


def _set_winsize(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


class Side:
    """One terminal: the master of a pseudo-terminal, every byte read from it,
    and an emulator drawing them. A thread reads all the time, as a real
    terminal does, so the door never blocks on a side the test is not
    looking at."""

    def __init__(self, master, encoding, rows=25, cols=80):
        self.master = master
        self.encoding = encoding  # "utf-8" for the sysop, "cp437" for a caller
        self.data = b""
        self.closed = False
        # History keeps what scrolled off the top, such as the rows the door
        # leaves above the shell prompt when it restores the terminal.
        self.screen = pyte.HistoryScreen(cols, rows, history=500)
        self.stream = pyte.Stream(self.screen)
        self._pending = b""
        self._lock = threading.Condition()
        self._stop = False
        self._frozen = False
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        # Never blocked in read(): a read in progress would keep the master
        # open after close(), and the door would never see the hang-up.
        while not self._stop:
            if self._frozen:
                time.sleep(0.02)
                continue
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            with self._lock:
                if not chunk:
                    self.closed = True
                    self._lock.notify_all()
                    return
                self.data += chunk
                self._feed(chunk)
                self._lock.notify_all()

    def _feed(self, chunk):
        if self.encoding == "utf-8":
            chunk = self._pending + chunk
            # Keep an incomplete UTF-8 sequence for the next read.
            cut = len(chunk)
            for back in range(1, min(4, len(chunk)) + 1):
                b = chunk[-back]
                if b & 0xC0 == 0x80:
                    continue
                need = 1 if b < 0x80 else 2 if b >> 5 == 6 else 3 if b >> 4 == 14 else 4
                if need > back:
                    cut = len(chunk) - back
                break
            self._pending = chunk[cut:]
            self.stream.feed(chunk[:cut].decode("utf-8", errors="replace"))
        elif self.encoding == "cp437":
            self.stream.feed(chunk.decode("cp437").translate(PC_GLYPHS))
        else:
            self.stream.feed(chunk.decode(self.encoding))

    def _wait(self, done, timeout, what):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                result = done()
                if result is not None:
                    return result
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise AssertionError(what())
                self._lock.wait(min(left, 0.2))

    def expect(self, pattern, timeout=10.0, since=0):
        """Waits until pattern (bytes) is in what arrived after offset since;
        returns the offset just after it."""
        if isinstance(pattern, str):
            pattern = pattern.encode("latin-1")

        def done():
            at = self.data.find(pattern, since)
            return at + len(pattern) if at >= 0 else None

        return self._wait(done, timeout,
                          lambda: "never saw %r; last bytes: %r" % (pattern, self.data[-400:]))

    def text(self):
        """Everything the terminal shows and has scrolled away, one line a row."""
        with self._lock:
            width = self.screen.columns
            history = ["".join(line[x].data for x in range(width)).rstrip()
                       for line in self.screen.history.top]
            return "\n".join(history + [line.rstrip() for line in self.screen.display])

    def expect_text(self, text, timeout=10.0):
        """Waits until the terminal's screen shows text."""
        self._wait(lambda: True if text in self.text() else None, timeout,
                   lambda: "the screen never showed %r; it shows:\n%s" % (text, self.text()))

    def settle(self, quiet=0.3, timeout=10.0):
        """Waits until nothing has come for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while time.monotonic() < deadline and not self.closed:
                size = len(self.data)
                self._lock.wait(quiet)
                if len(self.data) == size:
                    return

    def freeze(self):
        """The terminal stops reading, as a window that hangs or a caller
        who stopped reading: whatever the door writes backs up."""
        self._frozen = True

    def thaw(self):
        self._frozen = False

    def type(self, data, delay=0.0):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if delay:
            for b in data:
                os.write(self.master, bytes([b]))
                time.sleep(delay)
        else:
            os.write(self.master, data)

    def row(self, row):
        """Text of a 1-based row, trailing blanks removed."""
        with self._lock:
            return self.screen.display[row - 1].rstrip()

    def rows(self, first=1, last=24):
        return [self.row(r) for r in range(first, last + 1)]

    def cell(self, row, col):
        with self._lock:
            return self.screen.buffer[row - 1][col - 1]

    def cursor(self):
        """The cursor's (row, column), 1-based."""
        with self._lock:
            return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def resize(self, rows, cols):
        """The terminal takes a new size, as a window resized by the user:
        the emulator keeps what it shows, the pseudo-terminal tells the new
        size to whoever asks it."""
        with self._lock:
            _set_winsize(self.master, rows, cols)
            self.screen.resize(rows, cols)

    def close(self):
        self._stop = True
        self._thread.join()
        if self.master is not None:
            os.close(self.master)
            self.master = None
        with self._lock:
            self.closed = True
            self._lock.notify_all()


def colour_of(char):
    """(base colour, bright, background) of a pyte cell, however the terminal
    was told: bold with 30-37, or 90-97."""
    fg = "white" if char.fg == "default" else char.fg  # the PC's grey
    bright = char.bold
    if fg.startswith("bright"):
        fg = fg[len("bright"):]
        bright = True
    bg = "black" if char.bg == "default" else char.bg
    if bg.startswith("bright"):
        bg = bg[len("bright"):]
    if char.reverse:
        fg, bg = bg, fg
    return (fg, bright, bg)


def cell_differences(one, other, rows=range(1, 25), cols=range(1, 81), offset=0):
    """Where two terminals (Sides) disagree, cell by cell (row r of one
    against row r + offset of the other): the letter and
    the background of every cell, blanks included, and the foreground
    (colour and brightness; pyte keeps no blink) of every cell that is not
    blank: a blank's foreground nobody can see. A list of (row, col, one's,
    other's)."""
    found = []
    for row in rows:
        for col in cols:
            a, b = one.cell(row, col), other.cell(row + offset, col)
            look_a = (a.data, colour_of(a)[2])
            look_b = (b.data, colour_of(b)[2])
            if a.data.strip() or b.data.strip():
                look_a += (colour_of(a),)
                look_b += (colour_of(b),)
            if look_a != look_b:
                found.append((row, col, look_a, look_b))
    return found


def exact_differences(one, other):
    """Where two terminals (Sides) drawn by the same renderer differ, rows
    1-25: every attribute the emulator keeps, not just the colour, and the
    cursor. A list of texts, one a cell."""
    found = []
    with one._lock, other._lock:
        for row in range(25):
            for col in range(80):
                a = one.screen.buffer[row][col]
                b = other.screen.buffer[row][col]
                if a != b:
                    found.append("row %d column %d: %r %r against %r %r" %
                                 (row + 1, col + 1, a.data, colour_of(a), b.data, colour_of(b)))
        ca, cb = one.screen.cursor, other.screen.cursor
        if (ca.y, ca.x, ca.hidden) != (cb.y, cb.x, cb.hidden):
            found.append("cursor %r against %r" % ((ca.y, ca.x, ca.hidden),
                                                   (cb.y, cb.x, cb.hidden)))
    return found


class Door:
    """A built door running in a node directory: zindo, or the program given."""

    def __init__(self, node, args=("ZINDO.CFG",), remote=True, env=None, caller_encoding="cp437",
                 caller_rows=24, pass_fds=(), line_env=None, program=ZINDO, local_rows=25,
                 local_cols=80):
        local_master, local_slave = pty.openpty()
        _set_winsize(local_slave, local_rows, local_cols)
        self.local = Side(local_master, "utf-8", rows=local_rows, cols=local_cols)
        full_env = without_door_settings()
        self.caller = None
        line_slave = None
        if remote:
            line_master, line_slave = pty.openpty()
            self.caller = Side(line_master, caller_encoding, rows=caller_rows)
            full_env[line_env or "DOOR_COM1"] = os.ttyname(line_slave)
        full_env.setdefault("TERM", "xterm")
        if env:
            full_env.update(env)
        self._spawn(node, program, args, local_slave, full_env, pass_fds)
        os.close(local_slave)
        # Held open by the test until the caller hangs up: a pseudo-terminal
        # whose slave nobody holds answers its master's reads with EIO, and
        # the door opens its end only a moment from now.
        self._line_slave = line_slave

    def _spawn(self, node, program, args, terminal, env, pass_fds=()):
        """Starts program in node's directory, terminal its standard input,
        output and error, in a session of its own, as a BBS starts a door."""
        self.node = node
        self.proc = subprocess.Popen(
            [program] + list(args), cwd=node.path, stdin=terminal, stdout=terminal,
            stderr=terminal, env=env, start_new_session=True, close_fds=True, pass_fds=pass_fds)

    def wait(self, timeout=10.0):
        """The exit code; what both terminals got is read to the end."""
        code = exit_code(self.proc, timeout, "the door")
        for side in (self.local, self.caller):
            if side and not side.closed:
                side.settle(0.05, 1.0)
        return code

    def hang_up(self):
        """The caller's modem drops the line: the far end closes."""
        self.caller.close()
        self._close_line_slave()

    def _close_line_slave(self):
        if self._line_slave is not None:
            os.close(self._line_slave)
            self._line_slave = None

    def signal(self, sig):
        self.proc.send_signal(sig)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        self.kill()
        for side in (self.local, self.caller):
            if side:
                side.close()
        self._close_line_slave()


class DoorTest(unittest.TestCase):
    """Base: a fresh node per test, every door killed at the end."""

    copy_demo = True

    def setUp(self):
        self.node = Node(self.copy_demo)
        self.doors = []

    def tearDown(self):
        for door in self.doors:
            door.close()
        self.node.cleanup()

    def start(self, node=None, **kwargs):
        door = Door(node or self.node, **kwargs)
        self.doors.append(door)
        return door

    def assert_same_screens(self, door):
        """The caller's screen and the sysop's agree on rows 1 to 24: the
        text of each row, and the colour of every cell that is not blank."""
        for row in range(1, 25):
            self.assertEqual(door.local.row(row), door.caller.row(row), "row %d" % row)
            for col in range(1, 81):
                local, caller = door.local.cell(row, col), door.caller.cell(row, col)
                if local.data.strip() or caller.data.strip():
                    self.assertEqual(colour_of(local), colour_of(caller),
                                     "colour of row %d column %d (%r)" % (row, col, local.data))


ZINDO_WATCH = os.path.join(BIN_DIR, "zindo-watch")


class StdioDoor(Door):
    """zindo started as BBS packages on Linux start a native door: the
    caller's pseudo-terminal is its standard input, output and error, and
    DOOR_LINE is stdio. With console=True the sysop's screen is a terminal of
    its own, named by DOOR_CONSOLE (self.local); else self.local is None."""

    def __init__(self, node, args=("ZINDO.CFG",), env=None, console=False,
                 caller_encoding="cp437", caller_rows=24):
        full_env = without_door_settings()
        full_env["DOOR_LINE"] = "stdio"
        full_env.setdefault("TERM", "xterm")
        self.local = None
        self._console_slave = None
        if console:
            local_master, self._console_slave = pty.openpty()
            _set_winsize(self._console_slave, 25, 80)
            self.local = Side(local_master, "utf-8")
            full_env["DOOR_CONSOLE"] = os.ttyname(self._console_slave)
        if env:
            full_env.update(env)
        line_master, line_slave = pty.openpty()
        _set_winsize(line_slave, caller_rows, 80)
        self.caller = Side(line_master, caller_encoding, rows=caller_rows)
        self._spawn(node, ZINDO, args, line_slave, full_env)
        # The door holds the line from here: the caller's hang-up is the
        # master closing.
        os.close(line_slave)
        self._line_slave = None

    def close(self):
        super().close()
        # Held by the test for as long as the door may open it: a console
        # nobody holds answers the sysop's terminal with EIO.
        if self._console_slave is not None:
            os.close(self._console_slave)
            self._console_slave = None


class Watcher:
    """zindo-watch run on a pseudo-terminal of its own, as a sysop runs it on
    a second terminal: self.screen shows what it draws (its messages too)."""

    def __init__(self, *args, rows=25, cols=80):
        master, slave = pty.openpty()
        _set_winsize(slave, rows, cols)
        self.screen = Side(master, "utf-8", rows=rows, cols=cols)
        env = dict(os.environ)
        env.setdefault("TERM", "xterm")
        self.proc = subprocess.Popen(
            [ZINDO_WATCH] + [str(a) for a in args], stdin=slave, stdout=slave, stderr=slave,
            env=env, start_new_session=True, close_fds=True)
        os.close(slave)

    def type(self, data):
        self.screen.type(data)

    def wait(self, timeout=10.0):
        """The exit code, once everything it wrote has been read."""
        code = exit_code(self.proc, timeout, "zindo-watch")
        self.screen.settle(0.05, 1.0)
        return code

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.screen.close()
