"""scripts/serve as a caller meets it: a telnet connection to 127.0.0.1 is a
fresh node session in one shared node directory."""

import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from dialogue import GOODBYE, QUESTION
from harness import (Node, accepts_calls, door_sys, free_port, main, need, start_serve,
                     stop_serve, wait_for)


def until_listening(port):
    wait_for(lambda: accepts_calls(port), lambda: "scripts/serve did not listen")


def first_screen(s):
    """What a caller reads on the connection s up to the question."""
    data = b""
    while QUESTION not in data:
        chunk = s.recv(65536)
        if not chunk:
            raise AssertionError("the call ended before the question: %r" % data[-200:])
        data += chunk
    return data


class Serve(unittest.TestCase):
    def setUp(self):
        need("socat", "socat")
        self.node = Node(prefix="zindo-serve-")
        # A node directory of the sysop's own: its DOOR.SYS says a remote caller.
        self.node.write("DOOR.SYS", door_sys())
        self.port = free_port()
        self.server = start_serve(self.port, self.node.path)
        until_listening(self.port)

    def tearDown(self):
        stop_serve(self.server)
        self.node.cleanup()

    def call(self, keys, until):
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            data = first_screen(s)
            s.sendall(keys)
            while until not in data:
                try:
                    chunk = s.recv(65536)
                except socket.timeout:
                    self.fail("never saw %r; last bytes: %r" % (until, data[-300:]))
                if not chunk:
                    break
                data += chunk
            return data

    def test_two_callers_one_after_the_other_share_the_board(self):
        first = self.call(b"N\r", GOODBYE)
        # The door asks a telnet client for character mode first.
        self.assertTrue(first.startswith(b"\xff\xfb\x01\xff\xfb\x03"))
        self.assertTrue(first.endswith(GOODBYE))
        self.call(b"Y\rover telnet\r5\r\r", b"Press (Enter) to continue...")
        time.sleep(0.3)
        self.assertTrue(self.node.read("ZINDO.DAT").startswith(b"\x035over telnet\r\n"))


class ServeOptions(unittest.TestCase):
    """The character set a server speaks, and the temporary node it makes."""

    def serve(self, *args, env=None):
        need("socat", "socat")
        port = free_port()
        server = start_serve(port, *args, env=dict(os.environ, **(env or {})),
                             stdout=subprocess.PIPE)
        self.addCleanup(self.stop, server)
        announced = server.stdout.readline().decode()
        until_listening(port)
        return server, port, announced

    @staticmethod
    def stop(server):
        stop_serve(server)  # or the test did already
        server.stdout.close()

    def first_screen(self, port):
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            return first_screen(s)

    def test_utf8_by_default_and_code_page_437_when_asked(self):
        # The demo's top art opens its frame with \xc9 (a double corner).
        _, port, _ = self.serve()
        self.assertIn("\u2554\u2550\u2550".encode("utf-8"), self.first_screen(port))
        _, port, _ = self.serve("--utf8")
        self.assertIn("\u2554\u2550\u2550".encode("utf-8"), self.first_screen(port))
        _, port, _ = self.serve("--cp437")
        shown = self.first_screen(port)
        self.assertIn(b"\xc9\xcd\xcd", shown)
        self.assertNotIn("\u2554".encode("utf-8"), shown)

    def test_temporary_node_goes_when_the_server_stops(self):
        tmp = tempfile.mkdtemp(prefix="zindo-serve-tmp-")
        self.addCleanup(shutil.rmtree, tmp, True)
        server, port, announced = self.serve(env={"TMPDIR": tmp})
        node = announced.split(" ")[1]
        self.assertTrue(node.startswith(tmp + "/"), announced)
        self.assertTrue(os.path.exists(os.path.join(node, "ZINDO.DAT")))
        self.first_screen(port)
        self.stop(server)
        self.assertEqual(os.listdir(tmp), [])

    def test_node_directory_of_ones_own_stays(self):
        node = Node(prefix="zindo-serve-own-")
        self.addCleanup(node.cleanup)
        server, port, _ = self.serve(node.path)
        self.stop(server)
        self.assertTrue(node.exists("ZINDO.DAT"))


if __name__ == "__main__":
    main()
