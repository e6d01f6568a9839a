"""zindo-board, the sysop's tool, over a table of boards: the exact file
bytes after every change, what list and export show, the web page it
writes, and every kind of bad input, after which nothing has changed."""

import json
import os
import pty
import random
import re
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

from dialogue import BLANK_BOARD, board_bytes
from harness import BIN_DIR, main
from node_files import Holder

ZINDO_BOARD = os.path.join(BIN_DIR, "zindo-board")

# The code characters of colours 0 to 36.
CODES = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ["
# The PC's glyph for every byte, the control range included: what the tool
# shows for a byte of the board, whatever the byte is.
CONTROL_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
                  "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
                  "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


def glyphs(data):
    return "".join(CONTROL_GLYPHS[b] if b < 0x20 else "\u2302" if b == 0x7F
                   else bytes([b]).decode("cp437") for b in data)


def stored(colour, text):
    return b"\x03" + CODES[colour:colour + 1] + text


def lines_of(data, most=10):
    """The board's lines as every reader of it takes them: CR LF, LF or CR
    ends a line, a last line may lack its end, each line at most 4096 bytes;
    then ten of them, single blanks filling a short board."""
    lines = re.split(rb"\r\n|\r|\n", data)
    if lines and lines[-1] == b"":
        lines.pop()
    lines = [line[:4096] for line in lines][:most]
    return lines + [b" "] * (most - len(lines))


def shown(line):
    """A line's text as a caller sees it: each Ctrl-C and the code after it
    left out, a Ctrl-C at the end too."""
    out, i = b"", 0
    while i < len(line):
        if line[i] == 3:
            i += 2
            continue
        out += line[i:i + 1]
        i += 1
    return out


BOARDS = {
    "short": board_bytes([stored(9, b"Welcome"), stored(1, b"second"), stored(5, b"third")])[:-2],
    "twelve lines": board_bytes([stored(n % 37, b"line %d" % n) for n in range(1, 13)]),
    "blank lines": BLANK_BOARD,
    "colours 0-9": board_bytes([stored(n, b"colour %d" % n) for n in range(10)]),
    "colours 10-19": board_bytes([stored(n, b"colour %d" % n) for n in range(10, 20)]),
    "colours 20-29": board_bytes([stored(n, b"colour %d" % n) for n in range(20, 30)]),
    "colours 30-36": board_bytes([stored(n, b"colour %d" % n) for n in range(30, 37)] +
                                 [b" "] * 3),
    "code page 437": board_bytes([b"\x03" b"4\xc9\xcd\xcd\xbb caf\x82 \x9b\x9c\xe0\xff",
                                  b"\x01\x02\x7f no code", b"\x03" b"2\xb0\xb1\xb2\xdb",
                                  b"\x03\x03" b"X", b"ends in a code\x03"] + [b" "] * 5),
    "LF ends": b"\x031one\n\x032two\n",
}


class ToolTest(unittest.TestCase):
    def setUp(self):
        if not os.access(ZINDO_BOARD, os.X_OK):
            raise AssertionError("%s is not built" % ZINDO_BOARD)
        self.dir = tempfile.mkdtemp(prefix="zindo-tool-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.write("Bad.wrd", b"dog\r\nwarez\r\n")

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name="ZINDO.DAT"):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_tool(self, *args, env=None, as_user=None, cwd=None):
        full_env = dict(os.environ)
        for key in ("ZINDO_HTML", "ZINDO_LOCK_WAIT"):
            full_env.pop(key, None)
        full_env.update(env or {})
        preexec = None
        if as_user is not None:
            def preexec():
                os.setgroups([])
                os.setgid(as_user)
                os.setuid(as_user)
        return subprocess.run([ZINDO_BOARD] + [a if isinstance(a, (str, bytes)) else str(a)
                                               for a in args],
                              cwd=cwd or self.dir, env=full_env, capture_output=True, timeout=60,
                              preexec_fn=preexec)

    def ok(self, *args, **kwargs):
        done = self.run_tool(*args, **kwargs)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"")
        return done.stdout

    def refused(self, status, message, *args, usage=False, **kwargs):
        """The tool fails with `status` and says `message`: one line, or
        for a wrong command line (`usage`) that line and the usage text."""
        done = self.run_tool(*args, **kwargs)
        self.assertEqual(done.returncode, status, done.stderr)
        if usage:
            self.assertTrue(done.stderr.startswith(b"zindo-board: " + message + b"\n"
                                                   b"usage: zindo-board [--board PATH] COMMAND\n"),
                            done.stderr)
        else:
            self.assertEqual(done.stderr, b"zindo-board: " + message + b"\n")
        self.assertEqual(done.stdout, b"")
        return done


class Changes(ToolTest):
    def test_every_command_over_every_board_exact_bytes(self):
        for what, board in BOARDS.items():
            with self.subTest(board=what):
                ten = lines_of(board)
                steps = [
                    (("remove", "1"), ten[1:] + [b" "]),
                    (("remove", "10", "3", "3"), ten[:2] + ten[3:9] + [b" "] * 2),
                    (("add", "--colour", "4", "hi"), [stored(4, b"hi")] + ten[:9]),
                    (("add", "Grey by default"), [stored(0, b"Grey by default")] + ten[:9]),
                    (("add", "--colour=05", "--", "-two", "words"),
                     [stored(5, b"-two words")] + ten[:9]),
                    (("add", "--force", "--colour", "36", "hotdog"),
                     [stored(36, b"hotdog")] + ten[:9]),
                    (("clear",), [b" "] * 10),
                ]
                for args, after in steps:
                    self.write("ZINDO.DAT", board)
                    self.ok(*args)
                    self.assertEqual(self.read(), board_bytes(after), args)

    def test_every_colour_answer_stores_its_code(self):
        self.write("ZINDO.DAT", BLANK_BOARD)
        for n in range(37):
            for answer in {str(n), "%02d" % n}:
                self.ok("add", "--colour", answer, "colour %d" % n)
                self.assertEqual(self.read().split(b"\r\n")[0], stored(n, b"colour %d" % n))
        self.assertEqual(len(self.read().split(b"\r\n")), 11)

    def test_remove_tells_what_it_took(self):
        self.write("ZINDO.DAT", BOARDS["code page 437"])
        out = self.ok("remove", "4", "1")
        self.assertEqual(out.decode(), "removed 1: " + glyphs(b"\xc9\xcd\xcd\xbb caf\x82 \x9b\x9c\xe0\xff")
                         + "\nremoved 4: X\n")

    def test_the_board_is_found_in_any_case_and_through_links(self):
        os.mkdir(self.path("shared"))
        os.mkdir(self.path("node1"))
        self.write("shared/zindo.dat", BLANK_BOARD)
        os.symlink("../shared/zindo.dat", self.path("node1/ZINDO.DAT"))
        self.ok("add", "from the sysop", cwd=self.path("node1"))
        self.ok("--board", "SHARED/ZINDO.DAT", "add", "--colour", "2", "by path")
        self.assertEqual(self.read("shared/zindo.dat"),
                         board_bytes([stored(2, b"by path"), stored(0, b"from the sysop")] +
                                     [b" "] * 8))
        self.assertTrue(os.path.islink(self.path("node1/ZINDO.DAT")))
        self.assertTrue(os.path.exists(self.path("shared/ZINDO.LCK")))
        self.assertEqual(sorted(os.listdir(self.path("shared"))),
                         ["ZINDO.LCK", "ZINDO.LCT", "zindo.dat"])

    def test_an_empty_board_counts_as_ten_blank_lines(self):
        self.write("ZINDO.DAT", b"")
        self.ok("add", "first")
        self.assertEqual(self.read(), board_bytes([stored(0, b"first")] + [b" "] * 9))

    def test_the_boards_owner_group_and_mode_stay(self):
        if os.geteuid() != 0:
            self.skipTest("needs root, to give the board to another user")
        self.write("ZINDO.DAT", BLANK_BOARD)
        os.chown(self.path("ZINDO.DAT"), 65534, 65534)
        os.chmod(self.path("ZINDO.DAT"), 0o640)
        self.ok("add", "as root")
        st = os.stat(self.path("ZINDO.DAT"))
        self.assertEqual((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)), (65534, 65534, 0o640))

    def test_a_held_lock_fails_the_change_after_the_bound(self):
        self.write("ZINDO.DAT", BLANK_BOARD)
        with Holder(self.path("ZINDO.LCK"), os.O_RDONLY | os.O_CREAT):
            started = time.monotonic()
            self.refused(2, b"ZINDO.LCK: still held by another process after 0.5 s",
                         "add", "waits", env={"ZINDO_LOCK_WAIT": "0.5"})
            self.assertGreaterEqual(time.monotonic() - started, 0.5)
        self.assertEqual(self.read(), BLANK_BOARD)

    def test_a_change_rewrites_the_page_zindo_html_names(self):
        self.write("ZINDO.DAT", BOARDS["short"])
        env = {"ZINDO_HTML": self.path("board.html")}
        self.ok("remove", "2", env=env)
        self.assertEqual(self.read("board.html"), self.ok("html"))
        os.mkdir(self.path("dir.html"))
        done = self.run_tool("clear", env={"ZINDO_HTML": self.path("dir.html")})
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stderr, b"zindo-board: the board is changed, but not its page: " +
                         self.path("dir.html").encode() + b": not a regular file (a directory)\n")
        self.assertEqual(self.read(), BLANK_BOARD)


class Showing(ToolTest):
    BOARD = board_bytes([stored(4, b"hi"), b"plain", b" ", b"\x03", b"\x03a\x82t\xe9",
                         stored(16, b"white on cyan"), b"after it", stored(6, b"blinks"),
                         b"\x03" b"4a\x03" b"2b", b"\"quoted\" \\"])

    def test_list_plain_exact(self):
        self.write("ZINDO.DAT", self.BOARD)
        expected = (" 1   4  hi\n"
                    " 2   -  plain\n"
                    " 3   -   \n"
                    " 4   -  \n"
                    " 5   0  \u00e9t\u0398\n"
                    " 6  16  white on cyan\n"
                    " 7   -  after it\n"
                    " 8   6  blinks\n"
                    " 9   4  ab\n"
                    "10   -  \"quoted\" \\\n")
        self.assertEqual(self.ok("list").decode(), expected)  # not a terminal: plain
        self.assertEqual(self.ok("list", "--plain").decode(), expected)

    def test_list_on_a_terminal_in_the_callers_colours(self):
        self.write("ZINDO.DAT", self.BOARD)
        master, slave = pty.openpty()
        proc = subprocess.Popen([ZINDO_BOARD, "list"], cwd=self.dir, stdout=slave)
        os.close(slave)
        out = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        os.close(master)
        self.assertEqual(proc.wait(10), 0)
        rows = out.decode().split("\r\n")
        self.assertEqual(rows[0], " 1   4  \x1b[0;1;37;44mhi\x1b[0m")
        # A line without a code goes on in the colour before it, less a background.
        self.assertEqual(rows[6], " 7   -  \x1b[0mafter it\x1b[0m")
        self.assertEqual(rows[7], " 8   6  \x1b[0;1;5;31;40mblinks\x1b[0m")
        self.assertEqual(rows[8], " 9   4  \x1b[0;1;37;44ma\x1b[0;1;33;40mb\x1b[0m")

    def test_export_json(self):
        self.write("ZINDO.DAT", self.BOARD)
        lines = json.loads(self.ok("export", "--json"))
        self.assertEqual([line["number"] for line in lines], list(range(1, 11)))
        # Who wrote a line is known only from the side file, which this board has not.
        unknown = {"author": None, "system": None, "date": None, "msgid": None}
        self.assertEqual(lines[0], {"number": 1, "colour": 4, "foreground": "white",
                                    "background": "blue", "blink": False, "text": "hi",
                                    **unknown})
        self.assertEqual(lines[4]["text"], "\u00e9t\u0398")
        self.assertEqual(lines[4]["colour"], 0)
        self.assertEqual(lines[6], {"number": 7, "colour": None, "foreground": "grey",
                                    "background": "black", "blink": False, "text": "after it",
                                    **unknown})
        self.assertEqual(lines[7]["foreground"], "light red")
        self.assertTrue(lines[7]["blink"])
        self.assertEqual(lines[9]["text"], "\"quoted\" \\")
        for what, board in BOARDS.items():
            with self.subTest(board=what):
                self.write("ZINDO.DAT", board)
                lines = json.loads(self.ok("export", "--json"))
                self.assertEqual([line["text"] for line in lines],
                                 [glyphs(shown(line)) for line in lines_of(board)])
                for line, raw in zip(lines, lines_of(board)):
                    if raw[:1] == b"\x03" and len(raw) > 1 and raw[1:2] in CODES:
                        self.assertEqual(line["colour"], CODES.index(raw[1:2]))

    def test_html_to_a_file_or_standard_output(self):
        self.write("ZINDO.DAT", BOARDS["code page 437"])
        page = self.ok("html")
        self.assertTrue(page.startswith(b"<!DOCTYPE html>\n"))
        self.assertEqual(self.ok("html", "-o", self.path("page.html")), b"")
        self.assertEqual(self.read("page.html"), page)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("page.html")).st_mode),
                         0o666 & ~self.umask())
        self.refused(2, b"TOP.ANS: No such file or directory", "html", "--art")
        self.write("TOP.ANS", b"")
        self.write("BOT.ANS", b"bottom\r\n")
        self.refused(2, b"TOP.ANS: empty", "html", "--art")
        self.write("TOP.ANS", b"\x1b[1;33mtop\r\n")
        art = self.ok("html", "--art")
        self.assertIn(b"<span class=\"f14 b0\">top</span>\n", art)
        self.assertIn(b"bottom</span>\n</pre>", art)

    @staticmethod
    def umask():
        mask = os.umask(0)
        os.umask(mask)
        return mask


class BadInput(ToolTest):
    def assert_unchanged(self, board, *commands, status, message, **kwargs):
        for args in commands:
            with self.subTest(args=args):
                self.refused(status, message, *args, **kwargs)
                if board is not None:
                    self.assertEqual(self.read(), board)
                self.assertFalse([n for n in os.listdir(self.dir) if ".new." in n])

    def test_usage_errors_change_nothing(self):
        board = BOARDS["colours 0-9"]
        self.write("ZINDO.DAT", board)
        # A command line of the wrong shape: what is wrong, then the usage.
        wrong_calls = [
            (("remove",), b"remove needs the numbers of the lines to take off"),
            (("add",), b"add needs the line's text"),
            (("add", "--colour"), b"--colour needs a colour from 0 to 36"),
            (("list", "--colour"), b"list takes --plain only, not --colour"),
            (("export",), b"export takes --json"),
            (("html", "-o"), b"-o needs a file"),
            (("clear", "now"), b"clear takes nothing more"),
            (("frobnicate",), b"unknown command frobnicate"),
            ((), b"no command given"),
            (("--board",), b"--board needs a path"),
        ]
        for args, message in wrong_calls:
            self.assert_unchanged(board, args, status=1, message=message, usage=True)
        # A text or a value refused: one line that says which and why.
        refused_values = [
            (("remove", "0"), b"remove takes line numbers from 1 to 10, not 0"),
            (("remove", "11"), b"remove takes line numbers from 1 to 10, not 11"),
            (("remove", "2", "x"), b"remove takes line numbers from 1 to 10, not x"),
            (("add", "x" * 79), b"the line has 79 characters; a one-liner holds 78 at most"),
            (("add", "--colour", "37", "x"), b"a colour is a number from 0 to 36, not 37"),
            (("add", "--colour", "", "x"), b"a colour is a number from 0 to 36, not "),
            (("add", "a hotDOG stand"),
             b"\"dog\" is not allowed in a one-liner (Bad.wrd line 1); "
             b"--force adds it all the same"),
            (("add", "a \u2500 line"), "\"\u2500\" (U+2500) is not a character a caller can "
             "type at the board (it takes letters, digits, the blank, ?.,';:][}{=+-_)(*&^%$#@!\\|/ "
             "and code page 437's accented letters and signs)".encode()),
            (("add", "a ~ line"), b"\"~\" (U+007E) is not a character a caller can type at the "
             b"board (it takes letters, digits, the blank, ?.,';:][}{=+-_)(*&^%$#@!\\|/ and code "
             b"page 437's accented letters and signs)"),
            (("add", "snow \u2603"), "\"\u2603\" (U+2603) has no code page 437 form".encode()),
            (("add", b"bad \xc3("), b"the text is not UTF-8 (byte 5 is 0xC3)"),
            (("add", "tab\there"), b"U+0009 has no code page 437 form"),
        ]
        for args, message in refused_values:
            self.assert_unchanged(board, args, status=1, message=message)
        # What the board's editor takes, the tool takes: a BBS address, a
        # date, letters and signs above 127 as their code page 437 bytes.
        self.ok("add", "telnet://bbs.example.org 12/25 caf\u00e9 \u00f1 \u00a35 \u03c0")
        self.assertEqual(self.read().split(b"\r\n")[0],
                         stored(0, b"telnet://bbs.example.org 12/25 caf\x82 \xa4 \x9c5 \xe3"))
        # 78 characters fit.
        self.ok("add", "x" * 78)
        self.assertEqual(self.read().split(b"\r\n")[0], stored(0, b"x" * 78))

    def test_blank_lines_of_bad_wrd_forbid_nothing(self):
        board = BOARDS["colours 0-9"]
        self.write("ZINDO.DAT", board)
        # Blank lines at the top, between the words, of blanks only and at the end.
        self.write("Bad.wrd", b"\r\nspam\r\n   \r\nwarez\r\n\r\n")
        self.assert_unchanged(board, ("add", "cheap WAREZ"), status=1,
                              message=b"\"warez\" is not allowed in a one-liner (Bad.wrd line 4); "
                                      b"--force adds it all the same")
        self.ok("add", "Hello, world!")
        self.assertEqual(self.read().split(b"\r\n")[0], stored(0, b"Hello, world!"))

    def test_a_missing_board_is_not_made(self):
        for args in (("list",), ("remove", "1"), ("add", "x"), ("clear",), ("html",),
                     ("export", "--json")):
            with self.subTest(args=args):
                self.refused(2, b"ZINDO.DAT: No such file or directory", *args)
                self.assertEqual(os.listdir(self.dir), ["Bad.wrd"])

    def test_a_directory_board(self):
        os.mkdir(self.path("ZINDO.DAT"))
        self.assert_unchanged(None, ("list",), ("remove", "1"), ("add", "x"), ("clear",),
                              ("html",), ("export", "--json"), status=2,
                              message=b"ZINDO.DAT: not a regular file (a directory)")
        self.assertEqual(os.listdir(self.path("ZINDO.DAT")), [])

    def test_an_unreadable_board(self):
        os.chmod(self.dir, 0o777)
        self.write("ZINDO.DAT", BLANK_BOARD)
        os.chmod(self.path("ZINDO.DAT"), 0o000)
        # Root reads any file: the tool runs as nobody then.
        user = 65534 if os.geteuid() == 0 else None
        self.assert_unchanged(BLANK_BOARD, ("list",), ("remove", "1"), ("add", "x"), ("clear",),
                              ("html",), status=2, message=b"ZINDO.DAT: Permission denied",
                              as_user=user)

    def test_an_unreadable_forbidden_word_list(self):
        os.chmod(self.dir, 0o777)
        self.write("ZINDO.DAT", BLANK_BOARD)
        os.chmod(self.path("ZINDO.DAT"), 0o666)
        os.chmod(self.path("Bad.wrd"), 0o000)
        user = 65534 if os.geteuid() == 0 else None
        self.assert_unchanged(BLANK_BOARD, ("add", "x"), status=2,
                              message=b"Bad.wrd: Permission denied (--force adds the line "
                              b"without the list)", as_user=user)
        self.ok("add", "--force", "x", as_user=user)

    def test_a_binary_board(self):
        rng = random.Random(15)
        board = bytes(rng.randrange(256) for _ in range(64 * 1024))
        self.write("ZINDO.DAT", board)
        listed = self.ok("list", "--plain").decode()
        rows = listed.split("\n")
        self.assertEqual(len(rows), 11)
        self.assertEqual(rows[-1], "")
        self.assertFalse([c for c in listed if ord(c) < 0x20 and c != "\n"],
                         "nothing reaches the terminal as a control")
        json.loads(self.ok("export", "--json"))
        self.ok("remove", "1")
        self.assertEqual(self.read(), board_bytes(lines_of(board)[1:] + [b" "]))

    def test_a_huge_board(self):
        head = board_bytes([stored(n, b"line %d" % n) for n in range(10)])
        board = head + (b"y" * 99 + b"\n") * 200000  # 20 MB
        self.write("ZINDO.DAT", board)
        started = time.monotonic()
        self.assertEqual(self.ok("list").count(b"\n"), 10)
        page = self.ok("html")
        rows = page[page.index(b"<pre>") + 5:page.index(b"</pre>")]
        self.assertEqual(rows.count(b"\n"), 1000, "the page has its bound")
        self.ok("add", "on top")
        self.assertEqual(self.read(), board_bytes([stored(0, b"on top")] + lines_of(head)[:9]))
        self.assertLess(time.monotonic() - started, 20)


if __name__ == "__main__":
    main()
