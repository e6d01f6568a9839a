"""Start-up as the BBS meets it: the command tail, the configuration file,
the drop file, the line, and every refusal on the way."""

import os
import re
import socket
import subprocess
import termios
import time

from dialogue import QUESTION
from harness import BIN_DIR, DATE_TIME, ZINDO, Door, DoorTest, door_sys, main, without_door_settings


class SocketInputDoor(Door):
    """The door with a socket on standard input and the sysop's terminal on
    standard output and error: a BBS that handed a caller over and named no
    line."""

    def __init__(self, node, sock, **kwargs):
        self._input = sock
        super().__init__(node, **kwargs)

    def _spawn(self, node, program, args, terminal, env, pass_fds=()):
        self.node = node
        self.proc = subprocess.Popen(
            [program] + list(args), cwd=node.path, stdin=self._input, stdout=terminal,
            stderr=terminal, env=env, start_new_session=True, close_fds=True, pass_fds=pass_fds)


class Refusals(DoorTest):
    def local_text(self, door):
        return door.local.text()

    def assert_refused(self, door, *rows):
        self.assertEqual(door.wait(), 0)
        for text in rows:
            self.assertIn(text, self.local_text(door))
        self.assertEqual(door.caller.data, b"", "nothing may reach the caller")

    def test_empty_or_blank_command_line(self):
        for args in ((), ("   ",)):
            with self.subTest(args=args):
                door = self.start(args=args)
                self.assert_refused(door, "Config file not found.")

    def test_usage_names_every_setting_and_ends_its_last_line(self):
        # Run by hand with no argument, output to a pipe: the text as it
        # goes to standard output, the shell's prompt on a line of its own.
        done = subprocess.run([ZINDO], cwd=self.node.path, env=without_door_settings(),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=10)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout, b"\r\n".join([
            b"Config file not found.",
            b"",
            b"usage: zindo CONFIGPATH   (run in the node directory that holds DOOR.SYS)",
            b"       zindo --help       this text; zindo --version: the version",
            b"  DOOR_LINE             line for any port, COM0: too: a tty's path, stdio,",
            b"                        fd:N, tcp:HOST:PORT or door32; telnet: before any",
            b"                        but door32 (telnet:stdio) speaks telnet on it",
            b"  DOOR_COM1..DOOR_COM4  line for COM1..COM4 when DOOR_LINE is unset, in any",
            b"                        form DOOR_LINE takes (default /dev/ttyS0..3); DOOR_COM1",
            b"                        is also the serial port of a DOOR32.SYS comm type 1",
            b"  DOOR_CONSOLE          terminal for the local screen; zindo-watch attaches",
            b"  DOOR_CHARSET=utf8     the caller's terminal speaks UTF-8",
            b"  BBSDEV_DRP=path       the caller's BBSDEV.DRP, read instead of DOOR.SYS; its",
            b"                        line and encoding too, unless DOOR_LINE names a line",
            b"  DOOR_IDLE_LIMIT=secs  send an idle caller back after that long (300; 0: never)",
            b"  DOOR_TELNET_LOG=file  append each window size a telnet client reports",
            b"  ZINDO_LOCK_WAIT=secs  how long a save waits for the board's lock (30)",
            b"  ZINDO_HTML=file       web page of the board, rewritten after each post",
            b""]))

    def test_help_and_version_of_every_program(self):
        # Asked by hand: the usage or the version on standard output, exit 0,
        # nothing else, nothing written in the directory (a configuration
        # file, a node directory or a board is never called either).
        version = b"2.00b\n"
        cases = [
            ("zindo", "--help", b"usage: zindo CONFIGPATH   (run in the node directory that "
                                b"holds DOOR.SYS)\n       zindo --help "),
            ("zindo", "--version", b"zindo " + version),
            ("zindo-watch", "--help", b"usage: zindo-watch NODEDIR [PID]"),
            ("zindo-watch", "--version", b"zindo-watch " + version),
            ("zindo-board", "--help", b"usage: zindo-board [--board PATH] COMMAND\n"),
            ("zindo-board", "--version", b"zindo-board " + version),
        ]
        before = sorted(os.listdir(self.node.path))
        for program, arg, start in cases:
            with self.subTest(program=program, arg=arg):
                done = subprocess.run([os.path.join(BIN_DIR, program), arg], cwd=self.node.path,
                                      env=without_door_settings(), stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=10)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertTrue(done.stdout.startswith(start), done.stdout)
                if arg == "--version":
                    self.assertEqual(done.stdout, start)
                else:
                    self.assertTrue(done.stdout.endswith(b"\n"), done.stdout)
                    self.assertNotIn(b"\r", done.stdout)
                    self.assertNotIn(b"Config file not found", done.stdout)
        self.assertEqual(sorted(os.listdir(self.node.path)), before)

    def test_missing_configuration_file(self):
        door = self.start(args=("NOSUCH.CFG",))
        self.assert_refused(door, "Config file not found.")

    def test_empty_configuration_file_is_deleted(self):
        self.node.write("EMPTY.CFG", b"")
        door = self.start(args=("EMPTY.CFG",))
        self.assert_refused(door, "Config file not found.")
        self.assertFalse(self.node.exists("EMPTY.CFG"))

    def test_drop_file_other_than_door_sys(self):
        self.node.write("ZINDO.CFG", b"C:\\BBS\\DORINFO1.DEF\r\n1\r\n0\r\n")
        door = self.start()
        self.assert_refused(door, "Unsupported drop file, C:\\BBS\\DORINFO1.DEF\nDOOR.SYS ONLY!")

    def test_door_sys_missing(self):
        self.node.remove("DOOR.SYS")
        door = self.start()
        self.assert_refused(door, "DOOR.SYS not found Error!")
        log = self.node.read("DEBUG.MUL")
        self.assertRegex(log, rb"\ADOOR.SYS not found Error!" + DATE_TIME + rb"\Z")

    def test_unaccepted_speed(self):
        self.node.write("DOOR.SYS", door_sys(baud=14400, dte=14400))
        door = self.start()
        self.assert_refused(door, "Error Initializing Port!")
        self.assertRegex(self.node.read("DEBUG.MUL"),
                         rb"\AInvalid Baudrate Error!  Zindo v2.00b" + DATE_TIME + rb"\Z")

    def test_port_that_cannot_be_opened(self):
        self.node.write("DOOR.SYS", door_sys())
        door = self.start(env={"DOOR_COM1": "/dev/zindo-no-such-line"})
        self.assertEqual(door.wait(), 0)
        self.assertIn("Error Initializing Port!", door.local.text())
        log = self.node.read("DEBUG.MUL")
        self.assertIn(b"/dev/zindo-no-such-line: No such file or directory", log)
        self.assertRegex(log, rb"Zindo v2.00b" + DATE_TIME + rb"\Z")

    def test_unwritable_debug_log_still_ends_cleanly(self):
        self.node.remove("DOOR.SYS")
        os.mkdir(os.path.join(self.node.path, "DEBUG.MUL"))
        door = self.start()
        self.assertEqual(door.wait(), 0)
        self.assertIn("DOOR.SYS not found Error!", door.local.text())


class StartedSessions(DoorTest):
    def setUp(self):
        super().setUp()
        # Art that does not clear the screen, so the local debug line stays.
        self.node.write("TOP.ANS", b"\x1b[1;33mtop\r\n")
        self.node.write("TOP.ASC", b"top\r\n")
    def test_lower_case_command_line_finds_mixed_case_file(self):
        os.rename(os.path.join(self.node.path, "ZINDO.CFG"),
                  os.path.join(self.node.path, "Zindo.Cfg"))
        door = self.start(args=("zindo.cfg",), remote=False)
        door.local.expect_text("Would you like to enter a one-liner")
        door.kill()

    def test_path_resolved_without_regard_to_case(self):
        sub = os.path.join(self.node.path, "Node1")
        os.mkdir(sub)
        os.rename(os.path.join(self.node.path, "ZINDO.CFG"), os.path.join(sub, "zindo.cfg"))
        door = self.start(args=(os.path.join(self.node.path, "NODE1", "ZINDO.CFG"),), remote=False)
        door.local.expect_text("Would you like to enter a one-liner")
        door.kill()

    def test_local_session_debug_line_and_status_line(self):
        door = self.start(remote=False)
        door.local.expect_text("Would you like to enter a one-liner")
        door.local.settle()
        self.assertIn("DEBUG: Luseransi = -1", door.local.text())
        status = door.local.row(25)
        self.assertTrue(status.startswith("Sysop \u2502 (LOCAL) \u2502 59 Min. \u2502")
                        or status.startswith("Sysop \u2502 (LOCAL) \u2502 60 Min. \u2502"), status)
        self.assertTrue(status.endswith("Zindo v2.00b"), status)

    def test_remote_caller_line_opened_at_locked_speed(self):
        self.node.write("DOOR.SYS", door_sys(baud=38400, dte=57600))
        door = self.start()
        door.caller.expect(QUESTION)
        attrs = termios.tcgetattr(door.caller.master)
        self.assertEqual(attrs[4], termios.B57600)
        # The caller's line is a pseudo-terminal: no flow control on it,
        # whatever the speed (a Ctrl-S would stop the door's output).
        self.assertEqual(attrs[2] & termios.CRTSCTS, 0)
        self.assertEqual(attrs[0] & (termios.IXON | termios.IXOFF), 0)
        door.local.expect_text("DEBUG: Luseransi = -1")
        self.assertNotIn(b"DEBUG", door.caller.data)

    def test_unlocked_speed_opens_at_connect_speed(self):
        # Line 5 written as the letter N reads 0.
        data = door_sys(baud=38400, dte=0).replace(b"\r\n0\r\nY\r\n", b"\r\nN\r\nY\r\n", 1)
        self.node.write("DOOR.SYS", data)
        door = self.start()
        door.caller.expect(QUESTION)
        self.assertEqual(termios.tcgetattr(door.caller.master)[4], termios.B38400)

    def test_connect_speed_zero_is_local_even_with_a_port(self):
        self.node.write("DOOR.SYS", door_sys(port="COM2:", baud=0, dte=19200))
        door = self.start(env={"DOOR_COM2": "/dev/zindo-no-such-line"})
        door.local.expect_text("Would you like to enter a one-liner")
        self.assertEqual(door.caller.data, b"")
        self.assertFalse(self.node.exists("DEBUG.MUL"))

    def test_a_local_login_with_the_consoles_speed_is_quiet(self):
        # The sysop at the console, as Mystic, Telegard and WWIV write it:
        # COM0: (or COM0) with the console's speed, the door on the sysop's
        # terminal. A local session: no record, no idle limit, the time
        # limit as ever.
        logins = [
            ("Mystic", door_sys(port="COM0:", baud=38400, dte=38400, seconds=5)),
            ("Telegard", door_sys(port="COM0:", baud=19200, dte=0, seconds=5)),
            ("WWIV", door_sys(port="COM0", baud=38400, dte=38400, seconds=5).replace(b"\r\n",
                                                                                     b"\n")),
        ]
        for package, dropfile in logins:
            with self.subTest(package):
                self.node.remove("DEBUG.MUL")
                self.node.write("DOOR.SYS", dropfile)
                door = self.start(env={"DOOR_IDLE_LIMIT": ""})
                door.local.expect_text("Would you like to enter a one-liner")
                door.local.type(b"Y\r")
                door.local.expect_text("Enter your one-liner below")
                self.assertEqual(door.wait(timeout=15), 0)
                self.assertIn("Time Has EXPIRED", door.local.text())
                self.assertNotIn("Idle time limit reached", door.local.text())
                self.assertFalse(self.node.exists("DEBUG.MUL"))
                self.assertEqual(door.caller.data, b"")

    def test_no_line_for_a_caller_handed_over_is_said_and_the_limits_hold(self):
        # COM0: without DOOR_LINE, or a first line that names no port, with
        # the caller's socket on standard input: nobody can be heard, the
        # record says which DOOR_LINE fits, and the call still ends.
        for port in ("COM0:", "\x01garbage\xff"):
            for limit in ("time", "idle"):
                with self.subTest(port=port, limit=limit):
                    self.node.remove("DEBUG.MUL")
                    self.node.write("DOOR.SYS", door_sys(port=port, baud=38400, dte=38400,
                                                         seconds=5 if limit == "time" else 2700))
                    bbs, caller = socket.socketpair()
                    door = SocketInputDoor(
                        self.node, bbs, remote=False,
                        env={"DOOR_IDLE_LIMIT": "2"} if limit == "idle" else None)
                    self.doors.append(door)
                    bbs.close()
                    door.local.expect_text("Would you like to enter a one-liner")
                    started = time.monotonic()
                    # The sysop's own session shows (LOCAL); this one shows
                    # the caller's speed as it always did.
                    door.local.expect_text("38400 Baud")
                    self.assertRegex(self.node.read("DEBUG.MUL"), re.compile(
                        rb"\ANo line given for a remote caller at 38400 baud \(port 0 names none; "
                        rb"set DOOR_LINE=telnet:stdio\): running as a local session\.  Zindo v2\.00b"
                        + DATE_TIME + rb"\Z"))
                    if limit == "time":
                        # Standard input is read as the keyboard: into the
                        # watched editor.
                        caller.sendall(b"Y\r")
                        door.local.expect_text("Enter your one-liner below")
                    self.assertEqual(door.wait(timeout=15), 0)
                    took = time.monotonic() - started
                    if limit == "time":
                        self.assertIn("Time Has EXPIRED", door.local.text())
                        self.assertLess(took, 9.0)
                    else:
                        self.assertIn("Idle time limit reached", door.local.text())
                        self.assertLess(took, 4.0)
                    caller.close()

    def test_door_sys_from_a_linux_package(self):
        # LF line ends, COM1 without a colon, lower-case file name.
        self.node.remove("DOOR.SYS")
        self.node.write("door.sys", door_sys(port="COM1").replace(b"\r\n", b"\n"))
        door = self.start()
        door.caller.expect(QUESTION)

    def test_plain_caller_gets_no_escape_byte(self):
        self.node.write("DOOR.SYS", door_sys(graphics="NG"))
        door = self.start()
        door.caller.expect(QUESTION)
        door.caller.settle()
        self.assertNotIn(b"\x1b", door.caller.data)
        door.local.expect_text("DEBUG: Luseransi =  0")


if __name__ == "__main__":
    main()
