"""A node directory as others may leave it, for the end-to-end tests of the
board's lock and of the files beside it: a node prepared with art that
keeps the sysop's messages on screen, a caller posting, and what a saved
and a refused line look like to the caller, the sysop and DEBUG.MUL."""

import fcntl
import os
import re
import stat

from dialogue import (BLANK_BOARD, NOT_SAVED, PAUSE_PROMPT, LineDoor, board_bytes, reach,
                      small_node)
from harness import DATE_TIME, DoorTest, door_sys

TEMP_PREFIX = "ZINDO.DAT.new."
NO_DATA = b"No data."
# Art that does not clear the screen, so what the sysop was shown stays in
# the local terminal's scrollback.
PLAIN_TOP = b"TOP\r\n"


def tool(path, package):
    if not os.access(path, os.X_OK):
        raise AssertionError("%s is missing: install the Debian package %s" % (path, package))
    return path


def board_after(text, old=BLANK_BOARD):
    return board_bytes([b"\x033" + text] + old.split(b"\r\n")[:9])


def record(reason):
    """The DEBUG.MUL record of a board that could not be written."""
    return re.escape(b"Cannot write the board, " + reason.encode() + b"  Zindo v2.00b") + DATE_TIME


def write(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def read_plain(path):
    """A file's bytes, or None for anything that is not a plain file (a FIFO
    would block the test)."""
    try:
        if not stat.S_ISREG(os.lstat(path).st_mode):
            return None
    except FileNotFoundError:
        return None
    with open(path, "rb") as f:
        return f.read()


class Holder:
    """Another process's flock on a file, as anyone who may open it can take."""

    def __init__(self, path, flags):
        self.fd = os.open(path, flags, 0o644)
        fcntl.flock(self.fd, fcntl.LOCK_EX)

    def release(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()


class NodeTest(DoorTest):
    copy_demo = False

    def setUp(self):
        super().setUp()
        self.old_umask = os.umask(0o022)
        self.prepare(self.node.path)

    def tearDown(self):
        super().tearDown()
        os.umask(self.old_umask)

    @staticmethod
    def prepare(path, board=BLANK_BOARD, door_sys_bytes=None):
        files = [("Bad.wrd", b"dog\r\n")]
        if board is not None:
            files.append(("ZINDO.DAT", board))
        small_node(lambda name, data: write(os.path.join(path, name), data),
                   door_sys_bytes or door_sys(), top=PLAIN_TOP, files=files)

    def open_door(self, node=None, kind="pty", env=None, **door_args):
        door = LineDoor(node or self.node, kind, env=env, **door_args)
        self.doors.append(door)
        return door

    def post(self, door, text=b"a line"):
        """Drives the caller to accept a line; returns the offset before the accept."""
        at = reach(door, "choice", text=text)
        door.caller.type(b"\r")
        return at

    def after_save(self, door, at, timeout=10.0):
        """Waits for what follows a save: the pause prompt, or "No data." when
        the board is gone. Returns whether the caller was told it failed."""
        def done():
            rest = door.caller.data[at:]
            if PAUSE_PROMPT in rest or NO_DATA in rest:
                return NOT_SAVED in rest
            return None
        return door.caller._wait(done, timeout, lambda: "the door did not go on after the save; "
                                 "last bytes: %r" % door.caller.data[-300:])

    def assert_saved(self, door, at, board_path, text=b"a line", old=BLANK_BOARD):
        self.assertFalse(self.after_save(door, at), "the caller was told it failed")
        self.assertEqual(read_plain(board_path), board_after(text, old))
        door.caller.type(b"\r")
        self.assertEqual(door.wait(), 0)

    def assert_refused(self, door, at, reason, log_dir=None):
        """The caller read that the line was not saved; the sysop saw why at
        once and keeps seeing it on the status line; DEBUG.MUL says why."""
        self.assertTrue(self.after_save(door, at), "the caller was not told")
        door.local.expect_text(("Cannot write the board, " + reason)[:80])
        door.local.expect_text(("Board not saved: " + reason)[:30])
        # Row 25 while the door runs; row 24 once it has ended, the shell's
        # fresh line below it.
        self.assertTrue(any("Board not saved: " in door.local.row(r) for r in (24, 25)),
                        door.local.text())
        log = read_plain(os.path.join(log_dir or door.node.path, "DEBUG.MUL"))
        self.assertIsNotNone(log, "DEBUG.MUL was written")
        self.assertRegex(log, record(reason))
        if PAUSE_PROMPT in door.caller.data[at:]:
            door.caller.type(b"\r")
        # else the board is not there to show again: "No data." and the end.
        self.assertEqual(door.wait(), 0)

    def no_leftovers(self, path):
        return [n for n in os.listdir(path) if n.startswith(TEMP_PREFIX)]


