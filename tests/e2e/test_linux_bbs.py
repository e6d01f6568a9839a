"""The door as today's Linux BBS packages start it: the caller on standard
input and output, on an inherited socket, or on a COM0: line named by
DOOR_LINE; a caller whose terminal speaks UTF-8; and the idle limit."""

import time

from dialogue import (BLANK_BOARD, CHOICE_PROMPT, COLOUR_PROMPT, GOODBYE, PAUSE_PROMPT,
                      QUESTION, TEXT_PROMPT, LineDoor, reach, small_node, walk)
from harness import DoorTest, StdioDoor, door_sys, main

IDLE_MESSAGE = b"\r\n\x1b[0;1;5;31;40mIdle time limit reached; returning you to the BBS.\x1b[0m\r\n"


class NodeTest(DoorTest):
    copy_demo = False

    def setUp(self):
        super().setUp()
        # Art with code page 437 glyphs; DOOR.SYS is each test's own.
        small_node(self.node.write, top=b"\x1b[1;33mTOP \xdb\xb1\x03\x06\x1b[0m\r\n",
                   bot=b"BOT \xc9\xcd\xbb\r\n", files=(("ZINDO.DAT", BLANK_BOARD),))

    def door(self, kind, env=None):
        self.node.write("DOOR.SYS", door_sys(port="COM0:" if kind == "com0" else "COM1:"))
        if kind == "stdio":
            door = StdioDoor(self.node, env=env, console=True)
        else:
            door = LineDoor(self.node, kind, env=env)
        self.doors.append(door)
        return door

    def post(self, door, text):
        at = reach(door, "choice", text=text, colour=b"9")
        door.caller.type(b"\r")
        at = door.caller.expect(PAUSE_PROMPT, since=at)
        door.caller.type(b"\r")
        self.assertEqual(door.wait(), 0)
        self.assertTrue(door.caller.data.endswith(GOODBYE))


class Lines(NodeTest):
    def test_a_whole_post_on_each_line(self):
        for kind in ("stdio", "socket", "com0"):
            with self.subTest(line=kind):
                door = self.door(kind)
                self.post(door, b"posted over %s" % kind.encode())
                self.assertTrue(self.node.read("ZINDO.DAT").startswith(
                    b"\x039posted over %s\r\n" % kind.encode()))
                # The sysop's screen is not the caller's line.
                self.assertNotIn(b"Baud", door.caller.data)
                door.local.expect_text("Dana Kowalski")

    def test_hang_up_at_a_prompt_on_each_line(self):
        for kind in ("stdio", "socket", "com0"):
            with self.subTest(line=kind):
                self.node.write("ZINDO.DAT", BLANK_BOARD)
                door = self.door(kind)
                at = door.caller.expect(QUESTION)
                door.caller.type(b"Y\r")
                door.caller.expect(TEXT_PROMPT, since=at)
                door.hang_up()
                started = time.monotonic()
                self.assertEqual(door.wait(timeout=5), 0)
                self.assertLess(time.monotonic() - started, 1.0)
                self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)

    def test_stdio_line_without_a_console_sends_the_caller_nothing_of_the_sysops(self):
        self.node.write("DOOR.SYS", door_sys())
        door = StdioDoor(self.node, console=False)
        self.doors.append(door)
        door.caller.expect(QUESTION)
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertNotIn(b"DEBUG", door.caller.data)
        self.assertNotIn(b"Baud", door.caller.data)
        self.assertTrue(door.caller.data.startswith(b"\x1b[1;33mTOP"))

    def test_stdio_with_speed_zero_is_the_sysops_session_on_that_terminal(self):
        # A local login under a Linux BBS: the package's DOOR_LINE=stdio
        # stays set, but a speed of 0 opens no line, so the terminal on
        # standard input and output is the sysop's screen and keyboard.
        self.node.write("DOOR.SYS", door_sys(baud=0))
        door = StdioDoor(self.node, console=False, caller_encoding="utf-8", caller_rows=25)
        self.doors.append(door)
        terminal = door.caller
        terminal.expect_text("Would you like to enter a one-liner")
        terminal.expect_text("(LOCAL)")
        self.assertTrue(terminal.row(25).startswith("Dana Kowalski \u2502 (LOCAL) \u2502"),
                        terminal.row(25))
        terminal.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertIn("Please wait while the BBS reloads...", terminal.text())
        self.assertFalse(self.node.exists("DEBUG.MUL"))


class Utf8Caller(NodeTest):
    def test_utf8_terminal_shows_what_a_code_page_437_terminal_shows(self):
        self.node.write("DOOR.SYS", door_sys())
        self.node.write("ZINDO.DAT", b"\x034cards \x03" + b"9ok\r\n" + b" \r\n" * 9)
        plain = self.start()
        plain.caller.expect(QUESTION)
        plain.caller.settle()
        utf8 = self.start(env={"DOOR_CHARSET": "utf8"}, caller_encoding="utf-8")
        utf8.caller.expect(QUESTION)
        utf8.caller.settle()
        self.assertIn("TOP \u2588\u2592\u2665\u2660", utf8.caller.text())
        self.assertIn("\u2554\u2550\u2557", utf8.caller.text())
        for row in range(1, 25):
            self.assertEqual(utf8.caller.row(row), plain.caller.row(row), "row %d" % row)
            for col in range(1, 81):
                self.assertEqual(utf8.caller.cell(row, col).fg, plain.caller.cell(row, col).fg)
        # The UTF-8 caller types into the same dialogue.
        walk(utf8.caller, 0, (b"Y\r", TEXT_PROMPT),
             ("caf\u00e9 ok\r".encode("utf-8"), COLOUR_PROMPT),  # é is CP437's 0x82
             (b"2\r", CHOICE_PROMPT), (b"\r", PAUSE_PROMPT))
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x032caf\x82 ok\r\n"))


class IdleLimit(NodeTest):
    def test_idle_caller_is_sent_back(self):
        self.node.write("DOOR.SYS", door_sys())
        door = self.start(env={"DOOR_IDLE_LIMIT": "1"})
        door.caller.expect(QUESTION)
        started = time.monotonic()
        self.assertEqual(door.wait(timeout=5), 0)
        self.assertLess(time.monotonic() - started, 2.0)
        self.assertTrue(door.caller.data.endswith(IDLE_MESSAGE))
        self.assertIn("Idle time limit reached", door.local.text())
        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)

    def test_bad_setting_is_logged_and_the_default_holds(self):
        # The remote caller gets the five minutes, the sysop's own session
        # none: the log line says which limit the door runs with.
        for baud, limit in ((38400, b"300 s"), (0, b"off")):
            with self.subTest(baud=baud):
                self.node.remove("DEBUG.MUL")
                self.node.write("DOOR.SYS", door_sys(baud=baud))
                door = self.start(env={"DOOR_IDLE_LIMIT": "3m"}, remote=baud != 0)
                side = door.caller or door.local
                side.expect(QUESTION)
                log = self.node.read("DEBUG.MUL")
                self.assertRegex(log, rb"^DOOR_IDLE_LIMIT=\"3m\" is not a whole number of "
                                      rb"seconds; idle limit " + limit + rb"\.  Zindo v2\.00b "
                                      rb"Date >\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\r\n$")
                # The door runs on as ever.
                side.type(b"N\r")
                self.assertEqual(door.wait(), 0)
                self.assertIn(GOODBYE.decode(), side.text())
                door.close()

    def test_typing_caller_is_never_sent_back(self):
        self.node.write("DOOR.SYS", door_sys())
        door = self.start(env={"DOOR_IDLE_LIMIT": "1"})
        at = door.caller.expect(QUESTION)
        door.caller.type(b"Y\r")
        door.caller.expect(TEXT_PROMPT, since=at)
        for _ in range(6):  # three seconds of slow typing
            time.sleep(0.5)
            door.caller.type(b"a")
        self.assertIsNone(door.proc.poll())
        door.caller.type(b"\r")
        door.caller.expect(COLOUR_PROMPT)
        door.caller.type(b"1\r")
        door.caller.expect(CHOICE_PROMPT)
        door.caller.type(b"\r")
        door.caller.expect(PAUSE_PROMPT)
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x031aaaaaa\r\n"))


if __name__ == "__main__":
    main()
