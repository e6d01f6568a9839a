"""The board's lock and its temporary file under attack: another process
holding ZINDO.LCK (even through a read-only open), a racer at the temporary
board's name, and nodes of two users in one group-writable directory. No
display waits for the lock, no save runs without it, a caller who leaves
while it waits ends the door at once, and no line is lost untold."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
import types

from dialogue import (BLANK_BOARD, BLANK_BOARD_SHOWN, BOT, NOT_SAVED, PAUSE_PROMPT, QUESTION,
                      reach)
from harness import ZINDO, main
from node_files import (NO_DATA, PLAIN_TOP, TEMP_PREFIX, Holder, NodeTest, board_after, read_plain,
                        tool, write)


class ForeignLock(NodeTest):
    """Anyone who can open ZINDO.LCK can take the lock, even read-only."""

    HOLDERS = (("an exclusive open", os.O_RDWR | os.O_CREAT), ("a read-only open", os.O_RDONLY))

    def hold(self, flags):
        lock = os.path.join(self.node.path, "ZINDO.LCK")
        if not os.path.exists(lock):
            write(lock, b"")
        return Holder(lock, flags)

    def test_the_board_shows_and_the_post_fails_visibly_after_the_bound(self):
        for what, flags in self.HOLDERS:
            with self.subTest(holder=what):
                self.node.remove("DEBUG.MUL")
                self.node.write("ZINDO.DAT", BLANK_BOARD)
                with self.hold(flags):
                    door = self.open_door(env={"ZINDO_LOCK_WAIT": "1"})
                    door.caller.expect(QUESTION, timeout=5)  # the first display takes no lock
                    at = self.post(door)
                    started = time.monotonic()
                    door.caller.expect(NOT_SAVED, since=at)
                    waited = time.monotonic() - started
                    self.assertGreaterEqual(waited, 0.9)
                    self.assertLess(waited, 4.0)
                    self.assert_refused(door, at, "ZINDO.LCK: still held by another process after 1 s")
                    self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)
                # Once it is let go, the next caller's line goes on the board.
                door = self.open_door(env={"ZINDO_LOCK_WAIT": "1"})
                self.assert_saved(door, self.post(door), os.path.join(self.node.path, "ZINDO.DAT"))

    def test_a_missing_board_shows_blank_at_once_and_the_first_save_makes_it(self):
        for what, flags in self.HOLDERS:
            with self.subTest(holder=what):
                self.node.remove("ZINDO.DAT")
                with self.hold(flags):
                    # The lock would be waited for far longer than the test waits.
                    door = self.open_door(env={"ZINDO_LOCK_WAIT": "20"})
                    door.caller.expect(QUESTION, timeout=5)
                    self.assertTrue(door.caller.data.startswith(PLAIN_TOP + BLANK_BOARD_SHOWN + BOT),
                                    door.caller.data[:200])
                    self.assertFalse(self.node.exists("ZINDO.DAT"), "nothing written")
                    at = self.post(door)
                    time.sleep(0.3)
                    self.assertNotIn(PAUSE_PROMPT, door.caller.data[at:], "the save waits for the lock")
                # Let go: the waiting save makes the board, its line on top.
                self.assertNotIn(NO_DATA, door.caller.data)
                self.assert_saved(door, at, os.path.join(self.node.path, "ZINDO.DAT"))
                self.assertFalse(self.node.exists("DEBUG.MUL"))

    def test_a_caller_who_leaves_while_the_save_waits_ends_the_door_at_once(self):
        for what, flags in self.HOLDERS:
            for how in ("hang-up", "SIGTERM"):
                with self.subTest(holder=what, ending=how):
                    self.node.write("ZINDO.DAT", BLANK_BOARD)
                    with self.hold(flags):
                        door = self.open_door()  # the save would wait 30 s
                        at = self.post(door)
                        time.sleep(0.5)
                        self.assertIsNone(door.proc.poll(), "the save is waiting for the lock")
                        self.assertNotIn(NOT_SAVED, door.caller.data[at:])
                        started = time.monotonic()
                        if how == "hang-up":
                            door.hang_up()
                        else:
                            door.signal(15)
                        self.assertEqual(door.wait(timeout=5), 0)
                        self.assertLess(time.monotonic() - started, 1.0)
                        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)


# Another user's process in the node directory (argv: the directory, the
# victim's file, the name the temporary board used to have, "fifo" or
# "link"): keeps its link or FIFO at that name, putting it back the moment a
# cleanup takes it away and swapping it in when a door made a file there, and
# swaps every new temporary file it sees for a link or a FIFO.
RACER = r"""
import os, stat, sys
path, victim, planted, kind = sys.argv[1:]
prefix = os.path.basename(planted).rstrip("0123456789")
def put(name, fifo):
    try:
        os.mkfifo(name) if fifo else os.symlink(victim, name)
    except OSError:
        pass
turn = 0
while True:
    try:
        if stat.S_ISREG(os.lstat(planted).st_mode):
            os.unlink(planted)
            put(planted, kind == "fifo")
    except FileNotFoundError:
        put(planted, kind == "fifo")
    except OSError:
        pass
    for name in os.listdir(path):
        full = os.path.join(path, name)
        if name.startswith(prefix) and full != planted:
            try:
                if stat.S_ISREG(os.lstat(full).st_mode):
                    os.unlink(full)
                    turn += 1
                    put(full, turn % 2 == 0)
            except OSError:
                pass
"""


class TemporaryName(NodeTest):
    def test_a_racer_at_the_temporary_name_wins_nothing_in_fifty_tries(self):
        """A racer keeps a link to a victim's file, or a FIFO, at the name the
        temporary board had until now (the pid was in it), planting it again
        whenever a stale-file cleanup took it away, and swaps every new
        temporary file it sees for a link or a FIFO. A win: the victim's
        file written or its mode changed, or a door held up."""
        victims = tempfile.mkdtemp(prefix="zindo-victims-")
        self.addCleanup(shutil.rmtree, victims, True)

        saved = refused = 0
        wins = []
        for batch in range(5):
            runs = []
            racers = []
            for i in range(10):
                n = batch * 10 + i
                node = types.SimpleNamespace(path=tempfile.mkdtemp(prefix="zindo-e2e-"))
                self.addCleanup(shutil.rmtree, node.path, True)
                self.prepare(node.path)
                victim = os.path.join(victims, "victim%d" % n)
                write(victim, b"precious", 0o600)
                door = self.open_door(node)
                planted = os.path.join(node.path, TEMP_PREFIX + str(door.proc.pid))
                racer = subprocess.Popen([sys.executable, "-c", RACER, node.path, victim, planted,
                                          "fifo" if n % 2 == 0 else "link"])
                self.addCleanup(racer.kill)
                racers.append(racer)
                runs.append((n, door, node, victim))
            ats = [self.post(door, b"try %d" % n) for n, door, _, _ in runs]
            for (n, door, node, victim), at in zip(runs, ats):
                try:
                    told = self.after_save(door, at)
                except AssertionError as held:
                    wins.append("try %d: %s" % (n, held))
                    continue
                with open(victim, "rb") as f:
                    if f.read() != b"precious" or stat.S_IMODE(os.stat(victim).st_mode) != 0o600:
                        wins.append("try %d: the victim's file was written" % n)
                        continue
                if told:
                    refused += 1
                elif read_plain(os.path.join(node.path, "ZINDO.DAT")) == board_after(b"try %d" % n):
                    saved += 1
                else:
                    wins.append("try %d: the board is not what the door said it saved" % n)
            for racer in racers:
                racer.kill()
                racer.wait()
            for n, door, node, victim in runs:
                door.close()
        print("%d saved, %d refused and told" % (saved, refused))
        self.assertEqual(wins, [])


class Crowd(NodeTest):
    """More nodes than the board has lines, all accepting at the same moment:
    they wait in the lock's queue one behind another."""

    NODES = 32

    def test_a_crowd_posting_at_once_is_told_the_truth_and_leaves_the_lock_free(self):
        board_tool = os.path.join(os.path.dirname(ZINDO), "zindo-board")
        if not os.access(board_tool, os.X_OK):
            raise AssertionError("%s is not built" % board_tool)
        doors = [self.open_door() for _ in range(self.NODES)]
        texts = [b"crowd %d" % n for n in range(self.NODES)]
        ats = [reach(door, "choice", text=text) for door, text in zip(doors, texts)]
        # Every board a reader sees meanwhile: a save made on a board another
        # node had replaced would put a second line on top of the same one.
        seen = set()
        stop = threading.Event()

        def reader():
            while not stop.is_set():
                seen.add(self.node.read("ZINDO.DAT"))

        watcher = threading.Thread(target=reader)
        watcher.start()
        try:
            for door in doors:
                door.caller.type(b"\r")
            for door, at in zip(doors, ats):
                self.assertFalse(self.after_save(door, at, timeout=30),
                                 "told the line was not saved")
        finally:
            stop.set()
            watcher.join()
        above = {}
        for snapshot in seen:
            lines = snapshot.split(b"\r\n")[:10]
            for newer, older in zip(lines, lines[1:]):
                if older.startswith(b"\x033crowd"):
                    self.assertEqual(above.setdefault(older, newer), newer,
                                     "two lines were put on top of %r" % older)
        for door in doors:
            door.caller.type(b"\r")
            self.assertEqual(door.wait(), 0)
        board = self.node.read("ZINDO.DAT").split(b"\r\n")
        self.assertEqual(len(board), 11)
        self.assertEqual(len(set(board[:10])), 10, board)
        self.assertTrue(set(board[:10]) <= set(b"\x033" + t for t in texts), board)
        self.assertFalse(self.node.exists("DEBUG.MUL"))
        self.assertEqual(self.no_leftovers(self.node.path), [])
        # Nobody holds the lock once they have gone: one try is enough.
        done = subprocess.run([board_tool, "add", "after the crowd"], cwd=self.node.path,
                              env=dict(os.environ, ZINDO_LOCK_WAIT="0"), capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)


class TwoUsers(NodeTest):
    """Nodes running under two uids in one group-writable directory, as a
    BBS that gives each node its own user does."""

    UIDS = (64101, 64102)
    GID = 64100

    def test_two_users_posting_a_hundred_times_lose_no_line(self):
        if os.geteuid() != 0:
            self.skipTest("needs root, to run the nodes under two test uids with setpriv")
        setpriv = tool("/usr/bin/setpriv", "util-linux")
        os.chown(self.node.path, 0, self.GID)
        os.chmod(self.node.path, 0o2770)
        self.node.remove("ZINDO.DAT")  # made by whichever node comes first
        for round_ in range(10):
            with self.subTest(round=round_):
                doors = []
                for n in range(10):
                    uid = self.UIDS[n % 2]
                    doors.append(self.open_door(
                        kind="socket", program=setpriv,
                        args=("--reuid=%d" % uid, "--regid=%d" % self.GID, "--clear-groups",
                              ZINDO, "ZINDO.CFG")))
                texts = [b"r%d uid %d n%d" % (round_, self.UIDS[n % 2], n) for n in range(10)]
                ats = [reach(door, "choice", text=text) for door, text in zip(doors, texts)]
                for door in doors:  # every caller accepts at the same moment
                    door.caller.type(b"\r")
                for door, at in zip(doors, ats):
                    self.assertFalse(self.after_save(door, at), "told the line was not saved")
                    door.close()
                board = self.node.read("ZINDO.DAT").split(b"\r\n")
                self.assertEqual(len(board), 11)
                self.assertEqual(sorted(board[:10]), sorted(b"\x033" + t for t in texts))
        self.assertEqual(self.no_leftovers(self.node.path), [])
        self.assertFalse(self.node.exists("DEBUG.MUL"))


if __name__ == "__main__":
    main()
