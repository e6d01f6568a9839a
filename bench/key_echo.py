#!/usr/bin/env python3
"""Key echo: the time from a key written on the caller's side of the line to
its echo read back, at the line editor of a remote call over a
pseudo-terminal, the sysop's screen drawn on another.

    python3 bench/key_echo.py [--keys 1000] [--frozen-sysop]

The keys alternate a letter (echoed as itself) and a backspace (echoed as
backspace, blank, backspace), so the line never fills. Each key is sent only
once the echo of the one before it is back.

Goal: median under 1 ms, 99th percentile under 5 ms.

With --frozen-sysop the sysop's terminal never reads: it is filled up once
the door has drawn the line editor, as a window that hung with its screen
full, and the caller must not notice. Goal: 99th percentile under 5 ms."""

import argparse
import os
import sys
import time

import common

RUB_OUT = b"\x08 \x08"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keys", type=int, default=1000)
    parser.add_argument("--frozen-sysop", action="store_true",
                        help="the sysop's terminal never reads")
    args = parser.parse_args()
    node = common.node_with()
    door = common.Door(node, frozen_local=args.frozen_sysop)
    try:
        door.caller.expect(b"Would you like to enter a one-liner")
        door.caller.type(b"Y\r")
        door.caller.expect(b"Enter your one-liner below")
        # The guide line, then the line end and the blank before the typing.
        door.caller.expect(b")\x1b[0m\r\n ")
        time.sleep(0.3)
        if args.frozen_sysop:
            common.harness.fill_terminal(os.readlink("/proc/%d/fd/1" % door.proc.pid))
        while door.caller.read_some(0.05):
            pass
        times = []
        for i in range(args.keys):
            key, echo = (b"k", b"k") if i % 2 == 0 else (b"\x08", RUB_OUT)
            since = len(door.caller.data)
            start = time.perf_counter_ns()
            door.caller.type(key)
            door.caller.expect(echo, timeout=5.0, since=since)
            times.append((time.perf_counter_ns() - start) / 1e6)
        med = common.median(times)
        p99 = common.percentile(times, 0.99)
        if args.frozen_sysop:
            print("key echo with a frozen sysop terminal over %d keys: median %.3f ms, "
                  "99th percentile %.3f ms (goal < 5 ms), slowest %.3f ms"
                  % (len(times), med, p99, max(times)))
            return 0 if p99 < 5.0 else 1
        print("key echo over %d keys: median %.3f ms (goal < 1 ms), 99th percentile %.3f ms "
              "(goal < 5 ms), slowest %.3f ms" % (len(times), med, p99, max(times)))
        return 0 if med < 1.0 and p99 < 5.0 else 1
    finally:
        door.close()
        node.cleanup()


if __name__ == "__main__":
    sys.exit(main())
