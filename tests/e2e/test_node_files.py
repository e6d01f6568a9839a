"""Links, FIFOs, devices and directories where the board, its lock and
DEBUG.MUL should be, a full disk and a file size limit. Only a plain file at
the end of the board's links is ever replaced, nothing outside the board is
written, no door waits for good, and a save that cannot be made is told to
the caller, the sysop and DEBUG.MUL."""

import os
import shutil
import stat
import subprocess
import tempfile
import types

from dialogue import BLANK_BOARD, QUESTION
from harness import ZINDO, door_sys, main
from node_files import NodeTest, board_bytes, read_plain, tool, write


class FullDisk(NodeTest):
    LONG_BOARD = board_bytes([b"\x031" + b"x" * 40] * 10)  # 440 bytes

    def test_a_file_size_limit_fails_the_save_visibly(self):
        """ulimit -f: the rewrite stops at the limit (SIGXFSZ must not kill the door)."""
        self.node.write("ZINDO.DAT", self.LONG_BOARD)
        door = self.open_door(program=tool("/usr/bin/prlimit", "util-linux"),
                              args=("--fsize=256", ZINDO, "ZINDO.CFG"))
        self.assert_refused(door, self.post(door), "ZINDO.DAT: File too large")
        self.assertEqual(self.node.read("ZINDO.DAT"), self.LONG_BOARD)
        self.assertEqual(self.no_leftovers(self.node.path), [])

    def test_a_full_disk_fails_the_save_visibly(self):
        if os.geteuid() != 0:
            self.skipTest("needs root, to mount a small tmpfs (the size limit test covers the rest)")
        path = self.node.path
        subprocess.run([tool("/usr/bin/mount", "mount"), "-t", "tmpfs", "-o", "size=64k",
                        "tmpfs", path], check=True)
        self.addCleanup(shutil.rmtree, path, True)
        self.addCleanup(subprocess.run, ["/usr/bin/umount", path], check=True)
        self.prepare(path)
        # The log's page is already there, so its record still fits.
        write(os.path.join(path, "DEBUG.MUL"), b"an older record\r\n")
        write(os.path.join(path, "ZINDO.LCK"), b"")
        filler = os.open(os.path.join(path, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while os.write(filler, b"\0" * 4096) > 0:
                pass
        except OSError:
            pass  # full
        finally:
            os.close(filler)
        door = self.open_door()
        self.assert_refused(door, self.post(door), "ZINDO.DAT: No space left on device")
        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)
        self.assertTrue(self.node.read("DEBUG.MUL").startswith(b"an older record\r\n"))
        self.assertEqual(self.no_leftovers(path), [])


class LinksAndSpecialFiles(NodeTest):
    def site(self):
        """A node directory beside a shared one and one elsewhere."""
        root = tempfile.mkdtemp(prefix="zindo-site-")
        self.addCleanup(shutil.rmtree, root, True)
        for sub in ("node", "node/sub", "shared", "elsewhere"):
            os.mkdir(os.path.join(root, sub))
        self.prepare(os.path.join(root, "node"), board=None)
        return root

    def test_the_board_and_its_lock_behind_links_and_as_special_files(self):
        root_only = os.geteuid() == 0

        def device(s):
            # As root a device of our own stands in for /dev/null, which
            # a door running as root must never replace.
            if root_only:
                os.mknod(s + "/shared/null", 0o666 | stat.S_IFCHR, os.makedev(1, 3))
                os.symlink("../shared/null", s + "/node/ZINDO.DAT")
                return "../shared/null"
            os.symlink("/dev/null", s + "/node/ZINDO.DAT")
            return "/dev/null"

        # what, set-up (returns the board's real place or the refusal's
        # subject), "saved" or the refusal's reason, what must still hold after.
        cases = (
            ("an empty board behind a link",
             lambda s: (write(s + "/shared/ZINDO.DAT", b""),
                        os.symlink("../shared/ZINDO.DAT", s + "/node/ZINDO.DAT")),
             "saved", "shared/ZINDO.DAT",
             lambda s: self.assertEqual(os.readlink(s + "/node/ZINDO.DAT"), "../shared/ZINDO.DAT")),
            ("a chain of links, relative and absolute hops",
             lambda s: (write(s + "/shared/board", BLANK_BOARD),
                        os.symlink("sub/link2", s + "/node/ZINDO.DAT"),
                        os.symlink(s + "/shared/hop3", s + "/node/sub/link2"),
                        os.symlink("board", s + "/shared/hop3")),
             "saved", "shared/board",
             lambda s: self.assertEqual(
                 [os.readlink(s + p) for p in ("/node/ZINDO.DAT", "/node/sub/link2", "/shared/hop3")],
                 ["sub/link2", s + "/shared/hop3", "board"])),
            ("a FIFO behind the link",
             lambda s: (os.mkfifo(s + "/shared/fifo"), os.symlink("../shared/fifo", s + "/node/ZINDO.DAT")),
             "../shared/fifo: not a regular file (a FIFO)", None,
             lambda s: self.assertTrue(stat.S_ISFIFO(os.lstat(s + "/shared/fifo").st_mode))),
            ("a device behind the link", device, "%s: not a regular file (a character device)", None,
             lambda s: self.assertTrue(stat.S_ISCHR(os.lstat(
                 s + "/shared/null" if root_only else "/dev/null").st_mode))),
            ("a directory behind the link",
             lambda s: (os.mkdir(s + "/shared/dir"), os.symlink("../shared/dir", s + "/node/ZINDO.DAT")),
             "../shared/dir: not a regular file (a directory)", None,
             lambda s: self.assertTrue(os.path.isdir(s + "/shared/dir"))),
            ("a FIFO as the board", lambda s: os.mkfifo(s + "/node/ZINDO.DAT"),
             "ZINDO.DAT: not a regular file (a FIFO)", None,
             lambda s: self.assertTrue(stat.S_ISFIFO(os.lstat(s + "/node/ZINDO.DAT").st_mode))),
            ("a loop of links",
             lambda s: (os.symlink("loop", s + "/node/ZINDO.DAT"), os.symlink("ZINDO.DAT", s + "/node/loop")),
             "ZINDO.DAT: more than 16 links to follow", None,
             lambda s: self.assertTrue(os.path.islink(s + "/node/loop"))),
            ("the lock a link",
             lambda s: (write(s + "/node/ZINDO.DAT", BLANK_BOARD),
                        os.symlink("../elsewhere/ZINDO.LCK", s + "/node/ZINDO.LCK")),
             "ZINDO.LCK: not a regular file (a link)", None,
             lambda s: (self.assertEqual(os.listdir(s + "/elsewhere"), []),
                        self.assertEqual(read_plain(s + "/node/ZINDO.DAT"), BLANK_BOARD))),
            ("the lock a FIFO",
             lambda s: (write(s + "/node/ZINDO.DAT", BLANK_BOARD), os.mkfifo(s + "/node/ZINDO.LCK")),
             "ZINDO.LCK: not a regular file (a FIFO)", None,
             lambda s: self.assertEqual(read_plain(s + "/node/ZINDO.DAT"), BLANK_BOARD)),
            ("the lock a directory",
             lambda s: (write(s + "/node/ZINDO.DAT", BLANK_BOARD), os.mkdir(s + "/node/ZINDO.LCK")),
             "ZINDO.LCK: not a regular file (a directory)", None,
             lambda s: self.assertEqual(read_plain(s + "/node/ZINDO.DAT"), BLANK_BOARD)),
        )
        for what, setup, outcome, place, check in cases:
            with self.subTest(case=what):
                s = self.site()
                made = setup(s)
                node = types.SimpleNamespace(path=s + "/node")
                door = self.open_door(node)
                door.caller.expect(QUESTION, timeout=5)  # nothing at the board's name holds the door
                at = self.post(door)
                if outcome == "saved":
                    self.assert_saved(door, at, os.path.join(s, place))
                else:
                    self.assert_refused(door, at, outcome % made if "%s" in outcome else outcome)
                check(s)
                self.assertEqual(self.no_leftovers(s + "/node") + self.no_leftovers(s + "/shared"), [])

    def test_debug_mul_as_a_link_or_a_fifo_is_not_written_and_holds_no_exit(self):
        """A fatal error (an unaccepted speed) writes DEBUG.MUL and ends the door."""
        cases = (
            ("a link", lambda s: os.symlink("../elsewhere/log", s + "/node/DEBUG.MUL"), "a link"),
            ("a FIFO nobody reads", lambda s: os.mkfifo(s + "/node/DEBUG.MUL"), "a FIFO"),
            ("a FIFO someone reads", lambda s: (os.mkfifo(s + "/node/DEBUG.MUL"), os.open(
                s + "/node/DEBUG.MUL", os.O_RDONLY | os.O_NONBLOCK))[1], "a FIFO"),
        )
        for what, setup, kind in cases:
            with self.subTest(case=what):
                s = self.site()
                self.prepare(s + "/node", door_sys_bytes=door_sys(baud=14400, dte=14400))
                write(s + "/elsewhere/log", b"kept\r\n")
                reader = setup(s)
                door = self.open_door(types.SimpleNamespace(path=s + "/node"))
                self.assertEqual(door.wait(timeout=5), 0)
                text = door.local.text()
                self.assertIn("Error Initializing Port!", text)
                self.assertIn("Cannot write the log, DEBUG.MUL: not a regular file (%s)" % kind, text)
                self.assertEqual(read_plain(s + "/elsewhere/log"), b"kept\r\n")
                if isinstance(reader, int):
                    self.assertEqual(os.read(reader, 100), b"", "nothing went into the FIFO")
                    os.close(reader)


if __name__ == "__main__":
    main()
