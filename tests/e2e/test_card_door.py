"""High Card, the example door, run as a BBS runs it: started with the drop
file its BBS writes, the table and the cards on the caller's terminal and the
sysop's screen alike, a caller who hangs up at the prompt, and the refusals
before the line is up."""

import codecs
import re
import subprocess
import termios
import time

from dialogue import LineDoor
from harness import CARD_DOOR, DATE_TIME, DoorTest, colour_of, main

# A caller's ANSI terminal draws the PC glyphs for the suit bytes 3 to 6;
# Python's cp437 leaves them control codes, which pyte would drop.
SUIT_GLYPHS = {3: "\u2665", 4: "\u2666", 5: "\u2663", 6: "\u2660"}


def _decode_with_suits(data, errors="strict"):
    return bytes(data).decode("cp437", errors).translate(SUIT_GLYPHS), len(data)


def _find_codec(name):
    if name != "cp437_suits":
        return None
    return codecs.CodecInfo(codecs.lookup("cp437").encode, _decode_with_suits, name=name)


codecs.register(_find_codec)

# With this seed the first round deals the caller the 10 of hearts and the
# house the 6 of spades; the second the 9 of diamonds against the king of
# spades.
SEED = "24423"

# The prompt in yellow, then grey again for the caller's answer.
PROMPT = b"\x1b[0;1;33;40mPlay again (Y/N)?\x1b[0m "


def chain_txt(baud=38400, port=1, dte=38400, ansi=1, seconds=2700):
    """A CHAIN.TXT as a DOS package writes it: 31 lines, CR LF ends."""
    values = ["7", "DANA KOWALSKI", "Dana Kowalski", "", "35", "M", "0.0", "01/01/90", "80",
              "24", "30", "0", "0", str(ansi), "1", str(seconds), "C:\\BBS\\MISC\\",
              "C:\\BBS\\MISC\\", "C:\\BBS\\BBS.LOG", str(baud), str(port), "The Rusty Modem BBS",
              "Martin Hale", "80518", "27", "317649", "2667", "1186", "27", "8N1", str(dte)]
    return ("\r\n".join(values) + "\r\n").encode("latin-1")


def dorinfo_def(speed="38400 BAUD,N,8,1", graphics=1, minutes=45):
    """A DORINFOn.DEF with the thirteenth line some packages add."""
    values = ["The Rusty Modem BBS", "Martin", "Hale", "COM1", speed, " 0", "DANA", "KOWALSKI",
              "Portland, OR", str(graphics), "30", str(minutes), "-1"]
    return ("\r\n".join(values) + "\r\n").encode("latin-1")


def text_at(side, row):
    """The text a row holds inside the frame, from column 13 on."""
    return side.row(row)[12:69].rstrip()


class CardDoorTest(DoorTest):
    copy_demo = False

    def start_card_door(self, drop_file, **kwargs):
        env = {"CARD_DOOR_SEED": SEED}
        env.update(kwargs.pop("env", {}))
        return self.start(program=CARD_DOOR, args=(drop_file,), env=env,
                          caller_encoding="cp437_suits", **kwargs)

    def wait_for_prompt(self, door, since=0):
        at = door.caller.expect(PROMPT, since=since)
        door.caller.settle()
        door.local.settle()
        return at

    def assert_card(self, side, row, col, rows, colour):
        """A card's seven rows of nine columns at (row, col), one colour."""
        for k, text in enumerate(rows):
            shown = "".join(side.cell(row + k, col + i).data for i in range(9))
            self.assertEqual(shown, text, "card row %d" % k)
            for i in range(9):
                self.assertEqual(colour_of(side.cell(row + k, col + i)), colour,
                                 "colour of card row %d column %d" % (k, i))

    def play_two_rounds(self, door, name, baud):
        self.wait_for_prompt(door)
        data = door.caller.data
        # The 10 of hearts in red on grey: its top row at (6, 23) is the
        # label, the hearts byte itself (never taken for a colour code) and
        # six blanks; the row below it the first pair of hearts.
        self.assertIn(b"\x1b[0;31;47m\x1b[6;23H10\x03      \x1b[7;23H  \x03   \x03  \x1b[8;23H",
                      data)
        # The 6 of spades in black on grey.
        self.assertIn(b"\x1b[0;7m\x1b[6;49H6\x06       \x1b[7;49H  \x06   \x06  \x1b[8;49H", data)
        for side in (door.caller, door.local):
            self.assert_card(side, 6, 23, ["10\u2665      ", "  \u2665   \u2665  ",
                                           "  \u2665   \u2665  ", "  \u2665   \u2665  ",
                                           "  \u2665   \u2665  ", "  \u2665   \u2665  ",
                                           "      10\u2665"], ("red", False, "white"))
            self.assert_card(side, 6, 49, ["6\u2660       ", "  \u2660   \u2660  ", " " * 9,
                                           "  \u2660   \u2660  ", " " * 9, "  \u2660   \u2660  ",
                                           "       6\u2660"], ("black", False, "white"))
        caller = door.caller
        self.assertEqual(caller.row(2)[9:], "\u2554" + "\u2550" * 24 + " High Card " +
                         "\u2550" * 24 + "\u2557")
        self.assertEqual(caller.row(21)[9:], "\u255a" + "\u2550" * 59 + "\u255d")
        self.assertEqual(caller.row(12)[9], "\u2551")
        self.assertEqual(caller.row(12)[69], "\u2551")
        self.assertEqual(text_at(caller, 14), "Your 10 beats the house's 6!")
        self.assertEqual(text_at(caller, 16), "Score: you 1, the house 0")
        self.assertEqual(text_at(caller, 19), "Play again (Y/N)?")
        self.assert_same_screens(door)
        status = door.local.row(25)
        self.assertTrue(status.startswith("%s \u2502 %d Baud \u2502" % (name, baud)), status)
        self.assertTrue(status.endswith("High Card v1.0"), status)
        self.assertNotIn(b"High Card v1.0", data, "the status line is the sysop's alone")

        # Keys outside Y and N are passed over; Y deals again.
        mark = len(door.caller.data)
        door.caller.type(b"xq\rY")
        self.wait_for_prompt(door, since=mark)
        self.assertEqual(door.caller.data[mark:mark + 3], b"Y\r\n")
        self.assertEqual(text_at(caller, 14), "The house's King beats your 9.")
        self.assertEqual(text_at(caller, 16), "Score: you 1, the house 1")
        self.assertEqual(caller.row(9)[48:57], "\u2502 KING  \u2502")
        self.assertEqual(caller.row(7)[22:31], "  \u2666   \u2666  ")
        self.assert_same_screens(door)

        door.caller.type(b"n")
        self.assertEqual(door.wait(), 0)
        goodbye = "Thanks for playing, %s! You 1, the house 1." % name
        self.assertTrue(door.caller.data.endswith(
            b"n\r\n\x1b[23;1H\x1b[0;1;33;40m" + goodbye.encode() + b"\x1b[0m\r\n"),
            door.caller.data[-120:])
        self.assertIn(goodbye, door.local.text())
        self.assertFalse(self.node.exists("DEBUG.MUL"))


class RemoteCaller(CardDoorTest):
    def test_chain_txt_caller_plays_two_rounds_at_the_locked_speed(self):
        # CHAIN.TXT says 1 for ANSI, not -1: still an ANSI caller. The
        # modem connected at 26400; the port is locked at 57600.
        self.node.write("chain.txt", chain_txt(baud=26400, dte=57600))
        door = self.start_card_door("CHAIN.TXT")
        door.caller.expect(PROMPT)
        attrs = termios.tcgetattr(door.caller.master)
        self.assertEqual(attrs[4], termios.B57600)
        # The caller's line is a pseudo-terminal: no flow control on it,
        # whatever the speed (a Ctrl-S would stop the door's output).
        self.assertEqual(attrs[2] & termios.CRTSCTS, 0)
        self.assertEqual(attrs[0] & (termios.IXON | termios.IXOFF), 0)
        self.play_two_rounds(door, "DANA KOWALSKI", 26400)

    def test_dorinfo_line_runs_at_the_connect_speed(self):
        # No locked speed in the file: the line runs at the caller's 19200.
        self.node.write("DORINFO1.DEF", dorinfo_def(speed="19200 BAUD,N,8,1"))
        door = self.start_card_door("dorinfo1.def")
        door.caller.expect(PROMPT)
        self.assertEqual(termios.tcgetattr(door.caller.master)[4], termios.B19200)
        door.local.expect_text("DANA KOWALSKI \u2502 19200 Baud")

    def test_dorinfo_caller_plays_two_rounds(self):
        self.node.write("DORINFO1.DEF", dorinfo_def())
        door = self.start_card_door("DORINFO1.DEF")
        self.play_two_rounds(door, "DANA KOWALSKI", 38400)

    def test_dorinfo_of_another_node(self):
        # Node 12's file, and no DORINFO1.DEF beside it to be read instead.
        self.node.write("DORINFO12.DEF", dorinfo_def())
        door = self.start_card_door("DORINFO12.DEF")
        door.caller.expect(PROMPT)
        door.local.expect_text("DANA KOWALSKI \u2502 38400 Baud")
        door.caller.type(b"N")
        self.assertEqual(door.wait(), 0)

    def test_door32_caller_on_the_socket_door32_sys_names(self):
        # The drop file names the line too: no DOOR_LINE needed. On a socket
        # any speed goes: Talisman's telnet mode writes 67600.
        for speed in ("38400", "67600"):
            with self.subTest(speed=speed):
                self.node.remove("DEBUG.MUL")

                def write_door32(fd):
                    self.node.write("door32.sys", "\n".join(
                        ["2", str(fd), speed, "Talisman v0.37-dev", "1", "Dana Kowalski",
                         "DANA KOWALSKI", "30", "45", "1", "1"]))
                door = LineDoor(self.node, "tcp", line="", with_fd=write_door32,
                                env={"CARD_DOOR_SEED": SEED}, program=CARD_DOOR,
                                args=("door32.sys",))
                self.doors.append(door)
                door.caller.expect(PROMPT)
                # The door's telnet layer speaks first.
                self.assertTrue(
                    door.caller.data.startswith(b"\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f"))
                door.local.expect_text("DANA KOWALSKI \u2502 %s Baud" % speed)
                door.caller.type(b"\xff\xfd\x01N")
                self.assertEqual(door.wait(), 0)
                self.assertIn(b"Thanks for playing, DANA KOWALSKI!", door.caller.data)
                self.assertFalse(self.node.exists("DEBUG.MUL"))

    def test_hang_up_at_the_prompt_ends_the_door_at_once(self):
        self.node.write("CHAIN.TXT", chain_txt())
        door = self.start_card_door("CHAIN.TXT")
        self.wait_for_prompt(door)
        door.hang_up()
        started = time.monotonic()
        try:
            door.proc.wait(timeout=1.0)
        except subprocess.TimeoutExpired:
            self.fail("the door still ran %.1f s after the caller hung up"
                      % (time.monotonic() - started))
        self.assertEqual(door.wait(), 0)
        door.local.expect_text("(**CARRIER DROPPED**)")
        self.assertFalse(self.node.exists("DEBUG.MUL"))

    def test_plain_text_caller_is_told_and_sent_no_escape(self):
        self.node.write("DORINFO1.DEF", dorinfo_def(graphics=0))
        door = self.start_card_door("DORINFO1.DEF")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data,
                         b"Sorry, High Card needs a terminal with ANSI graphics.\r\n")


class LocalSysop(CardDoorTest):
    def test_sysop_plays_at_the_keyboard(self):
        # Connect speed 0: no line is opened, even with a port in the file.
        self.node.write("CHAIN.TXT", chain_txt(baud=0, dte=0))
        door = self.start_card_door("CHAIN.TXT", remote=False,
                                    env={"DOOR_COM1": "/dev/card-door-no-such-line"})
        door.local.expect_text("Play again (Y/N)?")
        door.local.settle()
        self.assertEqual(door.local.row(6)[22:31], "10\u2665      ")
        self.assertEqual(door.local.row(12)[48:57], "       6\u2660")
        self.assertTrue(door.local.row(25).startswith("DANA KOWALSKI \u2502 (LOCAL) \u2502"))
        door.local.type(b"N")
        self.assertEqual(door.wait(), 0)
        self.assertIn("Thanks for playing, DANA KOWALSKI! You 1, the house 0.", door.local.text())
        self.assertFalse(self.node.exists("DEBUG.MUL"))


class Refusals(CardDoorTest):
    def test_missing_drop_file_is_reported_and_logged(self):
        for arg, message in (("CHAIN.TXT", "CHAIN.TXT not found Error!"),
                             ("DORINFO2.DEF", "DORINFO2.DEF not found Error!"),
                             ("TRIBBS.SYS", "TRIBBS.SYS not found Error!"),
                             ("door.sys", "DOOR.SYS not found Error!")):
            with self.subTest(drop_file=arg):
                self.node.remove("DEBUG.MUL")
                door = self.start_card_door(arg)
                self.assertEqual(door.wait(), 0)
                self.assertIn(message, door.local.text())
                self.assertEqual(door.caller.data, b"", "nothing may reach the caller")
                self.assertRegex(self.node.read("DEBUG.MUL"),
                                 rb"\A" + re.escape(message.encode()) + DATE_TIME + rb"\Z")

    def test_empty_drop_file_counts_as_missing(self):
        self.node.write("CHAIN.TXT", b"")
        door = self.start_card_door("CHAIN.TXT")
        self.assertEqual(door.wait(), 0)
        self.assertIn("CHAIN.TXT not found Error!", door.local.text())
        self.assertTrue(self.node.exists("DEBUG.MUL"))

    def test_unknown_drop_file_gives_the_usage_line(self):
        usage = "Usage: card_door DOOR.SYS | DOOR32.SYS | CHAIN.TXT | DORINFOn.DEF | TRIBBS.SYS"
        # DORINFO01.DEF would be read as DORINFO1.DEF: refused, not guessed.
        for args in ((), ("ZINDO.CFG",), ("DORINFO.DEF",), ("DORINFO01.DEF",),
                     ("DORINFO99999.DEF",), ("C:\\BBS\\CHAIN.TXT",)):
            with self.subTest(args=args):
                self.node.write("DORINFO1.DEF", dorinfo_def())
                door = self.start(program=CARD_DOOR, args=args)
                self.assertEqual(door.wait(), 0)
                self.assertIn(usage, door.local.text())
                self.assertIn("       | BBSDEV.DRP (BBSDEV_DRP set: that file, whatever is named)",
                              door.local.text())
                self.assertEqual(door.caller.data, b"")
                self.assertFalse(self.node.exists("DEBUG.MUL"))


if __name__ == "__main__":
    main()
