"""Signals a node's door meets (a sysop's kill, a BBS that stops its
nodes, job control, a crash) at a prompt and during art: the door ends as
for a hang-up or goes on, and the sysop's terminal is always given back as
it was found, cursor shown."""

import os
import resource
import signal
import sys
import termios
import time

from dialogue import BLANK_BOARD, QUESTION, TEXT_PROMPT, LineDoor, reach
from harness import ZINDO, DoorTest, door_sys, main

ART_LINE = b"\x1b[1;34m" + b"\xb1" * 70 + b"\r\n"
ART = ART_LINE * 3000
WHERE = ("prompt", "art")
# The bytes that give the sysop's terminal back: plain colours, the cursor
# shown, the status row.
RESTORED = b"\x1b[0m\x1b[?25h\x1b[25;1H\r\n"
FULL_DRAW = b"\x1b[2J"

# A crash must not leave a core file in the node directory (a value of 1
# also keeps a core_pattern pipe from running).
_soft, _hard = resource.getrlimit(resource.RLIMIT_CORE)
resource.setrlimit(resource.RLIMIT_CORE, (min(1, _hard) if _hard != resource.RLIM_INFINITY else 1,
                                          _hard))


# A sanitized build reports these signals as crashes of its own; a signal
# sent from outside is none, and the door's own handling is the test.
SIGNALS_UNTOUCHED = {"ASAN_OPTIONS": ":".join(filter(None, (
    os.environ.get("ASAN_OPTIONS", ""), "handle_segv=0:handle_sigbus=0:handle_sigfpe=0"))),
    "UBSAN_OPTIONS": ":".join(filter(None, (
        os.environ.get("UBSAN_OPTIONS", ""), "handle_segv=0:handle_sigbus=0:handle_sigfpe=0")))}


def _fresh_terminal():
    """The modes a new pseudo-terminal starts in, which the sysop's terminal
    must be back in once the door has let it go."""
    master, slave = os.openpty()
    try:
        return termios.tcgetattr(master)
    finally:
        os.close(master)
        os.close(slave)


FRESH_TERMINAL = _fresh_terminal()


# Job control stops a process only in a process group with a parent in
# another group of the same session (a shell's job); the harness makes the
# door a session of its own, whose stop signals the kernel throws away. This
# parent puts the door in a group of its own as a shell does with a job, and
# ends as the door ends.
JOB_PARENT = """
import os, sys
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.execv(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(pid, pid)
except PermissionError:
    pass  # the child has set its group itself and gone on to exec
while True:
    _, status = os.waitpid(pid, os.WUNTRACED | os.WCONTINUED)
    if os.WIFEXITED(status):
        sys.exit(os.WEXITSTATUS(status))
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
"""


def job_of(parent_pid, timeout=5.0):
    """The pid of the door that JOB_PARENT started."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % name) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == parent_pid:
                return int(name)
        time.sleep(0.01)
    raise AssertionError("the door was not started")


def stopped(pid, timeout=5.0):
    """Waits until the process is stopped by job control."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open("/proc/%d/stat" % pid) as f:
            if f.read().rsplit(")", 1)[1].split()[0] == "T":
                return True
        time.sleep(0.01)
    return False


class SignalTest(DoorTest):
    copy_demo = False

    def setUp(self):
        super().setUp()
        self.node.write("ZINDO.CFG", "DOOR.SYS\r\n1\r\n0\r\n")
        self.node.write("DOOR.SYS", door_sys())
        self.node.write("TOP.ANS", b"TOP\r\n")
        self.node.write("BOT.ANS", b"BOT\r\n")
        self.node.write("ZINDO.DAT", BLANK_BOARD)

    def open_at(self, where, program=ZINDO, args=("ZINDO.CFG",), env=None):
        """A caller's door at the question, or in the middle of its art;
        returns the door and the caller's offset there."""
        self.node.write("TOP.ANS", ART if where == "art" else b"TOP\r\n")
        door = LineDoor(self.node, "pty", program=program, args=args, env=env)
        self.doors.append(door)
        if where == "art":
            at = door.caller.expect(ART_LINE * 10)
            self.assertNotIn(QUESTION, door.caller.data)
        else:
            at = reach(door, "question")
        return door, at

    def assert_terminal_given_back(self, door, since=0):
        self.assertEqual(termios.tcgetattr(door.local.master), FRESH_TERMINAL,
                         "the sysop's terminal is in its modes as found")
        door.local.expect(RESTORED, since=since, timeout=2)
        data = door.local.data
        self.assertGreater(data.rfind(b"\x1b[?25h"), data.rfind(b"\x1b[?25l"), "cursor shown")


class Signals(SignalTest):
    def test_interrupt_and_quit_end_the_door_as_a_hang_up_does(self):
        for sig in (signal.SIGINT, signal.SIGQUIT):
            for where in WHERE:
                with self.subTest(signal=sig.name, where=where):
                    door, _ = self.open_at(where)
                    door.signal(sig)
                    started = time.monotonic()
                    self.assertEqual(door.wait(timeout=5), 0)
                    self.assertLess(time.monotonic() - started, 1.0)
                    self.assertIn("(**CARRIER DROPPED**)", door.local.text())
                    self.assert_terminal_given_back(door)
                    self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)

    def test_user_signals_and_alarm_are_ignored(self):
        for sig in (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM):
            for where in WHERE:
                with self.subTest(signal=sig.name, where=where):
                    door, at = self.open_at(where)
                    door.signal(sig)
                    # The art goes on to its end, the question takes its answer.
                    at = door.caller.expect(QUESTION, since=at, timeout=20) if where == "art" else at
                    door.caller.type(b"Y\r")
                    door.caller.expect(TEXT_PROMPT, since=at, timeout=5)
                    self.assertIsNone(door.proc.poll())
                    if where == "art":
                        self.assertEqual(door.caller.data.count(ART_LINE), 3000)
                    door.hang_up()
                    self.assertEqual(door.wait(timeout=5), 0)
                    self.assert_terminal_given_back(door)

    def test_a_stop_gives_the_terminal_back_and_continuing_takes_it_again(self):
        for where in WHERE:
            with self.subTest(where=where):
                door, at = self.open_at(where, program=sys.executable,
                                        args=("-c", JOB_PARENT, ZINDO, "ZINDO.CFG"))
                pid = job_of(door.proc.pid)
                since = len(door.local.data)
                os.kill(pid, signal.SIGTSTP)
                self.assertTrue(stopped(pid), "the door stops")
                self.assert_terminal_given_back(door, since)
                since = len(door.local.data)
                os.kill(pid, signal.SIGCONT)
                # Raw again, and the whole screen drawn anew.
                door.local.expect(FULL_DRAW, since=since, timeout=5)
                attrs = termios.tcgetattr(door.local.master)
                self.assertEqual(attrs[3] & (termios.ICANON | termios.ECHO | termios.ISIG), 0)
                if where == "art":
                    at = door.caller.expect(QUESTION, since=at, timeout=20)
                door.caller.type(b"Y\r")
                door.caller.expect(TEXT_PROMPT, since=at, timeout=5)
                if where == "prompt":
                    door.local.expect_text("Enter your one-liner below")
                    door.local.settle()
                    self.assertTrue(door.local.row(25).endswith("Zindo v2.00b"), door.local.row(25))
                door.hang_up()
                self.assertEqual(door.wait(timeout=5), 0)
                self.assert_terminal_given_back(door)

    def test_a_fatal_signal_gives_the_terminal_back_first(self):
        for sig in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT):
            for where in WHERE:
                with self.subTest(signal=sig.name, where=where):
                    door, _ = self.open_at(where, env=SIGNALS_UNTOUCHED)
                    door.signal(sig)
                    # It still dies of the signal, as a crash does.
                    self.assertEqual(door.wait(timeout=5), -sig)
                    self.assert_terminal_given_back(door)


if __name__ == "__main__":
    main()
