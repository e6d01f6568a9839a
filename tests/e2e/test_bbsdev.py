"""The board and High Card with BBSDEV.DRP, the drop file of today's BBSes,
named by BBSDEV_DRP: the caller's telnet socket it gives (a socket pair),
the sysop at the console, a caller whose terminal speaks UTF-8, a type the
door cannot open and a malformed line."""

import os
import re

from dialogue import BLANK_BOARD, QUESTION, LineDoor
from harness import CARD_DOOR, DATE_TIME, Door, StdioDoor, main
from test_socket_lines import OPENING, SocketLineTest


def bbsdev_drp(comm="socket", params="5", alias="Example User", encoding="IBM437", ansi="Y",
               deadline="", end="\r\n"):
    """A BBSDEV.DRP: the socket example, with the values a test is about."""
    values = ["1.0", comm, params, alias, "550e8400-e29b-41d4-a716-446655440000", "80", "25",
              ansi, "N", "1.332", deadline, encoding, "en-US", "Synchronet 3.21",
              "Example Board", "Example Sysop", "90", "1", "Y"]
    return "".join(value + end for value in values).encode("utf-8")


class BbsdevTest(SocketLineTest):
    """A node with no DOOR.SYS at all: the caller is BBSDEV.DRP's alone."""

    def setUp(self):
        super().setUp()
        self.drp = os.path.join(self.node.path, "drop", "BBSDEV.DRP")
        os.mkdir(os.path.dirname(self.drp))

    def write_drp(self, contents):
        with open(self.drp, "wb") as f:
            f.write(contents)

    def socket_door(self, caller_encoding="cp437", env=None, **drp):
        """The door on a socket pair whose descriptor BBSDEV.DRP gives."""
        full_env = {"BBSDEV_DRP": self.drp}
        full_env.update(env or {})
        door = LineDoor(self.node, "socket", env=full_env, line="", caller_encoding=caller_encoding,
                        with_fd=lambda fd: self.write_drp(bbsdev_drp(params=str(fd), **drp)))
        self.doors.append(door)
        return door

    def assert_refused(self, door, record, on_screen):
        self.assertEqual(door.wait(), 0)
        door.local.expect_text(on_screen)
        self.assertRegex(self.node.read("DEBUG.MUL"),
                         rb"\A" + re.escape(record) + DATE_TIME + rb"\Z")
        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)


class Board(BbsdevTest):
    def test_socket_caller_speaks_telnet_and_posts(self):
        door = self.socket_door()
        door.caller.expect(QUESTION)
        self.assertTrue(door.caller.data.startswith(OPENING))
        # A telnet client's answers reach no prompt.
        door.caller.type(b"\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f"
                         b"\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0")
        # The board and its art, code page 437 as it is.
        self.assertIn(b"TOP \xdb\xb1\x03\x06", door.caller.data)
        self.assertIn(b"BOT \xc9\xcd\xbb", door.caller.data)
        # The sysop's terminal, kept off standard input and output until the
        # file said the line is elsewhere, shows the caller BBSDEV.DRP names.
        door.local.expect_text("Example User \u2502 115200 Baud")
        self.post(door, b"over BBSDEV.DRP")

    def test_utf8_encoding_sends_utf8(self):
        door = self.socket_door(caller_encoding="utf-8", encoding="UTF-8")
        door.caller.expect(QUESTION)
        door.caller.settle()
        # The art's glyphs and box corners arrive as UTF-8.
        self.assertIn("TOP \u2588\u2592\u2665\u2660".encode("utf-8"), door.caller.data)
        self.assertIn("BOT \u2554\u2550\u2557".encode("utf-8"), door.caller.data)
        self.assertNotIn(b"\xc9\xcd\xbb", door.caller.data)
        self.assertIn("BOT \u2554\u2550\u2557", door.caller.text())
        self.post(door, b"typed in UTF-8")

    def test_stdio_caller_never_gets_the_sysops_screen(self):
        # No DOOR_LINE: the file alone says the caller is on standard input
        # and output, which the local screen stays off from the start.
        self.write_drp(bbsdev_drp(comm="stdio", params="", end="\n"))
        door = StdioDoor(self.node, env={"DOOR_LINE": "", "BBSDEV_DRP": self.drp})
        self.doors.append(door)
        door.caller.expect(QUESTION)
        self.assertFalse(door.caller.data.startswith(b"\xff"), "stdio speaks no telnet")
        self.post(door, b"over standard input")
        # The sysop's status line never reached the caller's terminal.
        self.assertNotIn(b"Baud", door.caller.data)
        self.assertNotIn("Example User".encode(), door.caller.data)

    def test_the_sysop_at_the_console(self):
        self.write_drp(bbsdev_drp(comm="local", params="", alias="Martin Hale", end="\n"))
        door = Door(self.node, remote=False, env={"BBSDEV_DRP": self.drp})
        self.doors.append(door)
        door.local.expect_text("Would you like to enter a one-liner")
        self.assertIn("Martin Hale", door.local.text())
        door.local.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertFalse(self.node.exists("DEBUG.MUL"))

    def test_door_line_set_by_the_sysop_wins(self):
        # BBSDEV.DRP names a descriptor that is not open; DOOR_LINE the pair.
        door = LineDoor(self.node, "socket", env={"BBSDEV_DRP": self.drp},
                        line="fd:%d", with_fd=lambda fd: self.write_drp(bbsdev_drp(params="200")))
        self.doors.append(door)
        door.caller.expect(QUESTION)
        self.assertFalse(door.caller.data.startswith(b"\xff"), "fd:N speaks no telnet")
        self.post(door, b"on the sysop's line")

    def test_a_type_the_door_cannot_open_is_a_failed_port_open(self):
        for comm in ("winserial", "fossil"):
            with self.subTest(comm=comm):
                self.node.remove("DEBUG.MUL")
                self.write_drp(bbsdev_drp(comm=comm, params="COM1"))
                door = Door(self.node, remote=False, env={"BBSDEV_DRP": self.drp})
                self.doors.append(door)
                record = ("Error Initializing Port! BBSDEV.DRP: communications type \"%s\" is "
                          "none of local, stdio, socket, serial  Zindo v2.00b" % comm).encode()
                self.assert_refused(door, record, "Error Initializing Port!")

    def test_a_malformed_line_ends_the_door_as_a_missing_drop_file(self):
        cases = [
            (bbsdev_drp(ansi="yes"), "BBSDEV.DRP line 8: ANSI \"yes\" is not Y or N"),
            (b"2.0\r\n" + bbsdev_drp()[5:], "BBSDEV.DRP line 1: version \"2.0\" is not 1.x"),
            (None, "BBSDEV.DRP not found Error! " + self.drp),
        ]
        for contents, record in cases:
            with self.subTest(record):
                self.node.remove("DEBUG.MUL")
                if contents is None:
                    os.remove(self.drp)
                else:
                    self.write_drp(contents)
                door = Door(self.node, remote=False, env={"BBSDEV_DRP": self.drp})
                self.doors.append(door)
                self.assert_refused(door, record.encode(), record)


class CardDoor(BbsdevTest):
    def card_door(self, name):
        door = LineDoor(self.node, "socket", env={"BBSDEV_DRP": self.drp, "CARD_DOOR_SEED": "1"},
                        line="", program=CARD_DOOR, args=(name,),
                        with_fd=lambda fd: self.write_drp(bbsdev_drp(params=str(fd))))
        self.doors.append(door)
        return door

    def test_card_door_plays_the_caller_bbsdev_drp_names(self):
        # Named on its command line, or set while another name is given.
        for name in ("BBSDEV.DRP", "DOOR.SYS"):
            with self.subTest(name=name):
                door = self.card_door(name)
                door.caller.expect(b"Play again (Y/N)?")
                self.assertTrue(door.caller.data.startswith(OPENING))
                door.local.expect_text("Example User \u2502 115200 Baud")
                door.caller.type(b"n")
                self.assertEqual(door.wait(), 0)
                self.assertIn(b"Thanks for playing, Example User!", door.caller.data)
                self.assertFalse(self.node.exists("DEBUG.MUL"))


if __name__ == "__main__":
    main()
