"""The sysop's terminal at any size, for the door's own console and for
zindo-watch: the 80x25 screen at the top left of a terminal as large or
larger, the status line on the last row of a shorter one with the text rows
around the cursor above it, cut off on the right of a narrower one, and
drawn again when the terminal is resized."""

import os
import shlex
import signal

from dialogue import QUESTION
from harness import (DOOR_SETTINGS, STATUS, ZINDO, ZINDO_WATCH, DoorTest, Watcher,
                     cell_differences, door_sys, main, wait_for)
from tmux_client import TmuxTerminal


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


class LeftClean(DoorTest):
    """What the sysop's real terminal (tmux at 80x24) shows once the door or
    zindo-watch has ended: the status line kept, the shell's output on a
    fresh line below it, plain colours and the cursor shown."""

    def in_tmux(self, command):
        # The shell stays after the program, so its next output shows.
        unset = " ".join("-u " + name for name in DOOR_SETTINGS)
        script = "cd %s && env %s %s; echo EXIT=$?; exec sleep 600" % (
            shlex.quote(self.node.path), unset, command)
        terminal = TmuxTerminal("sh -c %s" % shlex.quote(script), cols=80, rows=24)
        self.addCleanup(terminal.close)
        return terminal

    def assert_left_clean(self, terminal, status_start, said):
        terminal.expect_text("EXIT=0")
        rows = terminal.text().split("\n")
        exit_row = rows.index("EXIT=0")
        if said:
            self.assertEqual(rows[exit_row - 1], said, "\n".join(rows))
        status = rows[exit_row - 1 - (1 if said else 0)]
        self.assertTrue(status.startswith(status_start), "\n".join(rows))
        self.assertTrue(status.endswith("Zindo v2.00b"), status)
        # The shell's text in plain colours, the cursor shown, below it all.
        cells = terminal.cells()[exit_row]
        self.assertEqual({colour for _, colour in cells}, {("white", False, "black")})
        out = terminal._tmux("display-message", "-p", "#{cursor_flag} #{cursor_y}").stdout.split()
        self.assertEqual(out, [b"1", str(exit_row + 1).encode()])

    def test_after_a_local_session(self):
        terminal = self.in_tmux(shlex.quote(ZINDO) + " ZINDO.CFG")
        terminal.expect_text("Would you like to enter a one-liner")
        terminal.type("N")
        terminal.key("Enter")
        self.assert_left_clean(terminal, "Sysop \u2502 (LOCAL) \u2502", "")

    def test_after_zindo_watch(self):
        self.node.write("DOOR.SYS", door_sys())
        door = self.start()
        door.caller.expect(QUESTION)
        terminal = self.in_tmux("%s %s" % (shlex.quote(ZINDO_WATCH), shlex.quote(self.node.path)))
        terminal.expect_text(STATUS)
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assert_left_clean(terminal, STATUS, "zindo-watch: door %d has ended" % door.proc.pid)


if __name__ == "__main__":
    main()
