"""Every screen the board shows looks the same on the caller's terminal (a
terminal emulator fed the caller's bytes) and on the sysop's screen, cell by
cell, blanks included, over boards that use every colour of the table in
every form a board line takes."""

import dialogue
from dialogue import CHOICE_PROMPT, COLOUR_PROMPT, PAUSE_PROMPT, QUESTION, TEXT_PROMPT
from harness import DoorTest, cell_differences, door_sys, main

# The code character of each colour number 0 to 36.
CODES = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ["


def colour_line(number, form):
    code = b"\x03" + CODES[number:number + 1]
    if form == "only code":
        return code
    if form == "full width":  # 78 characters: no centring blanks at all
        return code + (b"%02d" % number) * 39
    return code + b"colour %d" % number


def boards():
    """Five boards of ten lines: eight in colours (each colour of the table
    on one board or another), a line without a code and an empty line, put
    after colours with and without a background."""
    forms = ["text", "only code", "text", "full width", "text", "text", "text", "text"]
    numbers = list(range(37)) + [4, 10, 30]  # 40 places, every colour at least once
    result = []
    for b in range(5):
        colours = numbers[b * 8:(b + 1) * 8]
        lines = [colour_line(n, forms[(i + b) % len(forms)]) for i, n in enumerate(colours)]
        lines.insert(2 + b, b"a line without a code")
        lines.insert(6, b"")
        result.append(lines)
    return result


# The colours posted on each board, typed as the caller types them.
POSTED = [b"4", b"18", b"30", b"6", b"36"]


class SameScreens(DoorTest):
    def assert_same(self, door, where, ended=False):
        door.caller.settle(0.2)
        door.local.settle(0.2)
        # Once the door has ended, the sysop's terminal has moved up a row
        # to give the shell a fresh line below the status line.
        if ended:
            differences = cell_differences(door.local, door.caller, rows=range(1, 24), offset=1)
        else:
            differences = cell_differences(door.local, door.caller)
        self.assertEqual(differences[:5], [], "%s: %d cells differ (sysop's, caller's)"
                         % (where, len(differences)))

    def test_every_screen_of_every_board(self):
        self.node.write("DOOR.SYS", door_sys())
        for board, colour in zip(boards(), POSTED):
            with self.subTest(board=board[0], posted=colour):
                self.node.write("ZINDO.DAT", dialogue.board_bytes(board))
                door = self.start()
                at = door.caller.expect(QUESTION)
                self.assert_same(door, "first board")
                door.caller.type(b"Y\r")
                at = door.caller.expect(TEXT_PROMPT, since=at)
                self.assert_same(door, "one-liner editor")
                door.caller.type(b"the newest line\r")
                at = door.caller.expect(COLOUR_PROMPT, since=at)
                self.assert_same(door, "colour menu")
                door.caller.type(colour + b"\r")
                at = door.caller.expect(CHOICE_PROMPT, since=at)
                self.assert_same(door, "preview")
                door.caller.type(b"\r")
                at = door.caller.expect(PAUSE_PROMPT, since=at)
                self.assert_same(door, "second board")
                door.caller.type(b"\r")
                self.assertEqual(door.wait(), 0)
                self.assert_same(door, "goodbye", ended=True)
                door.close()


if __name__ == "__main__":
    main()
