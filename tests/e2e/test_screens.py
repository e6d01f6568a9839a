"""What the caller's terminal shows against what the door draws on the
sysop's screen, and the watches that end the door from inside output."""

import time

from dialogue import QUESTION
from harness import STATUS, DoorTest, door_sys, main


class SameScreen(DoorTest):
    def test_demo_board_looks_the_same_on_both_screens(self):
        self.node.write("DOOR.SYS", door_sys())
        door = self.start()
        door.caller.expect(QUESTION)
        door.caller.settle()
        door.local.settle()
        self.assert_same_screens(door)
        # The status line is the sysop's alone.
        self.assertTrue(door.local.row(25).startswith(STATUS))
        self.assertEqual(door.caller.data.count(b"Dana"), 0)

    def test_ordinary_art_with_moves_and_colours(self):
        art = (b"\x1b[2J\x1b[H\x1b[1;31mRed\x1b[0m plain \x1b[44;33mbrown on blue\x1b[0m\r\n"
               # (no save and restore: the emulator does not know the CSI forms)
               b"\x1b[5Cfive right\x1b[2B\x1b[36mtwo down\x1b[2A\x1b[3D\x1b[1;32m back\r\n"
               b"\x1b[10;20H\x1b[0;7mreverse\x1b[0m\r\n"
               b"\xdb\xdb\xb0\xb1\xb2 \xc9\xcd\xbb\r\n"
               b"\x1b[1;5;35mblink\x1b[0m line with \x1b[Kerase\r\n" + b"x" * 79 + b"\r\n")
        self.node.write("TOP.ANS", art)
        self.node.write("BOT.ANS", b"\x1b[0mend of art\r\n")
        self.node.write("DOOR.SYS", door_sys())
        door = self.start()
        door.caller.expect(QUESTION)
        door.caller.settle()
        door.local.settle()
        self.assertTrue(door.caller.data.startswith(art))
        self.assert_same_screens(door)

    def test_art_bytes_arrive_unchanged_with_cr_lf_and_nothing_after_ctrl_z(self):
        art = b"one\rtwo\r\nthree\nstill three\r\n\x03" + b"5raw code\r\nlast" + b"\x1a" + b"SAUCE00"
        self.node.write("TOP.ANS", art)
        self.node.write("DOOR.SYS", door_sys())
        door = self.start()
        door.caller.expect(QUESTION)
        self.assertTrue(door.caller.data.startswith(
            b"one\r\ntwo\r\nthree\nstill three\r\n\x035raw code\r\nlast\r\n"))
        self.assertNotIn(b"SAUCE", door.caller.data)


class WatchesInsideOutput(DoorTest):
    def test_carrier_lost_while_art_is_sent(self):
        # A long piece of art the caller stops reading halfway.
        self.node.write("TOP.ANS", (b"\x1b[1;34m" + b"\xb1" * 70 + b"\r\n") * 20000)
        self.node.write("DOOR.SYS", door_sys())
        door = self.start()
        door.caller.expect(b"\xb1" * 70 + b"\r\n")
        door.hang_up()
        started = time.monotonic()
        self.assertEqual(door.wait(timeout=5), 0)
        self.assertLess(time.monotonic() - started, 1.5)
        door.local.expect_text("(**CARRIER DROPPED**)")
        self.assertIn(" " * 29 + "(**CARRIER DROPPED**)", door.local.text())

    def test_time_expires_inside_a_printed_line(self):
        # With no time left the first time check after a printed line ends
        # the door: one of the board's lines (the clock is rounded at start,
        # so that may be half a second later), or, when the board was quicker,
        # the credit line after the question, which does not watch the time.
        self.node.write("DOOR.SYS", door_sys(seconds=0))
        door = self.start()
        try:
            door.caller.expect(QUESTION, timeout=5)
            time.sleep(1.0)
            door.caller.type(b"N\r")
        except AssertionError:
            pass  # ended in the board display
        self.assertEqual(door.wait(timeout=10), 0)
        self.assertTrue(door.caller.data.endswith(
            b"\r\n\r\n\r\n\x1b[0;1;5;31;40mTime Has EXPIRED\x1b[0m\r\n\r\n"), door.caller.data[-200:])
        self.assertNotIn(b"Please wait", door.caller.data)
        self.assertIn("Time Has EXPIRED", door.local.text())
        # Row 24 since the terminal moved up a row for the shell's line.
        self.assertEqual(door.local.rows(24, 25), ["", ""],
                         "the status line is blanked on the way out")


if __name__ == "__main__":
    main()
