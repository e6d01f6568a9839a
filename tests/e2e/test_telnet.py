"""A caller with a client this project did not write: Debian's telnet in a
real terminal (tmux), through scripts/serve. The caller corrects a line with
Backspace, presses arrow keys on the way, posts it in colour 4 and sees the
colour menu on a cleared screen and no colour outside the posted line."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from harness import BIN_DIR, DEMO_NODE, SOURCE_DIR, door_sys, main
from tmux_client import TmuxTerminal, need

# Art of the node: colours, but no background anywhere.
TOP = b"\x1b[0m\x1b[2J\x1b[H\x1b[1;34m==== \x1b[1;33mThe board\x1b[1;34m ====\x1b[0m\r\n"
BOT = b"\x1b[0;36m---- leave a line ----\x1b[0m\r\n"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(what())
        time.sleep(0.1)


class TelnetCaller(unittest.TestCase):
    def setUp(self):
        need("telnet", "telnet")
        need("socat", "socat")
        self.node = tempfile.mkdtemp(prefix="zindo-telnet-")
        for name in os.listdir(DEMO_NODE):
            shutil.copy(os.path.join(DEMO_NODE, name), self.node)
        for name, data in (("DOOR.SYS", door_sys()), ("TOP.ANS", TOP), ("BOT.ANS", BOT)):
            with open(os.path.join(self.node, name), "wb") as f:
                f.write(data)
        self.port = free_port()
        self.server = subprocess.Popen(
            [os.path.join(SOURCE_DIR, "scripts", "serve"), str(self.port), self.node],
            env=dict(os.environ, ZINDO_BUILD_DIR=BIN_DIR), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for(self.listening, lambda: "scripts/serve did not listen")
        self.term = None

    def listening(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def tearDown(self):
        if self.term:
            self.term.close()
        os.killpg(self.server.pid, signal.SIGTERM)
        self.server.wait()
        shutil.rmtree(self.node, ignore_errors=True)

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
        with open(os.path.join(self.node, "ZINDO.DAT"), "rb") as f:
            board = f.read()
        self.assertTrue(board.startswith(b"\x034Hello world\r\n"), board[:40])
        # The second display: the new line on top, and nothing after it takes
        # its background.
        self.assert_background_only_on("Hello world")
        term.key("Enter")
        term.expect_text("Please wait while the BBS reloads...")


if __name__ == "__main__":
    main()
