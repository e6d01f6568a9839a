"""The sysop watching a running node from another terminal with zindo-watch,
and the sysop's screen when the caller is the door's standard input and
output, as BBS packages on Linux start a native door."""

import os
import pty
import signal
import stat
import termios
import time

from dialogue import BLANK_BOARD_SHOWN, BOT, QUESTION_LINE, TOP, declined_call, small_node
from harness import (STATUS, DoorTest, Node, Side, StdioDoor, Watcher, _set_winsize, door_sys,
                     exact_differences, fresh_terminal_modes, main)

# Everything a caller who answers N gets: what the door sends and no more.
WHOLE_CALL = declined_call()


def sockets_in(path):
    return sorted(n for n in os.listdir(path) if n.startswith("zindo-") and n.endswith(".watch"))


class WatchTest(DoorTest):
    copy_demo = False

    def setUp(self):
        super().setUp()
        self.make_node(self.node)
        self.watchers = []

    def tearDown(self):
        for watcher in self.watchers:
            watcher.close()
        super().tearDown()

    def make_node(self, node):
        small_node(node.write, door_sys())

    def watch(self, *args):
        watcher = Watcher(*args)
        self.watchers.append(watcher)
        return watcher

    def start_stdio(self, **kwargs):
        door = StdioDoor(self.node, **kwargs)
        self.doors.append(door)
        return door

    def assert_same_screen(self, one, other, timeout=5.0):
        """Both are drawn by the same renderer: every attribute of every
        cell agrees, and the cursor, once both have settled."""
        deadline = time.monotonic() + timeout
        while True:
            one.settle(0.2)
            other.settle(0.2)
            found = exact_differences(one, other)
            if not found or time.monotonic() > deadline:
                break
        self.assertEqual(found[:10], [], "%d cells differ" % len(found))

    def watcher_at_question(self, *args):
        watcher = self.watch(*args)
        watcher.screen.expect_text("Would you like to enter a one-liner")
        watcher.screen.expect_text(STATUS)
        return watcher


class WatchingANode(WatchTest):
    def test_watcher_shows_the_local_screen_cell_by_cell(self):
        door = self.start()
        door.caller.expect(QUESTION_LINE)
        watcher = self.watcher_at_question(self.node.path)
        self.assert_same_screen(watcher.screen, door.local)
        self.assertTrue(watcher.screen.row(25).startswith(STATUS))
        # The caller types on: the watcher follows.
        door.caller.type(b"Y\r")
        door.caller.expect(b"Enter your one-liner below")
        watcher.screen.expect_text("Enter your one-liner below")
        self.assert_same_screen(watcher.screen, door.local)

    def test_sysops_keys_in_the_watcher_reach_the_door(self):
        door = self.start()
        door.caller.expect(QUESTION_LINE)
        watcher = self.watcher_at_question(self.node.path)
        watcher.type(b"N")
        door.caller.expect(QUESTION_LINE + b"N")
        watcher.type(b"\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data, WHOLE_CALL)
        # The watcher ends cleanly with the door, its terminal restored.
        self.assertEqual(watcher.wait(), 0)
        self.assertIn(b"\x1b[0m\x1b[?25h\x1b[25;1H", watcher.screen.data)
        self.assertEqual(termios.tcgetattr(watcher.screen.master), fresh_terminal_modes())
        self.assertIn(b"has ended", watcher.screen.data)

    def test_watcher_by_pid_finds_the_node_directory(self):
        door = self.start()
        door.caller.expect(QUESTION_LINE)
        watcher = self.watcher_at_question(door.proc.pid)
        self.assert_same_screen(watcher.screen, door.local)
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(watcher.wait(), 0)

    def test_watcher_ends_cleanly_when_the_caller_hangs_up(self):
        door = self.start()
        door.caller.expect(QUESTION_LINE)
        watcher = self.watcher_at_question(self.node.path)
        door.hang_up()
        self.assertEqual(door.wait(), 0)
        self.assertEqual(watcher.wait(), 0)
        self.assertEqual(sockets_in(self.node.path), [])

    def test_ctrl_close_bracket_leaves_the_door_running(self):
        door = self.start()
        door.caller.expect(QUESTION_LINE)
        watcher = self.watcher_at_question(self.node.path)
        watcher.type(b"\x1d")
        self.assertEqual(watcher.wait(), 0)
        self.assertIn(b"left door %d running" % door.proc.pid, watcher.screen.data)
        self.assertEqual(termios.tcgetattr(watcher.screen.master), fresh_terminal_modes())
        time.sleep(0.3)
        self.assertIsNone(door.proc.poll())
        # A second watch of the same door works as the first did.
        again = self.watcher_at_question(self.node.path)
        self.assert_same_screen(again.screen, door.local)
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        # The Ctrl-] never reached the door.
        self.assertEqual(door.caller.data, WHOLE_CALL)
        self.assertEqual(again.wait(), 0)

    def test_the_socket_is_the_door_users_alone_and_goes_with_the_door(self):
        door = self.start()
        door.caller.expect(QUESTION_LINE)
        name = "zindo-%d.watch" % door.proc.pid
        self.assertEqual(sockets_in(self.node.path), [name])
        st = os.lstat(os.path.join(self.node.path, name))
        self.assertTrue(stat.S_ISSOCK(st.st_mode))
        self.assertEqual(stat.S_IMODE(st.st_mode), 0o600)
        self.assertEqual(st.st_uid, os.geteuid())
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(sockets_in(self.node.path), [])

    def test_a_killed_doors_socket_is_cleared_by_the_next_door(self):
        first = self.start()
        first.caller.expect(QUESTION_LINE)
        first.proc.send_signal(signal.SIGKILL)
        first.proc.wait()
        self.assertEqual(sockets_in(self.node.path), ["zindo-%d.watch" % first.proc.pid])
        watcher = self.watch(self.node.path)
        self.assertEqual(watcher.wait(), 1)
        self.assertIn(b"no door is running", watcher.screen.data)
        second = self.start()
        second.caller.expect(QUESTION_LINE)
        self.assertEqual(sockets_in(self.node.path), ["zindo-%d.watch" % second.proc.pid])
        self.watcher_at_question(self.node.path)

    def test_several_doors_in_one_node_are_listed_and_chosen_by_pid(self):
        one = self.start()
        two = self.start()
        one.caller.expect(QUESTION_LINE)
        two.caller.expect(QUESTION_LINE)
        listing = self.watch(self.node.path)
        self.assertEqual(listing.wait(), 1)
        for door in (one, two):
            self.assertIn(b"  %d\r\n" % door.proc.pid, listing.screen.data)
        self.assertIn(b"zindo-watch %s PID" % self.node.path.encode(), listing.screen.data)
        watcher = self.watcher_at_question(self.node.path, two.proc.pid)
        self.assert_same_screen(watcher.screen, two.local)
        watcher.type(b"N\r")
        self.assertEqual(two.wait(), 0)
        self.assertEqual(watcher.wait(), 0)
        self.assertIsNone(one.proc.poll())

    def test_called_wrongly_it_says_how_and_fails(self):
        empty = Node(copy_demo=False)
        self.addCleanup(empty.cleanup)
        for args, says in (((), b"usage: zindo-watch"),
                           ((self.node.path, "12x"), b"usage: zindo-watch"),
                           ((1, 2, 3), b"usage: zindo-watch"),
                           ((empty.path,), b"no door is running in"),
                           ((empty.path + "/missing",), b"no door is running in"),
                           ((empty.path, 999999), b"cannot watch door 999999")):
            with self.subTest(args=args):
                watcher = self.watch(*args)
                self.assertEqual(watcher.wait(), 1)
                self.assertIn(says, watcher.screen.data)


class CallerOnStandardInputAndOutput(WatchTest):
    def test_without_a_console_the_caller_gets_the_call_and_nothing_else(self):
        door = self.start_stdio()
        door.caller.expect(QUESTION_LINE)
        door.caller.settle()
        self.assertEqual(door.caller.data, TOP + BLANK_BOARD_SHOWN + BOT + QUESTION_LINE)
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data, WHOLE_CALL)

    def test_without_a_console_the_screen_in_memory_can_be_watched(self):
        door = self.start_stdio()
        door.caller.expect(QUESTION_LINE)
        watcher = self.watcher_at_question(self.node.path)
        self.assertTrue(watcher.screen.row(25).startswith(STATUS))
        watcher.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data, WHOLE_CALL)
        self.assertEqual(watcher.wait(), 0)

    def test_the_local_screen_appears_on_the_console_named(self):
        door = self.start_stdio(console=True)
        door.caller.expect(QUESTION_LINE)
        door.local.expect_text("Would you like to enter a one-liner")
        door.local.expect_text(STATUS)
        self.assertTrue(door.local.row(25).startswith(STATUS))
        # And the watcher sees the very same screen.
        watcher = self.watcher_at_question(self.node.path)
        self.assert_same_screen(watcher.screen, door.local)
        # The sysop's keys on that console are local keys.
        door.local.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data, WHOLE_CALL)
        # The console is handed back as it was found.
        self.assertIn(b"\x1b[0m\x1b[?25h\x1b[25;1H", door.local.data)

    def test_a_refusal_before_the_line_opens_reaches_the_console_not_the_caller(self):
        # Written through the console device (the door does not draw its
        # screen yet), which is the sysop's terminal here, never the caller.
        for console in (False, True):
            with self.subTest(console=console):
                door = self.start_stdio(args=("NOSUCH.CFG",), console=console)
                self.assertEqual(door.wait(), 0)
                self.assertEqual(door.caller.data, b"")
                if console:
                    door.local.expect(b"Config file not found.")

    def test_a_console_that_cannot_be_opened_leaves_the_caller_served(self):
        door = self.start_stdio(env={"DOOR_CONSOLE": "/nonexistent/tty"})
        door.caller.expect(QUESTION_LINE)
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data, WHOLE_CALL)

    def test_a_console_beside_a_serial_line_takes_the_screen_off_standard_output(self):
        master, slave = pty.openpty()
        _set_winsize(slave, 25, 80)
        sysop = Side(master, "utf-8")
        self.addCleanup(sysop.close)
        self.addCleanup(os.close, slave)
        door = self.start(env={"DOOR_CONSOLE": os.ttyname(slave)})
        door.caller.expect(QUESTION_LINE)
        sysop.expect_text(STATUS)
        door.local.settle()
        self.assertEqual(door.local.data, b"")
        sysop.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data, WHOLE_CALL)


if __name__ == "__main__":
    main()
