"""A caller with a client this project did not write: Debian's telnet in a
real terminal (tmux), through scripts/serve. The caller corrects a line with
Backspace, presses arrow keys on the way, posts it in colour 4 and sees the
colour menu on a cleared screen and no colour outside the posted line."""

import time
import unittest

from harness import (Node, accepts_calls, door_sys, free_port, main, start_serve, stop_serve,
                     wait_for)
from tmux_client import TmuxTerminal, need

# Art of the node: colours, but no background anywhere.
TOP = b"\x1b[0m\x1b[2J\x1b[H\x1b[1;34m==== \x1b[1;33mThe board\x1b[1;34m ====\x1b[0m\r\n"
BOT = b"\x1b[0;36m---- leave a line ----\x1b[0m\r\n"


class TelnetCaller(unittest.TestCase):
    def setUp(self):
        need("telnet", "telnet")
        need("socat", "socat")
        self.node = Node(prefix="zindo-telnet-")
        for name, data in (("DOOR.SYS", door_sys()), ("TOP.ANS", TOP), ("BOT.ANS", BOT)):
            self.node.write(name, data)
        self.port = free_port()
        self.server = start_serve(self.port, self.node.path)
        wait_for(lambda: accepts_calls(self.port), lambda: "scripts/serve did not listen",
                 every=0.1)
        self.term = None

    def tearDown(self):
        if self.term:
            self.term.close()
        stop_serve(self.server)
        self.node.cleanup()

    def coloured_cells(self):
        """(row, col) of every cell that shows a background, 1-based."""
        return [(r + 1, c + 1) for r, row in enumerate(self.term.cells())
                for c, (_, (_, _, bg)) in enumerate(row) if bg != "black"]

    def assert_background_only_on(self, text):
        """The only cells with a background are those of `text`, once."""
        lines = self.term.text().split("\n")
        rows = [r + 1 for r, line in enumerate(lines) if text in line]
        self.assertEqual(len(rows), 1, "\n".join(lines))
        start = lines[rows[0] - 1].index(text) + 1
        own = [(rows[0], c) for c in range(start, start + len(text))]
        self.assertEqual(self.coloured_cells(), own, "\n".join(lines))

    def test_corrected_line_in_colour_4(self):
        self.term = TmuxTerminal("telnet 127.0.0.1 %d" % self.port, cols=80, rows=25)
        term = self.term
        term.expect_text("Would you like to enter a one-liner?")
        term.type("Y")
        term.key("Enter")
        term.expect_text("Enter your one-liner below")
        term.type("Helo")
        term.key("BSpace")
        term.type("lo wrld")
        term.key("Left", "Left", "Home", "Up", "Down", "End", "Right", "DC", "F1")
        term.key("BSpace", "BSpace", "BSpace")
        term.type("orld")
        term.expect_text(" Hello world")
        term.key("Enter")

        term.expect_text("What Color would you like your oneliner to be?")
        # The menu is drawn on a cleared screen: from its first row, with
        # nothing of the board above or after it.
        lines = term.text().split("\n")
        self.assertEqual(lines[0], "      0 = grey on black", "\n".join(lines))
        self.assertEqual(lines[10], "      10 ~ 36 Extended Colors....")
        self.assertEqual([line for line in lines[11:] if line.strip()],
                         [" " * 47 + "(--)", "What Color would you like your oneliner to be?"])

        term.type("4")
        term.key("Enter")
        term.expect_text("Accepts?")
        # The preview alone is white on blue; the prompt after it is not.
        self.assert_background_only_on("Hello world")
        term.key("Enter")

        term.expect_text("Press (Enter) to continue...")
        time.sleep(0.3)
        board = self.node.read("ZINDO.DAT")
        self.assertTrue(board.startswith(b"\x034Hello world\r\n"), board[:40])
        # The second display: the new line on top, and nothing after it takes
        # its background.
        self.assert_background_only_on("Hello world")
        term.key("Enter")
        term.expect_text("Please wait while the BBS reloads...")


if __name__ == "__main__":
    main()
