"""zindo-board on a live board: eight nodes post over their lines while the
sysop's tool adds lines and takes the top one off in a loop. Every line
that was not taken off on purpose is on the board, and whoever reads the
board at any moment reads ten well-formed lines."""

import collections
import os
import re
import subprocess
import threading

from dialogue import BLANK_BOARD, reach
from harness import BIN_DIR, main
from node_files import NodeTest

ZINDO_BOARD = os.path.join(BIN_DIR, "zindo-board")
NODES = 8
ROUNDS = 3
WELL_FORMED = re.compile(rb"(( |\x03[0-9A-Z\[][ -~]+)\r\n){10}\Z")


def texts(board):
    """The lines that are not blank, without their colour codes."""
    return [line[2:] for line in board.split(b"\r\n")[:10] if line != b" "]


class LiveBoard(NodeTest):
    def tool(self, *args):
        done = subprocess.run([ZINDO_BOARD] + list(args), cwd=self.node.path,
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_posts_survive_the_sysops_changes(self):
        if not os.access(ZINDO_BOARD, os.X_OK):
            raise AssertionError("%s is not built" % ZINDO_BOARD)
        board_path = os.path.join(self.node.path, "ZINDO.DAT")
        for round_ in range(ROUNDS):
            with self.subTest(round=round_):
                self.node.write("ZINDO.DAT", BLANK_BOARD)
                doors = [self.open_door() for _ in range(NODES)]
                posts = [b"node %d %d" % (round_, n) for n in range(NODES)]
                ats = [reach(door, "choice", text=text) for door, text in zip(doors, posts)]

                added, removed, torn, failed = [], [], [], []
                stop = threading.Event()

                def sysop():
                    i = 0
                    try:
                        while not stop.is_set() or i < 4:
                            text = b"tool %d %d" % (round_, i)
                            self.tool("add", "--colour", "2", text)
                            added.append(text)
                            out = self.tool("remove", "1")
                            taken = re.fullmatch(rb"removed 1: (.*)\n", out, re.S)
                            if not taken:
                                raise AssertionError("remove said %r" % out)
                            if taken.group(1) != b" ":
                                removed.append(taken.group(1))
                            i += 1
                    except Exception as e:  # told to the test's own thread
                        failed.append(e)

                def reader():
                    while not stop.is_set():
                        with open(board_path, "rb") as f:
                            board = f.read()
                        if not WELL_FORMED.match(board):
                            torn.append(board)

                threads = [threading.Thread(target=sysop), threading.Thread(target=reader)]
                for thread in threads:
                    thread.start()
                try:
                    for door in doors:  # all accept at the same moment
                        door.caller.type(b"\r")
                    for door, at in zip(doors, ats):
                        self.assertFalse(self.after_save(door, at, timeout=30),
                                         "a caller was told the post failed")
                finally:
                    stop.set()
                    for thread in threads:
                        thread.join(60)
                for door in doors:
                    door.close()

                board = self.node.read("ZINDO.DAT")
                self.assertEqual(failed, [])
                self.assertEqual(torn, [], "a reader saw a board that was not ten lines")
                self.assertRegex(board, WELL_FORMED)
                expected = collections.Counter(posts + added)
                expected.subtract(removed)
                self.assertEqual(collections.Counter(texts(board)), +expected)
                kept = [p for p in posts if p not in removed]
                self.assertEqual(sorted(p for p in texts(board) if p.startswith(b"node")),
                                 sorted(kept))
                self.assertGreaterEqual(len(added), 4)



if __name__ == "__main__":
    main()
