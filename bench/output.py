#!/usr/bin/env python3
"""Output: a 1 MiB piece of ANSI art shown to a remote caller over a
pseudo-terminal, the sysop's screen drawn on another, against `cat` of the
same file through a pseudo-terminal in the same run. Counts the door's write
calls on the line with strace in a second showing of the same art.

    python3 bench/output.py [--mib 1] [--runs 3]

Goals: at least a quarter of cat's speed; at most two write calls on the
line per KiB of art. Also prints the door's CPU seconds per MiB."""

import argparse
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import time
import tty

import common

PROMPT = b"Would you like to enter a one-liner"


def time_door(art_path, size):
    """Seconds from the first byte of the call to the prompt after the art,
    the door's CPU seconds in that time, and the bytes the caller got."""
    node = common.node_with()
    shutil.copy(art_path, os.path.join(node.path, "TOP.ANS"))
    door = common.Door(node)
    try:
        while not door.caller.data:
            door.caller.read_some(10.0)
        start = time.perf_counter()
        cpu_start = common.cpu_seconds(door.proc.pid)
        door.caller.expect(PROMPT, timeout=120.0)
        seconds = time.perf_counter() - start
        cpu = common.cpu_seconds(door.proc.pid) - cpu_start
        got = len(door.caller.data)
        if got < size:
            raise AssertionError("the caller got %d bytes of %d" % (got, size))
        return seconds, cpu
    finally:
        door.close()
        node.cleanup()


def time_cat(art_path, size):
    """Seconds from the first byte to the last of cat through a raw
    pseudo-terminal."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    proc = subprocess.Popen(["cat", art_path], stdout=slave, close_fds=True)
    os.close(slave)
    caller = common.Caller(master)
    try:
        while not caller.data:
            caller.read_some(10.0)
        start = time.perf_counter()
        while len(caller.data) < size:
            caller.read_some(10.0)
        return time.perf_counter() - start
    finally:
        proc.wait()
        os.close(master)


def count_line_writes(art_path):
    """The door's write calls on the line while it shows the art, from an
    strace of a whole showing: (calls, of them refused with EAGAIN)."""
    counted = common.count_line_writes(art_path, "TOP.ANS", PROMPT)
    return None if counted is None else (counted.calls, counted.refused)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=float, default=1.0)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    size_goal = int(args.mib * 1024 * 1024)
    work = tempfile.mkdtemp(prefix="zindo-bench-art-")
    try:
        art = common.make_art(size_goal)
        art_path = os.path.join(work, "ART.ANS")
        with open(art_path, "wb") as f:
            f.write(art)
        mib = len(art) / (1024 * 1024)
        doors, cats, cpus = [], [], []
        for _ in range(args.runs):
            seconds, cpu = time_door(art_path, len(art))
            doors.append(seconds)
            cpus.append(cpu)
            cats.append(time_cat(art_path, len(art)))
        door_s, cat_s, cpu_s = common.median(doors), common.median(cats), common.median(cpus)
        ratio = cat_s / door_s
        print("output of %.2f MiB art (median of %d): door %.3f s (%.1f MiB/s), cat %.3f s "
              "(%.1f MiB/s): door at %.2f of cat's speed (goal >= 0.25)"
              % (mib, args.runs, door_s, mib / door_s, cat_s, mib / cat_s, ratio))
        print("output CPU: %.3f CPU seconds per MiB" % (cpu_s / mib))
        ok = ratio >= 0.25
        counted = count_line_writes(art_path)
        if counted is None:
            print("output writes: strace is not installed (apt-get install strace)")
        else:
            calls, refused = counted
            per_kib = calls / (len(art) / 1024)
            print("output writes: %d write calls on the line (%d refused with EAGAIN) = %.2f per "
                  "KiB of art (goal <= 2)" % (calls, refused, per_kib))
            ok = ok and per_kib <= 2.0
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
