"""The sysop watching a running node from another terminal with zindo-watch,
and the sysop's screen when the caller is the door's standard input and
output, as BBS packages on Linux start a native door."""

import os
import pty
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import termios
import time

from dialogue import BLANK_BOARD_SHOWN, BOT, QUESTION_LINE, TOP, declined_call, small_node
from harness import (STATUS, ZINDO, DoorTest, Node, Side, StdioDoor, Watcher, _set_winsize,
                     door_sys, exact_differences, fresh_terminal_modes, main)

# Everything a caller who answers N gets: what the door sends and no more.
WHOLE_CALL = declined_call()


# A server that listens where a door would, as another user could in a
# shared node directory, and shows a screen of its own: a password prompt.
# Argument 1 the directory, 2 the pid its socket is named for (0: its own).
# It prints "ready" once listening; when its standard input closes it
# prints how many bytes its watchers sent it, and ends.
FAKE_SERVER = r"""
import os, select, socket, sys
directory, named = sys.argv[1], int(sys.argv[2]) or os.getpid()
path = os.path.join(directory, "zindo-%d.watch" % named)
server = socket.socket(socket.AF_UNIX)
server.bind(path)
os.chmod(path, 0o666)
server.listen(4)
print("ready", flush=True)
text = b"Enter sysop password:".ljust(80)
cells = b"".join(bytes([text[c] if r == 0 else 32, 7, 0]) for r in range(25) for c in range(80))
body = b"F" + cells + bytes([1, 22, 1])
got, conns = 0, []
while True:
    ready, _, _ = select.select([server, sys.stdin] + conns, [], [], 10)
    if sys.stdin in ready:
        break
    if server in ready:
        conn, _ = server.accept()
        try:
            conn.sendall(len(body).to_bytes(4, "big") + body)
            conns.append(conn)
        except OSError:  # the watcher went at once
            conn.close()
    for conn in conns[:]:
        if conn in ready:
            try:
                data = conn.recv(4096)
            except OSError:
                data = b""
            got += len(data)
            if not data:
                conns.remove(conn)
os.unlink(path)
print(got, flush=True)
"""


class FakeServer:
    """FAKE_SERVER run in `directory`, as the user `uid` when given."""

    def __init__(self, directory, named=0, uid=None):
        extra = {"user": uid, "group": uid, "extra_groups": []} if uid is not None else {}
        self.proc = subprocess.Popen([sys.executable, "-c", FAKE_SERVER, directory, str(named)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, **extra)
        assert self.proc.stdout.readline() == b"ready\n"

    def bytes_received(self):
        """Ends the server; how many bytes its watchers sent it."""
        self.proc.stdin.close()
        count = int(self.proc.stdout.readline())
        self.proc.stdout.close()
        self.proc.wait(5)
        return count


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

    def test_a_watcher_that_stops_reading_is_told_it_was_dropped_and_the_door_goes_on(self):
        door = self.start()
        door.caller.expect(QUESTION_LINE)
        watcher = self.watcher_at_question(self.node.path)
        watcher.proc.send_signal(signal.SIGSTOP)
        door.caller.type(b"Y\r")
        door.caller.expect(b"Enter your one-liner below")
        # Every key a new screen for the stopped watcher, until its socket
        # is full and the door's limit of 5 seconds without a byte taken
        # has passed.
        started = time.monotonic()
        while time.monotonic() - started < 7.0:
            door.caller.type(b"a")
            time.sleep(0.05)
            door.caller.type(b"\x08")
            time.sleep(0.05)
        watcher.proc.send_signal(signal.SIGCONT)
        self.assertEqual(watcher.wait(), 0)
        self.assertIn(b"zindo-watch: door %d dropped this watcher because it stopped reading; "
                      b"the door is still running\r\n" % door.proc.pid, watcher.screen.data)
        self.assertNotIn(b"has ended", watcher.screen.data)
        self.assertIsNone(door.proc.poll())
        door.hang_up()
        self.assertEqual(door.wait(), 0)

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


class StrangersAndCrowds(WatchTest):
    def assert_refused(self, watcher, says):
        self.assertEqual(watcher.wait(), 1)
        self.assertIn(says, watcher.screen.data)
        self.assertNotIn(b"password", watcher.screen.data.lower())

    def test_a_server_of_another_user_is_refused_before_anything_is_shown(self):
        if os.geteuid() != 0:
            self.skipTest("needs root: the stranger's server runs as another user (nobody)")
        shared = tempfile.mkdtemp(prefix="zindo-shared-")
        self.addCleanup(shutil.rmtree, shared, True)
        os.chmod(shared, 0o1777)  # a node directory every node's user may write
        fake = FakeServer(shared, uid=65534)
        try:
            # Root watching: the most a stranger could hope to fool.
            watcher = self.watch(shared, fake.proc.pid)
            watcher.type(b"secret\r")
            self.assert_refused(watcher, b"cannot watch door %d: " % fake.proc.pid)
            self.assertIn(b"is served by a process of user 65534, neither yours nor root's: "
                          b"refused, nothing shown or sent", watcher.screen.data)
        finally:
            self.assertEqual(fake.bytes_received(), 0, "no key reached the stranger")

    def test_a_server_under_another_process_name_is_refused(self):
        # This user's own process, listening under the name of another live
        # process (the test's): not the door it says it is.
        fake = FakeServer(self.node.path, named=os.getpid())
        try:
            watcher = self.watch(self.node.path)
            watcher.type(b"secret\r")
            self.assert_refused(watcher, b"zindo-%d.watch is served by process %d, not by door "
                                b"%d: refused, nothing shown or sent"
                                % (os.getpid(), fake.proc.pid, os.getpid()))
        finally:
            self.assertEqual(fake.bytes_received(), 0)

    def test_four_watchers_that_never_read_do_not_keep_the_sysop_out(self):
        door = self.start()
        door.caller.expect(QUESTION_LINE)
        path = os.path.join(self.node.path, "zindo-%d.watch" % door.proc.pid)
        idle = []
        for _ in range(4):
            sock = socket.socket(socket.AF_UNIX)
            sock.connect(path)
            self.addCleanup(sock.close)
            idle.append(sock)
            time.sleep(0.15)  # taken in, in this order
        # The fifth, the sysop, gets the screen and the door takes its keys.
        watcher = self.watcher_at_question(self.node.path)
        self.assert_same_screen(watcher.screen, door.local)
        # The first to come, silent longest, made room; the others still wait.
        hung_up = []
        for sock in idle:
            sock.setblocking(False)
            ended = False
            try:
                while sock.recv(65536):
                    pass
                ended = True
            except BlockingIOError:
                pass
            hung_up.append(ended)
        self.assertEqual(hung_up, [True, False, False, False])
        watcher.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data, WHOLE_CALL)
        self.assertEqual(watcher.wait(), 0)

    def test_a_stranger_at_the_doors_own_socket_name_is_cleared_and_reported(self):
        self.node.write("precious", b"the sysop's own file")
        # Planted before the door listens: the shell's pid is the door's.
        for what, plant in (("link", 'ln -s precious "zindo-$$.watch"'),
                            ("socket", sys.executable + ' -c "import os, socket; '
                             "socket.socket(socket.AF_UNIX).bind('zindo-%d.watch' % os.getppid())\"")):
            with self.subTest(planted=what):
                self.node.remove("DEBUG.MUL")
                door = self.start(program="/bin/sh",
                                  args=("-c", plant + ' && exec "$0" ZINDO.CFG', ZINDO))
                door.caller.expect(QUESTION_LINE)
                name = "zindo-%d.watch" % door.proc.pid
                self.assertTrue(stat.S_ISSOCK(os.lstat(os.path.join(self.node.path, name)).st_mode))
                self.assertEqual(self.node.read("precious"), b"the sysop's own file")
                notice = ("%s was a link, not this door's socket: removed" % name if what == "link"
                          else "%s was a socket left from before, not this door's socket: removed"
                          % name)
                # On the sysop's screen as the door starts, and in the log.
                # The sysop's terminal is read apart from the caller's line:
                # once it shows the question, it has had the notice too.
                door.local.expect_text("Would you like to enter a one-liner")
                for word in notice.split():
                    self.assertIn(word.encode(), door.local.data)
                self.assertTrue(self.node.read("DEBUG.MUL").startswith(
                    notice.encode() + b".  Zindo v2.00b Date >"), self.node.read("DEBUG.MUL"))
                watcher = self.watcher_at_question(self.node.path)
                watcher.type(b"N\r")
                self.assertEqual(door.wait(), 0)
                self.assertEqual(watcher.wait(), 0)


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
