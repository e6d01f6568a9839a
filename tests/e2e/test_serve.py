"""scripts/serve as a caller meets it: a telnet connection to 127.0.0.1 is a
fresh node session in one shared node directory."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from harness import BIN_DIR, SOURCE_DIR, door_sys, main, need


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Serve(unittest.TestCase):
    def setUp(self):
        need("socat", "socat")
        self.node = tempfile.mkdtemp(prefix="zindo-serve-")
        for name in os.listdir(os.path.join(SOURCE_DIR, "examples", "node")):
            shutil.copy(os.path.join(SOURCE_DIR, "examples", "node", name), self.node)
        # A node directory of the sysop's own: its DOOR.SYS says a remote caller.
        with open(os.path.join(self.node, "DOOR.SYS"), "wb") as f:
            f.write(door_sys())
        self.port = free_port()
        env = dict(os.environ, ZINDO_BUILD_DIR=BIN_DIR)
        self.server = subprocess.Popen(
            [os.path.join(SOURCE_DIR, "scripts", "serve"), str(self.port), self.node],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        self.fail("scripts/serve did not listen")

    def tearDown(self):
        os.killpg(self.server.pid, signal.SIGTERM)
        self.server.wait()
        shutil.rmtree(self.node, ignore_errors=True)

    def call(self, keys, until):
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            data = b""
            while b"Would you like to enter a one-liner" not in data:
                chunk = s.recv(65536)
                self.assertTrue(chunk, data[-200:])
                data += chunk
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
        first = self.call(b"N\r", b"Please wait while the BBS reloads...")
        # The door asks a telnet client for character mode first.
        self.assertTrue(first.startswith(b"\xff\xfb\x01\xff\xfb\x03"))
        self.assertTrue(first.endswith(b"Please wait while the BBS reloads..."))
        self.call(b"Y\rover telnet\r5\r\r", b"Press (Enter) to continue...")
        time.sleep(0.3)
        with open(os.path.join(self.node, "ZINDO.DAT"), "rb") as f:
            self.assertTrue(f.read().startswith(b"\x035over telnet\r\n"))


class ServeOptions(unittest.TestCase):
    """The character set a server speaks, and the temporary node it makes."""

    def serve(self, *args, env=None):
        if not shutil.which("socat"):
            raise AssertionError("socat is not installed (apt-get install socat)")
        port = free_port()
        server = subprocess.Popen(
            [os.path.join(SOURCE_DIR, "scripts", "serve"), str(port)] + list(args),
            env=dict(os.environ, ZINDO_BUILD_DIR=BIN_DIR, **(env or {})),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.stop, server)
        announced = server.stdout.readline().decode()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return server, port, announced
            except OSError:
                time.sleep(0.05)
        self.fail("scripts/serve did not listen")

    @staticmethod
    def stop(server):
        try:
            os.killpg(server.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass  # stopped by the test already
        server.wait()
        server.stdout.close()

    def first_screen(self, port):
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            data = b""
            while b"Would you like to enter a one-liner" not in data:
                chunk = s.recv(65536)
                self.assertTrue(chunk, data[-200:])
                data += chunk
            return data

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
        node = tempfile.mkdtemp(prefix="zindo-serve-own-")
        self.addCleanup(shutil.rmtree, node, True)
        for name in os.listdir(os.path.join(SOURCE_DIR, "examples", "node")):
            shutil.copy(os.path.join(SOURCE_DIR, "examples", "node", name), node)
        server, port, _ = self.serve(node)
        self.stop(server)
        self.assertTrue(os.path.exists(os.path.join(node, "ZINDO.DAT")))


if __name__ == "__main__":
    main()
