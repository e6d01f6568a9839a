#!/usr/bin/env python3
"""Idle cost: CPU used by a door waiting at a prompt for a remote caller over
a pseudo-terminal, measured from the kernel's account of the process.

    python3 bench/idle.py [--seconds 10] [--prompt question|editor]

Goal: under 0.5% of one core (a door that busy-waits uses 100%)."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from common import cpu_seconds  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--prompt", choices=("question", "editor"), default="editor")
    args = parser.parse_args()
    node = harness.Node()
    node.write("DOOR.SYS", harness.door_sys(seconds=7200))
    door = harness.Door(node)
    try:
        door.caller.expect(b"Would you like to enter a one-liner")
        if args.prompt == "editor":
            door.caller.type(b"Y\r")
            door.caller.expect(b"Enter your one-liner below")
        time.sleep(0.5)
        before = cpu_seconds(door.proc.pid)
        start = time.monotonic()
        time.sleep(args.seconds)
        used = cpu_seconds(door.proc.pid) - before
        wall = time.monotonic() - start
        share = 100.0 * used / wall
        print("idle at the %s: %.4f CPU seconds in %.1f s = %.3f%% of one core (goal < 0.5%%)"
              % (args.prompt, used, wall, share))
        return 0 if share < 0.5 else 1
    finally:
        door.close()
        node.cleanup()


if __name__ == "__main__":
    sys.exit(main())
