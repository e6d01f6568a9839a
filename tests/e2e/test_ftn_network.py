"""One board across two BBSes over FTN echomail, with the network's own
programs: two systems on this machine, each with its crashmail and binkd
(ftn_nodes.py) and a node directory of the door whose ZINDO.INI joins the
echo. A caller's post on one shows on the other's first display with its
author and BBS, both ways; a packet tossed twice changes nothing; a post
another BBS's script wrote with crashwrite shows right; a hostile one shows
as plain bounded text."""

import json
import os
import re
import subprocess

from dialogue import GOODBYE, PAUSE_PROMPT, QUESTION, reach, small_node
from ftn_nodes import FtnPair, require_ftn_programs
from harness import BIN_DIR, DoorTest, Node, door_sys, main

ZINDO_BOARD = os.path.join(BIN_DIR, "zindo-board")

SETTINGS = """# the board on fsxNet's data echo
[network]
address = {address}
system = {system}
packets = {packets}
echo = {echo}
"""


class TwoBoards(DoorTest):
    def setUp(self):
        super().setUp()
        require_ftn_programs(self)
        self.pair = FtnPair()
        self.nodes = {}
        for ftn in (self.pair.a, self.pair.b):
            node = self.node if ftn is self.pair.a else Node()
            # The small art pair: the whole board stays on the caller's screen.
            small_node(node.write)
            node.write("ZINDO.INI", SETTINGS.format(address=ftn.address, system=ftn.system,
                                                    packets=ftn.toss_dir, echo=ftn.echo))
            self.nodes[ftn.address] = node

    def tearDown(self):
        for node in self.nodes.values():
            if node is not self.node:
                node.cleanup()
        self.pair.cleanup()
        super().tearDown()

    def node_of(self, ftn):
        return self.nodes[ftn.address]

    def call(self, ftn, name, post=None, colour=b"9"):
        """A caller on the BBS of `ftn`: the first display's screen text, and
        the door once it has ended."""
        node = self.node_of(ftn)
        node.write("DOOR.SYS", door_sys(name=name))
        door = self.start(node=node)
        if post is None:
            door.caller.expect(QUESTION)
            shown = door.caller.text()
            door.caller.type(b"N\r")
        else:
            at = reach(door, "choice", text=post, colour=colour)
            shown = door.caller.text()
            door.caller.type(b"\r")
            door.caller.expect(PAUSE_PROMPT, since=at)
            door.caller.type(b"\r")
        self.assertEqual(door.wait(), 0)
        self.assertTrue(door.caller.data.endswith(GOODBYE))
        return shown, door

    def carry(self, sender, receiver):
        said = self.pair.carry(sender, receiver)
        self.assertEqual(sender.packets_waiting(), [], said)
        return said

    def assert_no_record(self, ftn):
        node = self.node_of(ftn)
        if node.exists("DEBUG.MUL"):
            self.fail(node.read("DEBUG.MUL").decode("latin-1"))

    def test_a_post_on_either_board_shows_on_the_other_with_its_author(self):
        a, b = self.pair.a, self.pair.b
        _, door = self.call(a, "Dana Kowalski", post=b"Hello from board A")
        self.assert_no_record(a)
        packets = a.packets_waiting()
        self.assertEqual(len(packets), 1)
        self.assertRegex(packets[0], r"\A[0-9a-f]{8}\.pkt\Z")
        packet = os.path.join(a.toss_dir, packets[0])
        with open(packet, "rb") as f:
            sent = f.read()
        self.carry(a, b)

        shown, _ = self.call(b, "Night Owl")
        self.assert_no_record(b)
        self.assertIn("Hello from board A  -- Dana Kowalski@Test BBS A", shown)
        board_b = self.node_of(b)
        self.assertTrue(board_b.read("ZINDO.DAT").startswith(b"\x039Hello from board A\r\n"))
        self.assertRegex(board_b.read("ZINDO.WHO"),
                         rb"\r\n\x039Hello from board A\tDana Kowalski\tTest BBS A\t"
                         rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\t21:1/100 [0-9a-f]{8}\r\n")

        # The other way round. A's own line came back to A through its own
        # toss, and is not taken twice.
        self.call(b, "Night Owl", post=b"And hello back from B", colour=b"5")
        self.carry(b, a)
        shown, _ = self.call(a, "Someone Else")
        self.assert_no_record(a)
        self.assertIn("And hello back from B  -- Night Owl@Test BBS B", shown)
        self.assertIn("Hello from board A  -- Dana Kowalski", shown)
        self.assertNotIn("Dana Kowalski@", shown, "our own line shows without a BBS")
        board_a = self.node_of(a).read("ZINDO.DAT")
        self.assertEqual(board_a.count(b"Hello from board A"), 1)
        self.assertTrue(board_a.startswith(b"\x035And hello back from B\r\n"))

        # The same packet again: crashmail calls it a duplicate, the board
        # stays as it is.
        before = board_b.read("ZINDO.DAT")
        with open(os.path.join(b.dir, "inb", "00000001.pkt"), "wb") as f:
            f.write(sent)
        said = b.toss_inbound()
        self.assertIn("Duplicate message", said)
        self.call(b, "Night Owl")
        self.assertEqual(board_b.read("ZINDO.DAT"), before)

    def test_another_bbss_script_and_a_hostile_post(self):
        a, b = self.pair.a, self.pair.b
        # As a Synchronet script writes it: CR LF, pipe colours, two lines.
        code, said = a.write_post(["Author: Zed", "Source: |12Far |15BBS",
                                   "Oneliner: |11Greetings from", "Oneliner: a script"],
                                  "Zed", name="script.txt")
        self.assertEqual(code, 0, said)
        hostile = ("Oneliner: \x1b]52;c;cHduZWQ=\x07\x1b[2J\x03" + "9" + "A" * 10000)
        code, said = a.write_post(["Author: " + "M" * 300, "Source: Evil\x1b[5mBBS", hostile],
                                  "Mallory", name="hostile.txt")
        self.assertEqual(code, 0, said)
        self.carry(a, b)
        shown, door = self.call(b, "Night Owl")
        self.assert_no_record(b)
        self.assertIn("Greetings from a script  -- Zed@Far BBS", shown)
        # Cyan as the pipe code said: light cyan on black is colour 1.
        lines = self.node_of(b).read("ZINDO.DAT").split(b"\r\n")
        self.assertIn(b"\x031Greetings from a script", lines)
        # The hostile one: plain text, no sequence of its own reaches the
        # caller, every line within the screen.
        data = door.caller.data
        self.assertNotIn(b"\x1b]", data)
        self.assertNotIn(b"\x1b[2J", data)
        self.assertNotIn(b"\x1b[5m", data)
        row = [line for line in shown.split("\n") if "AAAA" in line]
        self.assertEqual(len(row), 1, shown)
        self.assertIn("-- MMMMMMMMMMMM", row[0])
        self.assertLessEqual(len(row[0].rstrip()), 80)
        self.assertIn("AAAA", door.local.text(), "the sysop sees it too")
        board = self.node_of(b).read("ZINDO.DAT")
        self.assertNotIn(b"\x1b", board)
        hostile_line = [line for line in board.split(b"\r\n") if b"AAAA" in line][0]
        self.assertLessEqual(len(re.sub(rb"\x03.", b"", hostile_line)), 78)

    def tool(self, ftn, *args, status=0):
        done = subprocess.run([ZINDO_BOARD] + list(args), cwd=self.node_of(ftn).path,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(done.returncode, status, done.stderr)
        return done.stdout.decode("utf-8")

    def test_the_sysops_tool_takes_in_and_tells_who_wrote_each_line(self):
        a, b = self.pair.a, self.pair.b
        self.node_of(b).write("ZINDO.DAT", b" \r\n" * 10)
        self.assertIn("last read: 0", self.tool(b, "net", "status"))
        self.call(a, "Dana Kowalski", post=b"Hello from board A")
        self.carry(a, b)
        # The tosser's event runs the tool: the line is on B's board before
        # any caller comes.
        self.assertEqual(self.tool(b, "net", "import"),
                         "took 1 one-liner from %s, passed over 0 other messages\n" % b.echo)
        self.assertEqual(self.tool(b, "net", "import"),
                         "took 0 one-liners from %s, passed over 0 other messages\n" % b.echo)
        listed = self.tool(b, "list", "--plain").split("\n")
        self.assertRegex(listed[0], r"\A 1   9  Hello from board A  -- Dana Kowalski@Test BBS A "
                                    r"\(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\)\Z")
        exported = json.loads(self.tool(b, "export", "--json"))
        self.assertEqual(exported[0]["author"], "Dana Kowalski")
        self.assertEqual(exported[0]["system"], "Test BBS A")
        self.assertRegex(exported[0]["msgid"], r"\A21:1/100 [0-9a-f]{8}\Z")
        self.assertIsNone(exported[1]["author"])
        page = self.tool(b, "html")
        self.assertIn("Dana Kowalski@Test BBS A", page)
        status = self.tool(b, "net", "status")
        for line in ("network: on", "authors: shown", "address: 21:1/101", "password: none",
                     "echo: %s (a JAM base)" % b.echo, "last read: 1"):
            self.assertIn(line + "\n", status)
        self.assertIn("last in: ", status)
        self.assertIn("Dana Kowalski@Test BBS A: Hello from board A", status)

        # A setting gone wrong: said, and nothing taken.
        self.node_of(b).write("ZINDO.INI", "[network]\naddress = 21:1\n")
        status = self.tool(b, "net", "status")
        self.assertIn("network: off", status)
        self.assertIn('problem: ZINDO.INI line 2: address is no FTN address: "21:1": no net/node',
                      status)
        self.tool(b, "net", "import", status=2)


if __name__ == "__main__":
    main()
