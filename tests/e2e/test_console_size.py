"""The sysop's terminal at any size, for the door's own console and for
zindo-watch: the 80x25 screen at the top left of a terminal as large or
larger, the status line on the last row of a shorter one with the text rows
around the cursor above it, cut off on the right of a narrower one, and
drawn again when the terminal is resized."""

import signal

from dialogue import QUESTION
from harness import STATUS, DoorTest, Watcher, cell_differences, door_sys, main, wait_for


class ConsoleSize(DoorTest):
    def at_question(self, **kwargs):
        self.node.write("DOOR.SYS", door_sys())
        door = self.start(**kwargs)
        door.caller.expect(QUESTION)
        door.caller.settle()
        return door

    def assert_shows(self, sysop, door, rows, cols):
        """The sysop's terminal `sysop` (rows x cols) shows what the caller's
        80x24 terminal shows, the status line on its row, and nothing else."""
        def status_row():
            return sysop.row(min(rows, 25))
        wait_for(lambda: status_row().startswith(STATUS[:cols]),
                 lambda: "no status line on row %d:\n%s" % (min(rows, 25), sysop.text()))
        sysop.settle(0.2)
        self.assertTrue(status_row().endswith("Zindo v2.00b"[:max(0, cols - 68)]))
        shown = range(1, min(cols, 80) + 1)
        if rows >= 25:
            self.assertEqual(cell_differences(sysop, door.caller, cols=shown)[:3], [])
            for row in range(1, rows + 1):
                self.assertLessEqual(len(sysop.row(row)), 80, "row %d" % row)
                if row > 25:
                    self.assertEqual(sysop.row(row), "", "row %d" % row)
            self.assertEqual(sysop.cursor(), door.caller.cursor())
        else:
            # The caller's cursor row is on the sysop's terminal, at the
            # place the text rows shown put it.
            row, col = sysop.cursor()
            caller_row, caller_col = door.caller.cursor()
            self.assertLess(row, rows)
            self.assertEqual(col, min(caller_col, cols))
            offset = caller_row - row
            self.assertGreaterEqual(offset, 0)
            self.assertEqual(cell_differences(sysop, door.caller, rows=range(1, rows),
                                              cols=shown, offset=offset)[:3], [])

    def test_each_size_at_the_question(self):
        for rows, cols in ((24, 80), (25, 80), (40, 120), (20, 60)):
            with self.subTest(size="%dx%d" % (cols, rows)):
                door = self.at_question(local_rows=rows, local_cols=cols)
                self.assert_shows(door.local, door, rows, cols)
                door.close()

    def test_resized_terminal_is_drawn_again(self):
        door = self.at_question()
        self.assert_shows(door.local, door, 25, 80)
        for rows, cols in ((24, 80), (40, 120), (20, 60), (25, 80)):
            with self.subTest(size="%dx%d" % (cols, rows)):
                door.local.resize(rows, cols)
                door.signal(signal.SIGWINCH)
                self.assert_shows(door.local, door, rows, cols)
        # The door goes on as ever.
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)

    def test_watcher_at_any_size(self):
        door = self.at_question()
        watcher = Watcher(self.node.path, rows=24)
        try:
            self.assert_shows(watcher.screen, door, 24, 80)
            for rows, cols in ((30, 100), (22, 70)):
                watcher.screen.resize(rows, cols)
                watcher.proc.send_signal(signal.SIGWINCH)
                self.assert_shows(watcher.screen, door, rows, cols)
        finally:
            watcher.close()


if __name__ == "__main__":
    main()
