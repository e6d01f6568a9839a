"""The line editor as callers of today meet it at the board's text prompt:
the cursor keys as xterm, PuTTY and SyncTERM send them, Home, End, Delete
and the control-key edits, for an ANSI caller and a plain one, each edit
checked on the caller's terminal (pyte fed the caller's bytes) against the
sysop's screen, cell by cell and cursor, and in the board file; and the
texts a one-liner board is for: a BBS address, a date, letters above 127."""

from dialogue import (CHOICE_PROMPT, COLOUR_PROMPT, PAUSE_LINE, QUESTION, TEXT_PROMPT,
                      small_node)
from harness import DoorTest, cell_differences, door_sys, main, wait_for

GUIDE = "(" + "-" * 78 + ")"
# The text prompt as a plain caller gets it: no colour.
PLAIN_TEXT_PROMPT = GUIDE.encode() + b"\r\n "

# Each client's editing keys. SyncTERM sends DEL for its Delete key, which
# the others send for Backspace, and 8 for Backspace: its callers delete
# with Ctrl-D.
CLIENTS = {
    "xterm": {"Left": b"\x1b[D", "Right": b"\x1b[C", "Home": b"\x1b[H", "End": b"\x1b[F",
              "Del": b"\x1b[3~", "BS": b"\x7f"},
    "xterm, application cursor keys": {"Left": b"\x1bOD", "Right": b"\x1bOC", "Home": b"\x1bOH",
                                       "End": b"\x1bOF", "Del": b"\x1b[3~", "BS": b"\x7f"},
    "PuTTY": {"Left": b"\x1b[D", "Right": b"\x1b[C", "Home": b"\x1b[1~", "End": b"\x1b[4~",
              "Del": b"\x1b[3~", "BS": b"\x7f"},
    "SyncTERM": {"Left": b"\x1b[D", "Right": b"\x1b[C", "Home": b"\x1b[H", "End": b"\x1b[K",
                 "Del": b"\x04", "BS": b"\x08"},
}

# (what, the keys: a key's name or text typed as it stands, the text left)
CASES = [
    ("a typo put right", [b"Hello wrld", "Left", "Left", "Left", b"o"], b"Hello world"),
    ("typed at the start", [b"ne-liner", "Home", b"O"], b"One-liner"),
    ("Delete, then End", [b"xabc", "Home", "Del", "End", b"d"], b"abcd"),
    ("Backspace inside", [b"abXc", "Left", "BS", "Right", b"!"], b"abc!"),
    ("Ctrl-U, then Ctrl-K", [b"junk", b"\x15", b"keep this cut", "Left", "Left", "Left", "Left",
                             b"\x0b"], b"keep this"),
    ("a full line edited at its start", [b"x" * 78, "Home", b"z", "Del", b"y"], b"y" + b"x" * 77),
]


def keys_of(client, script):
    return b"".join(step if isinstance(step, bytes) else CLIENTS[client][step] for step in script)


class EditorTest(DoorTest):
    copy_demo = False

    def node_for(self, graphics="GR"):
        small_node(self.node.write, door_sys(graphics=graphics),
                   files=(("TOP.ASC", b"top\r\n"), ("BOT.ASC", b"bot\r\n")))

    def at_editor(self, door, ansi=True):
        at = door.caller.expect(QUESTION)
        door.caller.type(b"Y\r")
        return door.caller.expect(TEXT_PROMPT if ansi else PLAIN_TEXT_PROMPT, since=at)

    @staticmethod
    def guide_row(side):
        rows = side.rows()
        return rows.index(GUIDE) + 1 if GUIDE in rows else None

    def assert_screens_show(self, door, text):
        """Both screens come to show `text` on the editor's row, then agree
        cell for cell, and their cursors stand in one place. The sysop's
        screen may hold the rows lower than the caller's does: each is read
        from its own guide line."""
        want = " " + text

        def shown():
            rows = [self.guide_row(side) for side in (door.caller, door.local)]
            if None in rows:
                return None
            if door.caller.row(rows[0] + 1) == want and door.local.row(rows[1] + 1) == want:
                return rows
            return None

        rows = wait_for(shown, lambda: "the editor's row: caller %r, sysop %r, wanted %r" % (
            door.caller.rows(), door.local.rows(), want))
        door.caller.settle(0.1)
        door.local.settle(0.1)
        offset = rows[1] - rows[0]
        self.assertEqual(cell_differences(door.caller, door.local, rows=range(1, 25 - offset),
                                          offset=offset), [])
        row, col = door.caller.cursor()
        self.assertEqual((row + offset, col), door.local.cursor())
        self.assertEqual(row, rows[0] + 1)

    def post(self, door, at, ansi=True):
        """Enter, colour 4, accept: the board is saved."""
        door.caller.type(b"\r")
        at = door.caller.expect(COLOUR_PROMPT, since=at)
        door.caller.type(b"4\r")
        at = door.caller.expect(CHOICE_PROMPT if ansi else b"Accepts?   ", since=at)
        door.caller.type(b"\r")
        door.caller.expect(PAUSE_LINE if ansi else b"Press (Enter) to continue...", since=at)

    def assert_posted(self, text):
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x034" + text + b"\r\n"),
                        self.node.read("ZINDO.DAT")[:100])


class CursorKeys(EditorTest):
    def test_every_clients_keys_for_an_ansi_and_a_plain_caller(self):
        for kind, graphics in (("ANSI", "GR"), ("plain", "NG")):
            for client in CLIENTS:
                for what, script, text in CASES:
                    with self.subTest(kind=kind, client=client, case=what):
                        self.node_for(graphics)
                        door = self.start()
                        at = self.at_editor(door, ansi=graphics == "GR")
                        door.caller.type(keys_of(client, script))
                        self.assert_screens_show(door, text.decode())
                        if graphics == "NG":
                            self.assertNotIn(b"\x1b", door.caller.data[at:])
                        self.post(door, at, ansi=graphics == "GR")
                        self.assert_posted(text)
                        door.kill()


class WiderText(EditorTest):
    # A BBS address, a date, letters and a sign above 127, and a typo in the
    # address put right with the cursor between them.
    TEXT = "url telnet://bbs.example.org 12/25 \u00e9 \u00f1 \u00a3"
    STORED = b"url telnet://bbs.example.org 12/25 \x82 \xa4 \x9c"

    def typed_with_a_typo(self):
        typo = self.TEXT.replace("example", "exmple")
        after = len(typo) - (typo.index("exmple") + 2)
        return typo, after

    def test_a_utf8_caller_types_it_and_sees_it_back(self):
        self.node_for()
        door = self.start(env={"DOOR_CHARSET": "utf8"}, caller_encoding="utf-8")
        at = self.at_editor(door)
        typo, after = self.typed_with_a_typo()
        door.caller.type(typo.encode("utf-8") + b"\x1b[D" * after + b"a")
        self.assert_screens_show(door, self.TEXT)
        # The letters go back to the caller as UTF-8 when the rest moves over.
        self.assertIn("\u00e9 \u00f1 \u00a3".encode("utf-8"), door.caller.data[at:])
        self.post(door, at)
        self.assert_posted(self.STORED)

    def test_a_cp437_caller_types_the_bytes_as_they_are(self):
        for kind, graphics in (("ANSI", "GR"), ("plain", "NG")):
            with self.subTest(kind=kind):
                self.node_for(graphics)
                door = self.start()
                at = self.at_editor(door, ansi=graphics == "GR")
                typo, after = self.typed_with_a_typo()
                # Refused on the way: the five marks, a box piece, a 0xFF blank.
                typed = typo.encode("cp437").replace(b"12/25", b"12/\"<>`~\xc4\xff25")
                door.caller.type(typed + b"\x1b[D" * after + b"a")
                self.assert_screens_show(door, self.TEXT)
                self.post(door, at, ansi=graphics == "GR")
                self.assert_posted(self.STORED)
                door.kill()


if __name__ == "__main__":
    main()
