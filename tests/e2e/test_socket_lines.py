"""The door on the socket lines of Linux BBS packages: DOOR_LINE=door32 with
each DOOR32.SYS comm type (the inherited socket a socket pair or a TCP
connection, a serial port, the sysop's console), bad descriptors, and the
connect-back line tcp:HOST:PORT against a listener of the test's own."""

import os
import re
import socket
import time

from dialogue import BLANK_BOARD, GOODBYE, PAUSE_PROMPT, QUESTION, TEXT_PROMPT, LineDoor, reach
from harness import DATE_TIME, Door, door_sys, main
from test_linux_bbs import NodeTest

# What the door's telnet layer says first: WILL ECHO, WILL SGA, DO NAWS.
OPENING = b"\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f"
STAMP = rb"  Zindo v2\.00b" + DATE_TIME


def door32_sys(comm_type, handle, name="Night Owl"):
    """A DOOR32.SYS as Linux packages write it: LF ends, none after the last."""
    values = [str(comm_type), str(handle), "38400", "Mystic 1.07", "12", "Other Name", name,
              "30", "45", "1", "1"]
    return "\n".join(values).encode("latin-1")


class SocketLineTest(NodeTest):
    def door(self, kind, env=None, **kwargs):
        self.node.write("DOOR.SYS", self.dropfile)
        door = LineDoor(self.node, kind, env=env, **kwargs)
        self.doors.append(door)
        return door

    def setUp(self):
        super().setUp()
        self.dropfile = door_sys()

    def post(self, door, text):
        at = reach(door, "choice", text=text, colour=b"9")
        door.caller.type(b"\r")
        door.caller.expect(PAUSE_PROMPT, since=at)
        door.caller.type(b"\r")
        self.assertEqual(door.wait(), 0)
        self.assertTrue(door.caller.data.endswith(GOODBYE))
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x039" + text + b"\r\n"))
        self.assertFalse(self.node.exists("DEBUG.MUL"))

    def assert_port_failed(self, door, reason):
        started = time.monotonic()
        self.assertEqual(door.wait(timeout=5), 0)
        self.assertLess(time.monotonic() - started, 2.0)
        door.local.expect_text("Error Initializing Port!")
        record = self.node.read("DEBUG.MUL")
        self.assertRegex(record, b"^Error Initializing Port! " + re.escape(reason) + STAMP)
        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)


class Door32(SocketLineTest):
    def test_inherited_socket_speaks_telnet_and_takes_a_post(self):
        for kind in ("socket", "tcp"):
            with self.subTest(descriptor=kind):
                self.node.write("ZINDO.DAT", BLANK_BOARD)
                door = self.door(kind, line="door32",
                                 with_fd=lambda fd: self.node.write("door32.sys", door32_sys(2, fd)))
                door.caller.expect(QUESTION)
                self.assertTrue(door.caller.data.startswith(OPENING))
                # A telnet client's answers and its Enter (CR NUL) reach no prompt.
                door.caller.type(b"\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f"
                                 b"\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0")
                self.post(door, b"door32 over %s" % kind.encode())
                # The caller is the one DOOR.SYS describes, not DOOR32.SYS's.
                door.local.expect_text("Dana Kowalski")

    def test_serial_comm_type_is_the_port_door_com1_names(self):
        # Line 2 is a handle that means nothing here: COM1's device is used.
        self.node.write("door32.sys", door32_sys(1, 1234))
        door = self.door("pty", env={"DOOR_LINE": "door32"})
        door.caller.expect(QUESTION)
        self.post(door, b"door32 on a serial line")
        self.assertNotIn(b"\xff", door.caller.data)  # no telnet on a serial line

    def test_local_comm_type_opens_no_line(self):
        self.node.write("door32.sys", door32_sys(0, 0))
        self.node.write("DOOR.SYS", self.dropfile)
        door = Door(self.node, remote=False, env={"DOOR_LINE": "door32"})
        self.doors.append(door)
        door.local.expect_text("Would you like to enter a one-liner")
        door.local.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertFalse(self.node.exists("DEBUG.MUL"))

    def test_a_line_that_is_not_there_is_a_failed_port_open(self):
        read_end, write_end = os.pipe()
        os.set_inheritable(read_end, True)
        spare = 200  # open neither here nor in the door, which starts with 0, 1, 2 and these
        cases = [
            ("not open", door32_sys(2, spare), (),
             "door32 socket %d: Bad file descriptor" % spare),
            ("not a socket", door32_sys(2, read_end), (read_end,),
             "door32 socket %d: Socket operation on non-socket" % read_end),
            ("no comm type", b"telnet\n8\n38400", (),
             "door32: comm type -1 is none of 0 (local), 1 (serial), 2 (telnet)"),
            ("no DOOR32.SYS", None, (), "door32: DOOR32.SYS not found"),
        ]
        for what, contents, fds, reason in cases:
            with self.subTest(what):
                self.node.remove("DEBUG.MUL")
                self.node.remove("door32.sys")
                if contents is not None:
                    self.node.write("door32.sys", contents)
                self.node.write("DOOR.SYS", self.dropfile)
                door = Door(self.node, remote=False, env={"DOOR_LINE": "door32"}, pass_fds=fds)
                self.doors.append(door)
                self.assert_port_failed(door, reason.encode())
        os.close(read_end)
        os.close(write_end)


class HangUps(SocketLineTest):
    def test_hang_up_or_reset_at_a_prompt_ends_the_door_at_once(self):
        # Every socket way, the caller's end closed (FIN) or reset (RST) at
        # the editor, where nothing else wakes the door for a long while:
        # the wait wakes on the hang-up itself. The door takes a few
        # milliseconds; the bound is loose so a busy machine passes, yet
        # well below the next tick any other wake would come at.
        door32 = lambda fd: self.node.write("door32.sys", door32_sys(2, fd))
        ways = [("socket", "telnet:fd:%d", None), ("tcp", "telnet:fd:%d", None),
                ("tcp", "fd:%d", None), ("socket", "door32", door32), ("tcp", "door32", door32),
                ("connect", None, None)]
        for kind, line, with_fd in ways:
            for how in ("hang_up", "reset"):
                with self.subTest(kind=kind, line=line, how=how):
                    self.node.write("ZINDO.DAT", BLANK_BOARD)
                    args = {} if kind == "connect" else {"line": line, "with_fd": with_fd}
                    door = self.door(kind, **args)
                    at = door.caller.expect(QUESTION)
                    door.caller.type(b"Y\r")
                    door.caller.expect(TEXT_PROMPT, since=at)
                    door.caller.settle(0.2)
                    getattr(door, how)()
                    started = time.monotonic()
                    self.assertEqual(door.wait(timeout=5), 0)
                    self.assertLess(time.monotonic() - started, 0.5)
                    door.local.expect_text("(**CARRIER DROPPED**)")
                    self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)
                    self.assertFalse(self.node.exists("DEBUG.MUL"))


class ConnectBack(SocketLineTest):
    def test_post(self):
        door = self.door("connect")
        door.caller.expect(QUESTION)
        # A raw line: the package's server speaks for the caller.
        self.assertFalse(door.caller.data.startswith(b"\xff"))
        self.post(door, b"connected back")

    def test_refused_connect_is_a_failed_port_open(self):
        with socket.socket() as gone:
            gone.bind(("127.0.0.1", 0))
            port = gone.getsockname()[1]
        self.node.write("DOOR.SYS", self.dropfile)
        door = Door(self.node, remote=False, env={"DOOR_LINE": "tcp:127.0.0.1:%d" % port})
        self.doors.append(door)
        self.assert_port_failed(door, b"tcp:127.0.0.1:%d: Connection refused" % port)


if __name__ == "__main__":
    main()
