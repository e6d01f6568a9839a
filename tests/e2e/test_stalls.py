"""Terminals that stop taking what the door writes: a caller who sends
Ctrl-S or stops reading, and a sysop's terminal that hangs. Neither may
hold the other side of the door, and the limits hold for both."""

import os
import termios
import time

from dialogue import BLANK_BOARD, TEXT_PROMPT, LineDoor, reach
from harness import DoorTest, StdioDoor, door_sys, fill_terminal, main

# Far more art than a pseudo-terminal or a socket holds, so a caller who
# reads none of it leaves the door's output waiting.
BIG_ART = (b"\x1b[1;34m" + b"\xb1" * 70 + b"\r\n") * 30000
EXPIRED = "Time Has EXPIRED"
IDLE = "Idle time limit reached; returning you to the BBS."


def _fresh_terminal():
    """The modes a new pseudo-terminal starts in, which the sysop's terminal
    must be back in when the door has ended."""
    master, slave = os.openpty()
    try:
        return termios.tcgetattr(master)
    finally:
        os.close(master)
        os.close(slave)


FRESH_TERMINAL = _fresh_terminal()


class StallTest(DoorTest):
    copy_demo = False

    def prepare(self, kind="pty", seconds=2700, top=b"TOP\r\n"):
        self.node.write("ZINDO.CFG", "DOOR.SYS\r\n1\r\n0\r\n")
        # 38400 on the DTE line: a caller above 2400, who is given flow
        # control on a serial port.
        self.node.write("DOOR.SYS", door_sys(port="COM0:" if kind == "com0" else "COM1:",
                                             dte=38400, seconds=seconds))
        self.node.write("TOP.ANS", top)
        self.node.write("BOT.ANS", b"BOT\r\n")
        self.node.write("ZINDO.DAT", BLANK_BOARD)

    def open_door(self, kind="pty", env=None, **prepared):
        self.prepare(kind, **prepared)
        door = LineDoor(self.node, kind, env=env)
        self.doors.append(door)
        return door


class CallerStops(StallTest):
    def test_ctrl_s_from_the_caller_then_typing_goes_on(self):
        for kind in ("pty", "com0"):
            with self.subTest(line=kind):
                door = self.open_door(kind)
                at = reach(door, "question")
                # Ctrl-S is a key like any other: refused at the question,
                # and the door's output goes on.
                door.caller.type(b"\x13")
                time.sleep(0.1)
                door.caller.type(b"Y\r")
                at = door.caller.expect(TEXT_PROMPT, since=at, timeout=5)
                door.caller.type(b"\x13hi\x11\r")
                door.caller.expect(b"hi", since=at, timeout=5)
                door.caller.expect(b"What Color", since=at, timeout=5)
                attrs = termios.tcgetattr(door.caller.master)
                self.assertEqual(attrs[0] & (termios.IXON | termios.IXOFF | termios.IXANY), 0)
                door.hang_up()
                self.assertEqual(door.wait(timeout=5), 0)

    def assert_ended_by(self, door, message, started, low, high):
        self.assertEqual(door.wait(timeout=high + 5), 0)
        took = time.monotonic() - started
        self.assertGreaterEqual(took, low)
        self.assertLess(took, high)
        door.local.expect_text(message, timeout=2)
        self.assertEqual(termios.tcgetattr(door.local.master), FRESH_TERMINAL)

    def test_caller_who_never_reads_meets_the_time_limit(self):
        for kind in ("pty", "socket"):
            with self.subTest(line=kind):
                door = self.open_door(kind, seconds=5, top=BIG_ART)
                started = time.monotonic()
                door.caller.freeze()
                # Five seconds, then the expiry's two seconds on the line.
                self.assert_ended_by(door, EXPIRED, started, 4.0, 9.5)
                door.caller.thaw()

    def test_caller_who_never_reads_meets_the_idle_limit(self):
        for kind in ("pty", "socket"):
            with self.subTest(line=kind):
                door = self.open_door(kind, env={"DOOR_IDLE_LIMIT": "2"}, top=BIG_ART)
                # A stall shorter than the limit is only a wait.
                door.caller.freeze()
                time.sleep(1.2)
                door.caller.thaw()
                door.caller.expect(b"\xb1" * 70, since=len(door.caller.data) + 200000)
                door.caller.freeze()
                started = time.monotonic()
                self.assert_ended_by(door, IDLE, started, 1.5, 4.5)
                door.caller.thaw()
                door.caller.settle(0.2)
                # What the caller got is the art without a gap: nothing was
                # dropped but what came after the caller stopped for good.
                got = door.caller.data[door.caller.data.index(b"\x1b[1;34m"):]
                self.assertGreater(len(got), 200000)
                self.assertTrue(BIG_ART.startswith(got), "the art arrived whole up to the stall")


def nonblocking(pid, fd):
    """Whether descriptor fd of process pid is non-blocking, as the kernel
    says in fdinfo (the file status flags, in octal)."""
    with open("/proc/%d/fdinfo/%d" % (pid, fd)) as f:
        for line in f:
            if line.startswith("flags:"):
                return int(line.split()[1], 8) & os.O_NONBLOCK != 0
    raise AssertionError("no flags for descriptor %d" % fd)


class SysopTerminalStops(StallTest):
    def caller_types_and_hangs_up(self, door):
        at = reach(door, "editor")
        slowest = 0.0
        for key in b"frozen sysop":
            sent = time.monotonic()
            door.caller.type(bytes([key]))
            at = door.caller.expect(bytes([key]), since=at, timeout=10)
            slowest = max(slowest, time.monotonic() - sent)
        # The benchmark holds the real goal (milliseconds); a blocked door
        # takes seconds here, or for ever.
        self.assertLess(slowest, 0.5)
        door.hang_up()
        started = time.monotonic()
        self.assertEqual(door.wait(timeout=10), 0)
        self.assertLess(time.monotonic() - started, 1.0)

    def test_a_frozen_terminal_on_standard_output_holds_nobody(self):
        door = self.open_door("pty")
        door.local.expect_text("Would you like to enter a one-liner")
        door.local.freeze()
        fill_terminal(os.readlink("/proc/%d/fd/1" % door.proc.pid))
        # Standard input and output share one open file description with
        # the programs that started the door: it stays blocking for them.
        self.assertFalse(nonblocking(door.proc.pid, 0))
        self.assertFalse(nonblocking(door.proc.pid, 1))
        self.caller_types_and_hangs_up(door)
        door.local.thaw()
        self.assertEqual(termios.tcgetattr(door.local.master), FRESH_TERMINAL)

    def test_a_frozen_console_terminal_holds_nobody(self):
        self.prepare()
        door = StdioDoor(self.node, console=True)
        self.doors.append(door)
        door.local.expect_text("Would you like to enter a one-liner")
        door.local.freeze()
        fill_terminal(os.ttyname(door._console_slave))
        self.caller_types_and_hangs_up(door)
        door.local.thaw()


if __name__ == "__main__":
    main()
