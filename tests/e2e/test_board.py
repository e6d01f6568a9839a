"""The whole one-liner board as a caller meets it over a line, and as the
sysop sees it, from the first art line to the goodbye."""

import random
import signal
import time

import dialogue
from dialogue import (BLANK_BOARD, BLANK_BOARD_SHOWN, BLANK_LINE_SHOWN, CHOICE_PROMPT,
                      COLOUR_PROMPT, FAREWELL_CREDITS, GOODBYE, PAUSE_LINE, QUESTION,
                      QUESTION_LINE, TEXT_PROMPT_LINES, TOP, board_bytes, declined_call,
                      small_node, walk)
from harness import DoorTest, colour_of, door_sys, main


class BoardTest(DoorTest):
    copy_demo = False

    def setUp(self):
        super().setUp()
        self.make_node(self.node)

    def make_node(self, node, seconds=2700, graphics="GR"):
        small_node(node.write, door_sys(seconds=seconds, graphics=graphics),
                   files=(("TOP.ASC", b"top\r\n"), ("BOT.ASC", b"bot\r\n")))

    def at_question(self, door):
        return door.caller.expect(QUESTION_LINE, timeout=10)

    def post(self, door, text, colour=b"4", choice=b""):
        """Answers Y, types text, picks a colour, makes the choice."""
        at = dialogue.reach(door, "choice", text=text, colour=colour)
        door.caller.type(choice + b"\r")
        return at


class WithoutAPost(BoardTest):
    def test_first_run_creates_the_board(self):
        door = self.start()
        self.at_question(door)
        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data, declined_call(b"N", BLANK_BOARD_SHOWN))

    def test_answer_n_or_enter_alone_exact_bytes(self):
        board = board_bytes([b"\x034hi"] + [b" "] * 9)
        # Colour 4 has a background: it ends before the line does.
        shown = (b" " * 38 + b"\x1b[0;1;37;44mhi\x1b[0m\r\n") + BLANK_LINE_SHOWN * 9
        for answer in (b"N", b"n", b"", b"YY", b"yn"):
            with self.subTest(answer=answer):
                self.node.write("ZINDO.DAT", board)
                door = self.start()
                self.at_question(door)
                door.caller.type(answer + b"\r")
                self.assertEqual(door.wait(), 0)
                self.assertEqual(door.caller.data, declined_call(answer, shown))
                self.assertEqual(self.node.read("ZINDO.DAT"), board)

    def declined_over(self, lines):
        """A call over a board of `lines` that answers N: the door, ended."""
        self.node.write("ZINDO.DAT", board_bytes(lines))
        door = self.start()
        self.at_question(door)
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        return door

    def test_control_strings_in_a_board_line_never_reach_the_caller(self):
        # A clipboard write and a window title planted in the file by hand.
        planted = b"\x034be\x1b]52;c;ZWNobyBvd25lZA==\x07ware\x1b]0;owned\x1b\\ of this"
        door = self.declined_over([planted, b"kept"] + [b" "] * 8)
        # The rest of the line as it was, centred by what shows.
        shown = (b" " * 32 + b"\x1b[0;1;37;44mbeware of this\x1b[0m\r\n" + b" " * 37 + b"kept\r\n" +
                 BLANK_LINE_SHOWN * 8)
        self.assertEqual(door.caller.data, declined_call(b"N", shown))

    def test_a_flashing_line_ends_before_the_next_lines_blanks(self):
        door = self.declined_over([b"\x036red", b"plain"] + [b" "] * 8)
        # Flashing red on black is reset before the line end, so the next
        # line's centring blanks go out in grey on black.
        shown = (b" " * 38 + b"\x1b[0;1;5;31;40mred\x1b[0m\r\n" + b" " * 37 + b"plain\r\n" +
                 BLANK_LINE_SHOWN * 8)
        self.assertEqual(door.caller.data, declined_call(b"N", shown))
        # The caller's terminal draws those blanks in grey on black (pyte
        # keeps no blink, but the bold red of the flashing colour would stay
        # on them), and so does the sysop's screen.
        for side in (door.caller, door.local):
            row = next(r for r in range(1, 25) if side.row(r).strip() == "plain")
            self.assertEqual(side.row(row - 1).strip(), "red")
            for col in range(1, 38):
                cell = side.cell(row, col)
                self.assertEqual((cell.data, colour_of(cell)), (" ", ("white", False, "black")),
                                 "row %d column %d" % (row, col))

    def test_question_ignores_other_keys(self):
        door = self.start()
        at = self.at_question(door)
        door.caller.type(b"xQ7 \x1b[A")
        door.caller.type(b"n\r")
        self.assertEqual(door.wait(), 0)
        self.assertTrue(door.caller.data[at:].startswith(b"n\r\n"))

    def test_plain_caller_sees_ascii_art_and_no_escape(self):
        self.node.write("DOOR.SYS", door_sys(graphics="NG"))
        self.node.write("ZINDO.DAT", board_bytes([b"\x036red"] + [b" "] * 9))
        door = self.start()
        door.caller.expect(QUESTION + b"? ")
        door.caller.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertTrue(door.caller.data.startswith(b"top\r\n" + b" " * 38 + b"red\r\n"))
        self.assertIn(b"bot\r\n", door.caller.data)
        self.assertNotIn(b"\x1b", door.caller.data)
        self.assertTrue(door.caller.data.endswith(GOODBYE))

    def test_hand_edited_twelve_line_board_shows_every_line(self):
        lines = [b"line %d" % i for i in range(1, 13)]
        self.node.write("ZINDO.DAT", b"\n".join(lines))  # LF line ends, no last end
        door = self.start()
        self.at_question(door)
        for line in lines:
            self.assertIn(b" " * 36 + line + b"\r\n", door.caller.data)
        self.post(door, b"newest")
        door.caller.expect(PAUSE_LINE)
        door.caller.type(b"\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(self.node.read("ZINDO.DAT"),
                         board_bytes([b"\x034newest"] + lines[:9]))


class WithAPost(BoardTest):
    def test_post_rewrites_the_board_and_shows_it_again(self):
        self.node.write("ZINDO.DAT", board_bytes([b"\x031old %d" % i for i in range(1, 11)]))
        door = self.start()
        at = self.post(door, b"Hello, world!", b"4")
        at = door.caller.expect(PAUSE_LINE, since=at)
        self.assertEqual(self.node.read("ZINDO.DAT"),
                         board_bytes([b"\x034Hello, world!"] +
                                     [b"\x031old %d" % i for i in range(1, 10)]))
        # The second display: the new line first, centred, in its colour.
        second = door.caller.data[door.caller.data.rfind(TOP):]
        self.assertTrue(second.startswith(
            TOP + b" " * 33 + b"\x1b[0;1;37;44mHello, world!\x1b[0m\r\n"))
        door.caller.type(b"x")
        self.assertEqual(door.wait(), 0)
        self.assertTrue(door.caller.data.endswith(
            PAUSE_LINE + b"\x08 \x08" * 53 + FAREWELL_CREDITS + GOODBYE))

    def test_preview_and_the_stored_line(self):
        door = self.start()
        at = self.at_question(door)
        door.caller.type(b"y\r")
        at = door.caller.expect(TEXT_PROMPT_LINES, since=at)
        door.caller.type(b"hi\r")
        # The clear is ESC [ 2 J ESC [ H for an ANSI terminal.
        at = door.caller.expect(b"\x1b[2J\x1b[H", since=at)
        menu = door.caller.expect(b"Extended Colors....\r\n", since=at)
        self.assertEqual(door.caller.data[at:menu],
                         b"      0 = grey on black\r\n      1 = intense cyan on black\r\n"
                         b"      2 = intense yellow on black\r\n      3 = magenta on black\r\n"
                         b"      4 = intense white on blue\r\n      5 = green on black\r\n"
                         b"      6 = flashing red on black\r\n      7 = blue on black\r\n"
                         b"      8 = intense white on black\r\n      9 = intense green on black\r\n"
                         b"      10 ~ 36 Extended Colors....\r\n")
        at = door.caller.expect(b"\r\n" + b" " * 47 + b"\x1b[0;1;32;40m(--)\x1b[0m\r\n" +
                                COLOUR_PROMPT, since=menu)
        door.caller.type(b"4\r")
        at = door.caller.expect(CHOICE_PROMPT, since=at)
        self.assertIn(b"\x1b[0;1;36;40mThis is an example of what your online will look like: "
                      b"\r\n\r\n\x1b[0;1;37;44mhi\x1b[0m\r\n\r\n", door.caller.data)
        door.caller.type(b"\r")
        door.caller.expect(PAUSE_LINE, since=at)
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x034hi\r\n"))

    def test_extended_and_two_digit_colours(self):
        for answer, code in ((b"05", b"5"), (b"10", b"A"), (b"36", b"["), (b"4", b"4")):
            with self.subTest(answer=answer):
                self.node.write("ZINDO.DAT", BLANK_BOARD)
                door = self.start()
                at = self.post(door, b"colour", answer)
                door.caller.expect(PAUSE_LINE, since=at)
                self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x03" + code + b"colour\r\n"))
                door.kill()

    def test_empty_or_too_high_colour_asks_again(self):
        door = self.start()
        at = dialogue.reach(door, "colour", text=b"text")
        walk(door.caller, at, (b"\r", COLOUR_PROMPT), (b"37\r", COLOUR_PROMPT),
             (b"9\r", CHOICE_PROMPT), (b"\r", PAUSE_LINE))
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x039text\r\n"))

    def test_change_text_and_change_colour(self):
        self.node.write("Bad.wrd", b"dog\r\n")
        door = self.start()
        at = self.post(door, b"first", b"1", b"C")
        at = walk(door.caller, at, (b"", TEXT_PROMPT_LINES),
                  (b"hotdog\r", b"dog is not allowed in your one-liner. "),  # tested again after C
                  (b"", PAUSE_LINE), (b" ", TEXT_PROMPT_LINES), (b"second\r", COLOUR_PROMPT),
                  (b"2\r", CHOICE_PROMPT), (b"k\r", COLOUR_PROMPT), (b"3\r", CHOICE_PROMPT))
        self.assertIn(b"\x1b[0;35;40msecond\r\n", door.caller.data[at - 400:])
        door.caller.type(b"a\r")
        door.caller.expect(PAUSE_LINE, since=at)
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x033second\r\n"))

    def test_empty_text_ends_without_a_post(self):
        self.node.write("ZINDO.DAT", BLANK_BOARD)
        door = self.start()
        at = dialogue.reach(door, "editor")
        door.caller.type(b"\r")
        self.assertEqual(door.wait(), 0)
        self.assertEqual(door.caller.data[at:], b"\r\n" + FAREWELL_CREDITS + b"\r\n" + GOODBYE)
        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)


class ForbiddenWords(BoardTest):
    def refused(self, words, text):
        self.node.write("Bad.wrd", words)
        door = self.start()
        at = walk(door.caller, self.at_question(door), (b"Y\r", TEXT_PROMPT_LINES))
        end = walk(door.caller, at, (text + b"\r", PAUSE_LINE))
        door.kill()
        return door.caller.data[at:end]

    def test_substring_any_case_first_match_wins(self):
        cases = (
            (b"dog\r\n", b"Hotdogs", b"dog"),
            (b"dog\r\n", b"HOTDOGS", b"dog"),
            (b"DoG\r\n", b"hotdogs", b"DoG"),
            (b"cat\r\ndog\r\n", b"dog and cat", b"cat"),
            (b"cat\n\ndog\n", b"dog", b"dog"),  # an empty line forbids nothing
            (b"  \r\nspam\r\nwarez\r\n\r\n", b"cheap warez", b"warez"),
        )
        for words, text, word in cases:
            with self.subTest(words=words, text=text):
                shown = self.refused(words, text)
                self.assertTrue(shown.endswith(
                    b"\r\n\r\n" + word + b" is not allowed in your one-liner. \r\n\r\n" +
                    PAUSE_LINE), shown)


    def test_blank_lines_forbid_nothing(self):
        # The sysop's list with a line of blanks and the last line end doubled.
        self.node.write("Bad.wrd", b"spam\r\n   \r\nwarez\r\n\r\n")
        door = self.start()
        at = walk(door.caller, self.at_question(door), (b"Y\r", TEXT_PROMPT_LINES),
                  (b"Hello, world!\r", COLOUR_PROMPT), (b"1\r", CHOICE_PROMPT), (b"\r", PAUSE_LINE))
        self.assertNotIn(b"not allowed", door.caller.data)
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x031Hello, world!\r\n"))
        door.kill()


class LineEditor(BoardTest):
    def test_limits_and_ignored_characters(self):
        door = self.start()
        at = walk(door.caller, self.at_question(door), (b"Y\r", TEXT_PROMPT_LINES))
        # Ignored: characters outside the set, control keys, and DEL (the
        # terminal's Backspace) into a line that is still empty.
        door.caller.type(b"\"<>`~\xc4\xff\x7f\n\t\x03")
        door.caller.type(b"\x08")  # backspace into an empty line: nothing
        door.caller.type(b"ab\x08c")
        door.caller.type(b"x" * 80)  # 78 fit in all
        door.caller.type(b"\r")
        at2 = door.caller.expect(COLOUR_PROMPT, since=at)
        echoed = door.caller.data[at:at2]
        self.assertTrue(echoed.startswith(b"ab\x08 \x08c" + b"x" * 76 + b"\r\n"), echoed)
        walk(door.caller, at2, (b"1\r", CHOICE_PROMPT), (b"\r", PAUSE_LINE))
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x031ac" + b"x" * 76 + b"\r\n"))

    def test_colour_prompt_takes_two_digits_only(self):
        door = self.start()
        at = self.post(door, b"digits", b"1a23")
        door.caller.expect(PAUSE_LINE, since=at)
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x03Cdigits\r\n"))


class HangUpsAndTimeOuts(BoardTest):
    def assert_ended_quietly(self, door, board):
        started = time.monotonic()
        self.assertEqual(door.wait(timeout=5), 0)
        self.assertLess(time.monotonic() - started, 1.5)
        self.assertEqual(self.node.read("ZINDO.DAT"), board)
        self.assertIn("(**CARRIER DROPPED**)", "\n".join(door.local.rows(1, 24)))

    def reach(self, door, where):
        at = dialogue.reach(door, where)
        if where == "editor":  # half a line typed when the caller goes
            door.caller.type(b"half a li")
            door.caller.expect(b"half a li", since=at)

    def test_carrier_lost_at_each_prompt(self):
        self.node.write("Bad.wrd", b"dog\r\n")
        for where in ("question", "editor", "pause"):
            with self.subTest(where=where):
                self.node.write("ZINDO.DAT", BLANK_BOARD)
                door = self.start()
                self.reach(door, where)
                door.hang_up()
                self.assert_ended_quietly(door, BLANK_BOARD)

    def test_sighup_at_the_question(self):
        self.node.write("ZINDO.DAT", BLANK_BOARD)
        door = self.start()
        self.reach(door, "question")
        door.signal(signal.SIGHUP)
        self.assert_ended_quietly(door, BLANK_BOARD)

    def test_time_expires_in_the_editor(self):
        self.node.write("DOOR.SYS", door_sys(seconds=2))
        self.node.write("ZINDO.DAT", BLANK_BOARD)
        door = self.start()
        self.reach(door, "editor")
        self.assertEqual(door.wait(timeout=10), 0)
        self.assertTrue(door.caller.data.endswith(
            b"\r\n\r\n\x1b[0;1;5;31;40mTime Has EXPIRED\x1b[0m\r\n\r\n"))
        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)

    def test_time_is_not_watched_at_the_question_or_pause(self):
        # Both wait past the limit; the next watched prompt ends the door.
        self.node.write("DOOR.SYS", door_sys(seconds=2))
        self.node.write("Bad.wrd", b"dog\r\n")
        self.node.write("ZINDO.DAT", BLANK_BOARD)
        door = self.start()
        at = self.at_question(door)
        time.sleep(2.5)
        self.assertIsNone(door.proc.poll())
        door.caller.type(b"Y\r")
        self.assertEqual(door.wait(timeout=10), 0)
        self.assertIn(b"Time Has EXPIRED", door.caller.data[at:])
        self.assertEqual(self.node.read("ZINDO.DAT"), BLANK_BOARD)


class SharedNodes(BoardTest):
    def test_nodes_posting_at_once_lose_no_line(self):
        self.node.write("ZINDO.DAT", BLANK_BOARD)
        doors = []
        for n in range(8):
            door = self.start()
            doors.append(door)
        for n, door in enumerate(doors):
            door.choice_at = walk(door.caller, self.at_question(door), (b"Y\r", TEXT_PROMPT_LINES),
                                  (b"node %d\r" % n, COLOUR_PROMPT), (b"1\r", CHOICE_PROMPT))
        for door in doors:  # all accept at the same moment
            door.caller.type(b"\r")
        for door in doors:
            door.caller.expect(PAUSE_LINE, since=door.choice_at)
        board = self.node.read("ZINDO.DAT").split(b"\r\n")
        self.assertEqual(board[-1], b"")
        self.assertEqual(len(board), 11)
        self.assertEqual(sorted(board[:8]), sorted(b"\x031node %d" % n for n in range(8)))

    def test_node_killed_while_saving_leaves_a_whole_board(self):
        rng = random.Random(7)
        for attempt in range(25):
            before = self.node.read("ZINDO.DAT") if self.node.exists("ZINDO.DAT") else None
            door = self.start()
            self.post(door, b"attempt %d" % attempt, b"2")
            time.sleep(rng.uniform(0, 0.01))
            door.kill()
            board = self.node.read("ZINDO.DAT")
            lines = board.split(b"\r\n")
            self.assertEqual(len(lines), 11, board)
            self.assertEqual(lines[-1], b"")
            if before is not None:
                self.assertIn(board, (before, board_bytes([b"\x032attempt %d" % attempt] +
                                                          before.split(b"\r\n")[:9])))


if __name__ == "__main__":
    main()
