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


if __name__ == "__main__":
    main()
