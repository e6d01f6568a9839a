#!/usr/bin/env python3
"""Start-up and memory: the time from the exec of the door to the first byte
on the caller's line, and the peak resident memory of a whole session (a
caller who posts a line and leaves), from the kernel's VmHWM, read every
few milliseconds until the door has gone.

    python3 bench/startup.py [--runs 20]

Goals: first byte under 10 ms (median); peak resident memory under 8 MiB."""

import argparse
import sys
import threading
import time

import common


def first_byte_ms(node):
    door = common.Door(node)
    try:
        door.caller.read_some(10.0)
        got = time.monotonic_ns()
        if not door.caller.data:
            raise AssertionError("nothing came on the line within 10 s")
        return (got - door.exec_ns) / 1e6
    finally:
        door.close()


def high_water_kib(pid):
    """VmHWM: the peak resident set of the process's own memory since its
    exec, in KiB, or None once it has gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class HighWater:
    """Reads VmHWM every few milliseconds until the process ends; keeps the
    last reading. (wait4's ru_maxrss would not do: it also counts the memory
    the child had before its exec, which is this interpreter's.)"""

    def __init__(self, pid):
        self.pid = pid
        self.kib = 0
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop:
            kib = high_water_kib(self.pid)
            if kib is None:
                return
            self.kib = max(self.kib, kib)
            time.sleep(0.002)

    def stop(self):
        self._stop = True
        self._thread.join()


def whole_session_kib(node):
    """Peak resident set of a call that posts a line, in KiB."""
    door = common.Door(node)
    watch = HighWater(door.proc.pid)
    try:
        caller = door.caller
        caller.expect(b"Would you like to enter a one-liner")
        caller.type(b"Y\r")
        caller.expect(b"Enter your one-liner below")
        caller.expect(b")\x1b[0m\r\n ")
        caller.type(b"Measured by the start-up benchmark\r")
        caller.expect(b"What Color would you like your oneliner to be?")
        caller.type(b"4\r")
        caller.expect(b"Accepts")
        caller.type(b"\r")
        caller.expect(b"Press (Enter) to continue...")
        caller.type(b"\r")
        code = door.wait(30.0)
        if code != 0:
            raise AssertionError("the door ended with %d" % code)
        watch.stop()
        return watch.kib
    finally:
        watch.stop()
        door.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    node = common.node_with()
    try:
        # One run first, so every measured run finds the binary and the
        # node's files in the page cache as a BBS's busy node does.
        first_byte_ms(node)
        times = [first_byte_ms(node) for _ in range(args.runs)]
        med = common.median(times)
        print("start-up, exec to the first byte on the line (%d runs): median %.2f ms (goal < 10 ms), "
              "fastest %.2f ms, slowest %.2f ms" % (len(times), med, min(times), max(times)))
        peak = whole_session_kib(node) / 1024.0
        print("start-up, peak resident memory of a whole session (post and leave): %.2f MiB "
              "(goal < 8 MiB)" % peak)
        return 0 if med < 10.0 and peak < 8.0 else 1
    finally:
        node.cleanup()


if __name__ == "__main__":
    sys.exit(main())
