"""The harness can fail: an expect of bytes that never come, a comparison of
two screens one cell apart (in its letter, its foreground or its
background), and the wait for a door that does not end. Tiny programs stand
in for the door, and screens are drawn from bytes written straight to a
pseudo-terminal, so that each failure has one cause."""

import os
import pty
import sys
import time
import tty
import types

from dialogue import QUESTION, QUESTION_LINE
from harness import DoorTest, Side, cell_differences, exact_differences, main, need

# A program that writes these bytes unchanged (its terminal raw) and stays
# for that many seconds.
WRITES = ("import sys, time, tty; tty.setraw(1); sys.stdout.buffer.write(%r); "
          "sys.stdout.flush(); time.sleep(%d)")


class HarnessTest(DoorTest):
    copy_demo = False

    def program(self, *args):
        """A door that is this Python with args, its output the sysop's side."""
        return self.start(program=sys.executable, args=args, remote=False)

    def screen(self, data):
        """A terminal (Side) that was sent data and drew all of it."""
        master, slave = pty.openpty()
        tty.setraw(slave)
        side = Side(master, "cp437")
        self.addCleanup(os.close, slave)
        self.addCleanup(side.close)
        os.write(slave, data)
        side.expect(data)
        return side


class WrongBytes(HarnessTest):
    def test_expect_fails_within_its_timeout_naming_the_bytes(self):
        for what, sent in (("a byte changed", QUESTION_LINE.replace(b"1;37", b"1;36")),
                           ("the last byte missing", QUESTION_LINE[:-1])):
            with self.subTest(what):
                door = self.program("-c", WRITES % (sent, 30))
                door.local.expect(QUESTION)  # what does come is seen
                started = time.monotonic()
                with self.assertRaises(AssertionError) as failed:
                    door.local.expect(QUESTION_LINE, timeout=0.5)
                took = time.monotonic() - started
                self.assertGreaterEqual(took, 0.5)
                self.assertLess(took, 1.5)
                self.assertEqual(str(failed.exception),
                                 "never saw %r; last bytes: %r" % (QUESTION_LINE, sent))
                with self.assertRaises(AssertionError) as failed:
                    door.local.expect_text("one-liner!", timeout=0.5)
                self.assertIn("the screen never showed 'one-liner!'", str(failed.exception))
                door.close()

    def test_expect_fails_at_once_when_the_program_has_ended(self):
        door = self.program("-c", WRITES % (QUESTION, 0))
        started = time.monotonic()
        with self.assertRaises(AssertionError) as failed:
            door.local.expect(QUESTION_LINE, timeout=30)
        self.assertLess(time.monotonic() - started, 5)
        self.assertIn("never saw %r" % QUESTION_LINE, str(failed.exception))


# Row 2 of each screen holds "ab", the cell under test, "de"; row 1 is the
# same on every screen.
ROW_1 = b"\x1b[0;1;37;44mfirst row\x1b[0m\r\n"
CELL = b"\x1b[33mc"
ONE_CELL_OFF = (("its letter", b"\x1b[33mC"), ("its foreground", b"\x1b[32mc"),
                ("its brightness", b"\x1b[1;33mc"), ("its background", b"\x1b[33;41mc"))


def one_row(cell):
    return ROW_1 + b"ab" + cell + b"\x1b[0mde"


class WrongCells(HarnessTest):
    def test_the_same_bytes_make_the_same_screens(self):
        one, other = self.screen(one_row(CELL)), self.screen(one_row(CELL))
        self.assertEqual(cell_differences(one, other), [])
        self.assertEqual(exact_differences(one, other), [])
        self.assert_same_screens(types.SimpleNamespace(local=one, caller=other))

    def test_every_comparison_fails_on_one_cell_off(self):
        for what, cell in ONE_CELL_OFF:
            with self.subTest(what):
                one, other = self.screen(one_row(CELL)), self.screen(one_row(cell))
                self.assertEqual([(r, c) for r, c, _, _ in cell_differences(one, other)], [(2, 3)])
                found = exact_differences(one, other)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith("row 2 column 3: "), found)
                with self.assertRaises(AssertionError) as failed:
                    self.assert_same_screens(types.SimpleNamespace(local=one, caller=other))
                self.assertRegex(str(failed.exception), r"\brow 2\b")

    def test_harness_sees_a_bleeding_background(self):
        # A caller's terminal told to keep a background past the line end
        # shows it where the sysop's does not: blanks count.
        sides = [self.screen(data) for data in (b"\x1b[44mblue\x1b[0m\r\n  x",
                                                b"\x1b[44mblue\r\n  x")]
        differences = cell_differences(sides[0], sides[1])
        self.assertEqual([(r, c) for r, c, _, _ in differences], [(2, 1), (2, 2), (2, 3)])


class DoorThatDoesNotEnd(HarnessTest):
    def test_wait_fails_within_its_timeout(self):
        need("sleep", "coreutils")
        door = self.start(program="sleep", args=("30",), remote=False)
        started = time.monotonic()
        with self.assertRaises(AssertionError) as failed:
            door.wait(timeout=0.5)
        took = time.monotonic() - started
        self.assertGreaterEqual(took, 0.5)
        self.assertLess(took, 1.5)
        self.assertEqual(str(failed.exception), "the door did not end within 0.5 s")
        self.assertIsNone(door.proc.poll(), "still running, until the test kills it")

    def test_wait_gives_the_exit_code_of_one_that_ends(self):
        self.assertEqual(self.program("-c", "raise SystemExit(3)").wait(), 3)


if __name__ == "__main__":
    main()
