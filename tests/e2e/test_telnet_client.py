"""Debian's telnet client, in a real terminal (tmux), calling the board
through scripts/serve --door-telnet: the door gets the TCP connection itself
and its own telnet layer talks to the client. A whole post, art holding byte
255, the client's window size, and the client quitting."""

import os
import socket
import time
import unittest

from harness import (Node, door_sys, free_port, main, start_serve, stop_serve, wait_for,
                     without_door_settings)
from tmux_client import TmuxTerminal, need

# Art whose bytes 255 a telnet client would take for commands if they went
# out alone: IAC WILL ECHO, IAC SB (which would swallow what follows), a 255
# pair, and a 255 at a line's end. Each row ends in a marker that shows
# where the row's cells land.
ART = (b"\x1b[0m\x1b[2J\x1b[HART BEGINS\r\n"
       b"\x1b[1;33m[\xff\xfb\x01] will-echo|\r\n"
       b"\x1b[0;36m<\xff\xfa\x1f\x00\x50> sb|\r\n"
       b"\x1b[1;31m{\xff\xff} pair \xdb\xb1|\r\n"
       b"\x1b[0mend \xff\r\n"
       b"ART ENDS\r\n")
ART_ROWS = 6


class TelnetClient(unittest.TestCase):
    def setUp(self):
        need("telnet", "telnet")
        need("socat", "socat")
        self.node = Node(prefix="zindo-telnet-")
        self.node.write("DOOR.SYS", door_sys())
        self.node.write("TOP.ANS", ART)
        self.log = os.path.join(self.node.path, "telnet.log")
        self.calls = os.path.join(self.node.path, "serve.err")
        self.port = free_port()
        env = dict(without_door_settings(), DOOR_TELNET_LOG=self.log)
        with open(self.calls, "wb") as err:
            self.server = start_serve(self.port, self.node.path, "--door-telnet", "--cp437",
                                      env=env, stdout=err, stderr=err)
        self.terminals = []

    def tearDown(self):
        for terminal in self.terminals:
            terminal.close()
        stop_serve(self.server)
        self.node.cleanup()

    def terminal(self, command, cols=80, rows=25):
        terminal = TmuxTerminal(command, cols=cols, rows=rows)
        self.terminals.append(terminal)
        return terminal

    def listening(self):
        # Without making a call: the port cannot be bound while socat listens.
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", self.port))
            except OSError:
                return True
        return False

    def dial(self, cols=80, rows=25):
        deadline = time.monotonic() + 10
        while not self.listening():
            self.assertIsNone(self.server.poll(), self.read(self.calls))
            self.assertLess(time.monotonic(), deadline, "scripts/serve did not listen")
            time.sleep(0.02)
        client = self.terminal("telnet 127.0.0.1 %d" % self.port, cols, rows)
        client.expect_text("Would you like to enter a one-liner?")
        return client

    def read(self, path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait_for_text(self, path, text, timeout=5.0):
        wait_for(lambda: text in self.read(path),
                 lambda: "%s never held %r; it holds %r" % (path, text, self.read(path)),
                 timeout, every=0.02)

    def quit(self, client):
        """telnet's escape, then its quit command; the moment it went."""
        client.key("C-]")
        client.expect_text("telnet>")
        client.type("quit", delay=0.01)
        client.key("Enter", delay=0)
        return time.monotonic()

    def at_editor(self):
        """A call answered Y: the editor's guide line is up."""
        client = self.dial()
        client.type("Y")
        client.key("Enter")
        client.expect_text("(" + "-" * 78 + ")")
        return client

    def post(self, client):
        """Enter on the typed line, colour 9, accepted: the board is saved."""
        client.key("Enter")
        client.expect_text("What Color would you like your oneliner to be?")
        client.type("9")
        client.key("Enter")
        client.expect_text("Accepts?")
        client.key("Enter")
        client.expect_text("Press (Enter) to continue...")

    def test_a_whole_post(self):
        client = self.at_editor()
        client.type("over a telnet socket", delay=0.02)
        self.post(client)
        # Only what the caller typed is on the board: no option, no window
        # report, no NUL or LF of a telnet Enter.
        board = self.read(os.path.join(self.node.path, "ZINDO.DAT"))
        self.assertTrue(board.startswith(b"\x039over a telnet socket\r\n"), board[:60])
        client.key("Enter")
        client.expect_text("Please wait while the BBS reloads...")
        self.wait_for_text(self.calls, b"call ended: zindo exit code 0")
        client.expect_text("Connection closed by foreign host.")

    def test_a_typo_put_right_with_the_cursor_keys(self):
        client = self.at_editor()
        client.type("call telnet://bbs.exmple.org 12/25", delay=0.02)
        # Back over "mple.org 12/25", the missing letter typed in between.
        client.key(*["Left"] * len("mple.org 12/25"))
        client.type("a")
        client.expect_text("\n call telnet://bbs.example.org 12/25\n")
        client.key("End")
        client.type("!")
        client.expect_text("\n call telnet://bbs.example.org 12/25!\n")
        self.post(client)
        board = self.read(os.path.join(self.node.path, "ZINDO.DAT"))
        self.assertTrue(board.startswith(b"\x039call telnet://bbs.example.org 12/25!\r\n"),
                        board[:60])

    def test_art_with_byte_255_shows_as_the_same_bytes_shown_straight(self):
        art = os.path.join(self.node.path, "TOP.ANS")
        reference = self.terminal("cat %s; sleep 60" % art)
        reference.expect_text("ART ENDS")
        client = self.dial()

        def art_rows(terminal):
            cells = terminal.cells()
            texts = ["".join(letter for letter, _ in row) for row in cells]
            first = next(i for i, text in enumerate(texts) if text.startswith("ART BEGINS"))
            return cells[first:first + ART_ROWS]

        expected, shown = art_rows(reference), art_rows(client)
        for row, (want, got) in enumerate(zip(expected, shown)):
            self.assertEqual(got, want, "art row %d" % row)
        # The markers sit where the bytes put them: nothing was swallowed.
        self.assertIn("] will-echo|", "".join(letter for letter, _ in shown[1]))
        self.assertIn("> sb|", "".join(letter for letter, _ in shown[2]))

    def test_the_window_size_reaches_the_door_and_follows_a_resize(self):
        client = self.dial(cols=97, rows=31)
        self.wait_for_text(self.log, b"window 97x31\n")
        client.resize(100, 30)
        self.wait_for_text(self.log, b"window 100x30\n")
        client.type("N")
        client.key("Enter")
        self.wait_for_text(self.calls, b"call ended: zindo exit code 0")

    def test_quitting_telnet_ends_the_door_within_a_second(self):
        for where in ("question", "editor"):
            with self.subTest(where):
                if where == "editor":
                    client = self.at_editor()
                    client.type("half a li", delay=0.02)
                else:
                    client = self.dial()
                ended_before = self.read(self.calls).count(b"call ended")
                quit_at = self.quit(client)
                deadline = time.monotonic() + 5
                while self.read(self.calls).count(b"call ended") == ended_before:
                    self.assertLess(time.monotonic(), deadline, self.read(self.calls))
                    time.sleep(0.01)
                self.assertLess(time.monotonic() - quit_at, 1.0)
                self.assertTrue(self.read(self.calls).endswith(b"call ended: zindo exit code 0\n"))
                board = self.read(os.path.join(self.node.path, "ZINDO.DAT"))
                self.assertNotIn(b"half a li", board)


if __name__ == "__main__":
    main()
