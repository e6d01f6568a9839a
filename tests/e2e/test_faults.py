"""The door under faults, on every kind of line: callers hanging up at every
prompt and in the middle of output, signals, nodes posting at the same
moment, nodes killed while saving, and a megabyte of noise from the modem."""

import os
import random
import select
import signal
import termios
import time

from dialogue import BLANK_BOARD, PAUSE_PROMPT, LineDoor, reach, small_node
from harness import DoorTest, door_sys, fresh_terminal_modes, main

# What the board's text takes: the editor's default set, the slash, and
# code page 437's letters and signs above 127.
ALLOWED = (set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890 ?.,';:][}{=+-_)(*&^%$#@!\\|/")
           | set(range(0x80, 0xB0)) | set(range(0xE0, 0xFF)))
CODES = set(b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[")
LINE_KINDS = ("pty", "socket", "com0")

# The modes the sysop's terminal must be back in when the door has ended.
FRESH_TERMINAL = fresh_terminal_modes()


class FaultTest(DoorTest):
    copy_demo = False

    def setUp(self):
        super().setUp()
        self.prepare(self.node)

    def prepare(self, node, kind="pty"):
        small_node(node.write, door_sys(port="COM0:" if kind == "com0" else "COM1:"),
                   files=(("Bad.wrd", b"dog\r\n"), ("ZINDO.DAT", BLANK_BOARD)))

    def open_door(self, kind, node=None, top=None):
        node = node or self.node
        self.prepare(node, kind)
        if top is not None:
            node.write("TOP.ANS", top)
        door = LineDoor(node, kind)
        self.doors.append(door)
        return door


class HangUps(FaultTest):
    PROMPTS = ("question", "editor", "pause", "colour", "choice")

    def assert_quick_clean_end(self, door, terminal_before):
        started = time.monotonic()
        self.assertEqual(door.wait(timeout=5), 0)
        self.assertLess(time.monotonic() - started, 1.0)
        self.assertEqual(termios.tcgetattr(door.local.master), terminal_before,
                         "the sysop's terminal is put back as it was")
        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)

    def test_far_end_closes_at_every_prompt(self):
        for kind in LINE_KINDS:
            for where in self.PROMPTS:
                with self.subTest(line=kind, prompt=where):
                    door = self.open_door(kind)
                    before = FRESH_TERMINAL
                    reach(door, where)
                    time.sleep(0.05)
                    door.hang_up()
                    self.assert_quick_clean_end(door, before)

    def test_sighup_and_sigterm_at_every_prompt(self):
        for kind in LINE_KINDS:
            for sig, where in zip((signal.SIGHUP, signal.SIGTERM) * 3, self.PROMPTS):
                with self.subTest(line=kind, signal=sig, prompt=where):
                    door = self.open_door(kind)
                    before = FRESH_TERMINAL
                    reach(door, where)
                    door.signal(sig)
                    self.assert_quick_clean_end(door, before)

    def test_hang_up_during_art(self):
        for kind in LINE_KINDS:
            with self.subTest(line=kind):
                door = self.open_door(kind, top=(b"\x1b[1;34m" + b"\xb1" * 70 + b"\r\n") * 30000)
                before = FRESH_TERMINAL
                door.caller.expect(b"\xb1" * 70 + b"\r\n")
                door.hang_up()
                self.assert_quick_clean_end(door, before)


class SharedBoard(FaultTest):
    def post_all(self, doors, texts):
        for door, text in zip(doors, texts):
            door.choice_at = reach(door, "choice", text=text, colour=b"1")
        for door in doors:  # every caller accepts at the same moment
            door.caller.type(b"\r")
        for door in doors:
            door.caller.expect(PAUSE_PROMPT, since=door.choice_at)
            door.close()

    def test_sixteen_nodes_posting_at_once(self):
        for round_ in range(3):
            kind = LINE_KINDS[round_ % len(LINE_KINDS)]
            with self.subTest(round=round_, line=kind):
                # Eight first: all eight must be on the board.
                self.prepare(self.node, kind)
                doors = [LineDoor(self.node, kind) for _ in range(8)]
                self.doors.extend(doors)
                self.post_all(doors, [b"r%d first %d" % (round_, n) for n in range(8)])
                board = self.node.read("ZINDO.DAT").split(b"\r\n")
                self.assertEqual(len(board), 11)
                self.assertEqual(sorted(board[:8]),
                                 sorted(b"\x031r%d first %d" % (round_, n) for n in range(8)))
                # Then sixteen: the board holds ten of them, each once.
                doors = [LineDoor(self.node, kind) for _ in range(16)]
                self.doors.extend(doors)
                texts = [b"r%d second %d" % (round_, n) for n in range(16)]
                self.post_all(doors, texts)
                board = self.node.read("ZINDO.DAT").split(b"\r\n")
                self.assertEqual(len(board), 11)
                self.assertEqual(board[-1], b"")
                self.assertEqual(len(set(board[:10])), 10)
                self.assertTrue(set(board[:10]) <= {b"\x031" + t for t in texts})

    def test_node_killed_while_saving_two_hundred_times(self):
        rng = random.Random(1995)
        board = BLANK_BOARD
        self.node.write("ZINDO.DAT", board)
        for attempt in range(200):
            kind = LINE_KINDS[attempt % len(LINE_KINDS)]
            self.node.write("DOOR.SYS", door_sys(port="COM0:" if kind == "com0" else "COM1:"))
            door = LineDoor(self.node, kind)
            self.doors.append(door)
            reach(door, "choice")
            door.caller.type(b"\r")
            time.sleep(rng.uniform(0, 0.004))
            door.proc.send_signal(signal.SIGKILL)
            door.proc.wait()
            door.close()
            new = self.node.read("ZINDO.DAT")
            lines = new.split(b"\r\n")
            self.assertEqual(len(lines), 11, new)
            self.assertEqual(lines[-1], b"")
            self.assertIn(new, (board, b"\x033a line\r\n" + b"".join(
                line + b"\r\n" for line in board.split(b"\r\n")[:9])))
            board = new
        leftovers = [n for n in os.listdir(self.node.path) if n.startswith("ZINDO.DAT.new.")]
        self.assertLessEqual(len(leftovers), 1, "a later save clears what a killed one left")


class Noise(FaultTest):
    def peak_memory_kib(self, pid):
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def feed(self, door, noise):
        """Writes the noise as fast as the door takes it, until it is all
        sent or the door has ended (noise may well answer N, or post and
        leave); returns the peak resident memory seen meanwhile, in KiB."""
        peak, sent = 0, 0
        # Non-blocking: a door that has ended takes nothing more, and a
        # blocking write would wait for it forever.
        os.set_blocking(door.caller.master, False)
        while sent < len(noise) and door.proc.poll() is None:
            _, ready, _ = select.select([], [door.caller.master], [], 0.1)
            if ready:
                try:
                    sent += os.write(door.caller.master, noise[sent:sent + 4096])
                except BlockingIOError:
                    pass
                except OSError:
                    break
            try:
                peak = max(peak, self.peak_memory_kib(door.proc.pid))
            except OSError:
                break
        return peak

    def test_a_megabyte_of_random_bytes_at_each_prompt(self):
        rng = random.Random(20261222)
        for where in ("question", "editor", "colour", "choice"):
            for enter in (False, True):
                with self.subTest(prompt=where, enter=enter):
                    self.noise_at(rng, where, enter)

    def noise_at(self, rng, where, enter):
        door = self.open_door("pty")
        reach(door, where)
        noise = bytes(rng.getrandbits(8) for _ in range(1 << 20))
        # Flow control bytes would hold the door's output for as long
        # as the noise says; the line's own handshaking is not the test.
        noise = noise.replace(b"\x13", b"\x11")
        if not enter:
            # Without an Enter the prompt itself takes the whole megabyte.
            noise = noise.replace(b"\r", b"x")
        peak = self.feed(door, noise)
        if not enter:
            self.assertIsNone(door.proc.poll(), "the prompt still waits for Enter")
        if not os.environ.get("ZINDO_SANITIZED"):  # the sanitizer's own memory is no measure
            self.assertLess(peak, 16 * 1024, "resident memory stays bounded")
        door.hang_up()
        self.assertEqual(door.wait(timeout=10), 0)
        lines = self.node.read("ZINDO.DAT").split(b"\r\n")
        self.assertEqual(len(lines), 11)
        for line in lines[:10]:
            if line != b" ":
                self.assertEqual(line[0], 3)
                self.assertIn(line[1], CODES)
                self.assertTrue(set(line[2:]) <= ALLOWED, line)
        self.node.write("ZINDO.DAT", BLANK_BOARD)


if __name__ == "__main__":
    main()
