"""The board as a web page: the door's own page (ZINDO_HTML) after a
caller's post is byte for byte the page zindo-board makes, and a real
browser, Debian's chromium run headless, shows it in the door's colours,
80 columns wide, with the board's text."""

import html.parser
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

from dialogue import QUESTION, board_bytes
from harness import BIN_DIR, DEMO_NODE, colour_of, main, need
from node_files import NodeTest

ZINDO_BOARD = os.path.join(BIN_DIR, "zindo-board")
CODES = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ["

# The PC's colours as the page draws them.
WHITE = (0xFF, 0xFF, 0xFF)
RED = (0xAA, 0x00, 0x00)
BLUE = (0x00, 0x00, 0xAA)
CYAN = (0x00, 0xAA, 0xAA)
GREEN = (0x00, 0xAA, 0x00)
YELLOW = (0xFF, 0xFF, 0x55)
BLACK = (0, 0, 0)


def stored(colour, text):
    return b"\x03" + CODES[colour:colour + 1] + text


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG, as
    chromium writes its screenshots."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour_type in (2, 6) and interlace == 0, body
        elif kind == b"IDAT":
            idat += body
    bpp = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, bpp)])
        prev = line
    return width, height, rows


def extent(rows, colour):
    """(left, top, right, bottom) of every pixel of that colour, or None."""
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if pixel == colour:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


class PreText(html.parser.HTMLParser):
    """The text of the page's <pre>, entities decoded."""

    def __init__(self):
        super().__init__()
        self.inside = False
        self.text = ""

    def handle_starttag(self, tag, attrs):
        self.inside = self.inside or tag == "pre"

    def handle_endtag(self, tag):
        if tag == "pre":
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.text += data


class PageCells(html.parser.HTMLParser):
    """The page's cells, row by row: (glyph, PC foreground, PC background)."""

    def __init__(self):
        super().__init__()
        self.rows = [[]]
        self.pen = None
        self.inside = False

    def handle_starttag(self, tag, attrs):
        if tag == "pre":
            self.inside = True
        elif tag == "span":
            classes = dict(attrs)["class"].split()
            self.pen = (int(classes[0][1:]), int(classes[1][1:]))

    def handle_endtag(self, tag):
        if tag == "span":
            self.pen = None
        elif tag == "pre":
            self.inside = False

    def handle_data(self, data):
        if not self.inside:
            return
        for char in data:
            if char == "\n":
                self.rows.append([])
            else:
                self.rows[-1].append((char,) + self.pen)


# The PC's eight base colours by the names a terminal emulator gives them.
PC_NAMES = ("black", "blue", "green", "cyan", "red", "magenta", "brown", "white")


class Browser:
    def __init__(self, test):
        need("chromium", "chromium")
        self.test = test
        self.home = tempfile.mkdtemp(prefix="zindo-chromium-")
        test.addCleanup(shutil.rmtree, self.home, True)

    def run(self, page, *args):
        profile = tempfile.mkdtemp(dir=self.home)
        command = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile]
        if os.geteuid() == 0:
            command.append("--no-sandbox")  # chromium refuses root otherwise
        env = dict(os.environ, HOME=self.home)
        done = subprocess.run(command + list(args) + ["file://" + page], env=env,
                              capture_output=True, timeout=120, cwd=self.home)
        self.test.assertEqual(done.returncode, 0, done.stderr[-2000:])
        return done.stdout

    def screenshot(self, page, width, height):
        shot = os.path.join(self.home, "shot.png")
        self.run(page, "--window-size=%d,%d" % (width, height), "--screenshot=" + shot)
        return read_png(shot)

    def dom(self, page):
        return self.run(page, "--dump-dom").decode("utf-8")


class DoorsPage(NodeTest):
    def test_the_doors_page_is_the_tools_page_byte_for_byte(self):
        self.node.write("ZINDO.DAT", board_bytes([stored(9, b"older"), b"\xc9\xcd\xbb"] +
                                                 [b" "] * 8))
        page = os.path.join(self.node.path, "www", "board.html")
        os.mkdir(os.path.dirname(page))
        door = self.open_door(env={"ZINDO_HTML": page})
        self.assert_saved(door, self.post(door, b"on the web"),
                          os.path.join(self.node.path, "ZINDO.DAT"), b"on the web",
                          self.node.read("ZINDO.DAT"))
        with open(page, "rb") as f:
            published = f.read()
        tool = subprocess.run([ZINDO_BOARD, "html"], cwd=self.node.path, capture_output=True,
                              timeout=60)
        self.assertEqual(tool.returncode, 0, tool.stderr)
        self.assertEqual(published, tool.stdout)
        self.assertIn(b"on the web", published)
        self.assertFalse(self.node.exists("DEBUG.MUL"))


class ArtPage(NodeTest):
    def test_the_art_page_is_the_sysops_screen_cell_for_cell(self):
        """The door draws the board between the demo art on the sysop's
        terminal (a real emulator reads it); zindo-board html --art of the
        same node shows every cell of it the same: glyph, background, and
        the foreground of every cell that is not blank."""
        for name in ("TOP.ANS", "BOT.ANS"):
            shutil.copy(os.path.join(DEMO_NODE, name), self.node.path)
        self.node.write("ZINDO.DAT", board_bytes(
            [stored(4, b"white on blue"), b"no code of its own", stored(26, b"black on brown"),
             stored(35, b"blinks"), stored(8, b"\xc9\xcd\xbb box"), stored(2, b"x" * 85)] +
            [b" "] * 4))
        door = self.open_door()
        door.caller.expect(QUESTION)
        door.local.settle()
        done = subprocess.run([ZINDO_BOARD, "html", "--art"], cwd=self.node.path,
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        parser = PageCells()
        parser.feed(done.stdout.decode("utf-8"))
        rows = parser.rows[:-1]
        self.assertEqual(len(rows), 19, "6 rows of top art, 11 of lines, 2 of bottom art")
        differences = []
        for r, row in enumerate(rows, 1):
            row = row + [(" ", 7, 0)] * (80 - len(row))
            for c, (char, fore, back) in enumerate(row, 1):
                screen = door.local.cell(r, c)
                fg, bright, bg = colour_of(screen)
                page = (char, PC_NAMES[back & 7])
                seen = (screen.data, bg)
                if char.strip() or screen.data.strip():
                    page += (PC_NAMES[fore & 7], fore & 15 >= 8)
                    seen += (fg, bright)
                if page != seen:
                    differences.append((r, c, page, seen))
        self.assertEqual(differences[:5], [])
        self.assertIn("Would you like to enter a one-liner", door.local.row(21))


class InABrowser(unittest.TestCase):
    BOARD = [stored(19, b"X" * 78), stored(4, b"hi"), stored(16, b"Y" * 80), stored(14, b"ok"),
             stored(2, b"caf\x82 \xc9\xcd\xbb \x03" b"1& <tags>"), b"no colour of its own",
             stored(0, b"\x01\x02 \xb0\xb1\xb2\xdb"), b" ", stored(9, b"Z" * 100), b" "]

    def setUp(self):
        if not os.access(ZINDO_BOARD, os.X_OK):
            raise AssertionError("%s is not built" % ZINDO_BOARD)
        self.dir = tempfile.mkdtemp(prefix="zindo-page-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        with open(os.path.join(self.dir, "ZINDO.DAT"), "wb") as f:
            f.write(board_bytes(self.BOARD))
        self.page = os.path.join(self.dir, "board.html")
        done = subprocess.run([ZINDO_BOARD, "html", "-o", self.page], cwd=self.dir,
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.browser = Browser(self)

    def test_the_lines_cells_in_their_colours_and_80_columns_wide(self):
        width, height, rows = self.browser.screenshot(self.page, 1200, 500)
        red = extent(rows, RED)  # line 1: 78 cells of white on red from column 1
        self.assertIsNotNone(red, "no red background on the page")
        left, top, right, bottom = red
        cell = (right - left + 1) / 78.0
        line_height = bottom - top + 1
        self.assertLessEqual(left, 1, "column 1 is the page's left edge")
        self.assertTrue(6 <= cell <= 16, cell)

        def box(colour):
            found = extent(rows, colour)
            self.assertIsNotNone(found, colour)
            return found

        def columns(found):
            return ((found[0] - left) / cell + 1, (found[2] + 1 - left) / cell)

        def near(value, expected):
            self.assertAlmostEqual(value, expected, delta=0.35)

        # Line 2, "hi" in white on blue: columns 39 and 40 of the next row.
        blue = box(BLUE)
        near(columns(blue)[0], 39)
        near(columns(blue)[1], 40)
        self.assertAlmostEqual(blue[1], top + line_height, delta=1)
        # Line 3, 80 cells of white on cyan: the whole row, and no wider.
        cyan = box(CYAN)
        near(columns(cyan)[0], 1)
        near(columns(cyan)[1], 80)
        # The glyphs are drawn in white in each of those boxes.
        for found in (red, blue, cyan):
            self.assertIn(WHITE, [pixel for row in rows[found[1]:found[3] + 1]
                                  for pixel in row[found[0]:found[2] + 1]])
        # Line 4, "ok" in yellow on green, centred on columns 39 and 40.
        green = box(GREEN)
        near(columns(green)[0], 39)
        self.assertIn(YELLOW, [pixel for row in rows[green[1]:green[3] + 1]
                               for pixel in row[green[0]:green[2] + 1]])
        # Nothing at all is drawn right of column 80, in a window far wider.
        page_right = max(x for row in rows for x, pixel in enumerate(row) if pixel != BLACK)
        self.assertLessEqual((page_right + 1 - left) / cell, 80.35)
        self.assertGreater(width, left + 100 * cell)

    def test_the_pages_text_is_the_boards_text(self):
        parser = PreText()
        parser.feed(self.browser.dom(self.page))
        shown = [row.rstrip() for row in parser.text.split("\n")]
        expected = []
        for line in self.BOARD:
            visible, i = b"", 0
            while i < len(line):  # the colour codes are not shown
                if line[i] == 3:
                    i += 2
                    continue
                visible += line[i:i + 1]
                i += 1
            # Control bytes reach the page no more than the caller: the
            # smileys go, and the centring counts what is left.
            visible = bytes(b for b in visible if b >= 0x20)
            text = visible.decode("cp437")
            if len(visible) < 80:
                text = " " * (39 - len(visible) // 2) + text
            expected += [text[i:i + 80].rstrip() for i in range(0, max(len(text), 1), 80)]
        self.assertEqual(shown, expected + [""])


if __name__ == "__main__":
    main()
