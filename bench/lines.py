#!/usr/bin/env python3
"""Art per line kind: a piece of ANSI art shown to a remote caller on each
kind of line (a pseudo-terminal, a socket pair, a telnet TCP connection, a
pseudo-terminal to a UTF-8 caller), against `cat` of the same bytes over
the same kind of line in the same run (for the UTF-8 caller, of the art
already converted to UTF-8). Also the door's CPU per MiB, and its write
calls on the line with strace in a further showing: how many per KiB, and
how many bytes each took.

    python3 bench/lines.py [--mib 1 10] [--runs 3] [--line pty socket telnet utf8]

Goals: door CPU at most 4 ms per MiB of art on every line; on a socket and
a telnet line at least 16 KiB per write call on average (the socket takes
more than that at once); the telnet line within 10x cat at 10 MiB; the
UTF-8 caller within 1.1x cat of the converted art."""

import argparse
import os
import pty
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import tty

import common

PROMPT = b"Would you like to enter a one-liner"

# What each line is held to: door time over cat's at most this (None: no
# goal, the figure is shown), and whether its writes must average 16 KiB.
TIME_GOALS = {"pty": None, "socket": None, "telnet": 10.0, "utf8": 1.1}
BIG_WRITES = {"pty": False, "socket": True, "telnet": True, "utf8": False}
CPU_GOAL_MS_PER_MIB = 4.0
WRITE_GOAL_BYTES = 16 * 1024


def as_utf8(art):
    """The art as a UTF-8 caller's terminal gets it from the door: glyphs in
    UTF-8, ASCII, controls and sequences as they are (the art's sequences
    hold ASCII only)."""
    return b"".join(bytes([b]) if b < 0x80 else bytes([b]).decode("cp437").encode("utf-8")
                    for b in art)


def time_door(art_path, size, line):
    """Seconds from the first byte of the call to the prompt after the art,
    and the door's CPU seconds in that time."""
    node = common.node_with()
    shutil.copy(art_path, os.path.join(node.path, "TOP.ANS"))
    door = common.Door(node, line=line)
    try:
        while not door.caller.data:
            door.caller.read_some(10.0)
        start = time.perf_counter()
        cpu_start = common.cpu_seconds(door.proc.pid)
        door.caller.expect(PROMPT, timeout=300.0)
        seconds = time.perf_counter() - start
        cpu = common.cpu_seconds(door.proc.pid) - cpu_start
        got = len(door.caller.data)
        if got < size:
            raise AssertionError("the caller got %d bytes of %d" % (got, size))
        return seconds, cpu
    finally:
        door.close()
        node.cleanup()


def time_cat(path, size, line):
    """Seconds from the first byte to the last of cat writing `path` to a
    line of the kind given: a raw pseudo-terminal, a socket pair, or a TCP
    connection on 127.0.0.1."""
    if line in ("pty", "utf8"):
        master, slave = pty.openpty()
        tty.setraw(slave)
        ours, theirs = master, slave
    else:
        a, b = socket.socketpair() if line == "socket" else common.tcp_pair()
        ours, theirs = a.detach(), b.detach()
    proc = subprocess.Popen(["cat", path], stdout=theirs, close_fds=True)
    os.close(theirs)
    caller = common.Caller(ours)
    try:
        while not caller.data:
            caller.read_some(10.0)
        start = time.perf_counter()
        while len(caller.data) < size:
            caller.read_some(10.0)
        return time.perf_counter() - start
    finally:
        proc.wait()
        os.close(ours)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=float, nargs="+", default=[1.0, 10.0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--line", nargs="+", choices=common.LINE_KINDS,
                        default=list(common.LINE_KINDS))
    args = parser.parse_args()
    ok = True
    work = tempfile.mkdtemp(prefix="zindo-bench-lines-")
    try:
        for mib_goal in args.mib:
            art = common.make_art(int(mib_goal * 1024 * 1024))
            art_path = os.path.join(work, "ART.ANS")
            with open(art_path, "wb") as f:
                f.write(art)
            converted = as_utf8(art)
            converted_path = os.path.join(work, "ART.UTF8")
            with open(converted_path, "wb") as f:
                f.write(converted)
            mib = len(art) / (1024 * 1024)
            for line in args.line:
                cat_path, cat_size = ((converted_path, len(converted)) if line == "utf8"
                                      else (art_path, len(art)))
                doors, cats, cpus = [], [], []
                for _ in range(args.runs):
                    seconds, cpu = time_door(art_path, len(art), line)
                    doors.append(seconds)
                    cpus.append(cpu)
                    cats.append(time_cat(cat_path, cat_size, line))
                door_s, cat_s = common.median(doors), common.median(cats)
                cpu_ms = 1000.0 * common.median(cpus) / mib
                ratio = door_s / cat_s
                goal = TIME_GOALS[line]
                print("art on a %s line, %.2f MiB (median of %d): door %.3f s, cat %.3f s: "
                      "%.2fx cat%s; door CPU %.1f ms per MiB (goal <= %g)"
                      % (line, mib, args.runs, door_s, cat_s, ratio,
                         " (goal <= %gx)" % goal if goal else "", cpu_ms, CPU_GOAL_MS_PER_MIB))
                ok = ok and cpu_ms <= CPU_GOAL_MS_PER_MIB and (goal is None or ratio <= goal)
                counted = common.count_line_writes(art_path, "TOP.ANS", PROMPT, line=line)
                if counted is None:
                    print("  writes: strace is not installed (apt-get install strace)")
                    continue
                per_kib = counted.calls / (len(art) / 1024)
                mean = counted.mean_bytes()
                print("  writes on the %s line: %d calls (%d refused with EAGAIN) = %.3f per KiB "
                      "of art, %.0f bytes per call taken%s"
                      % (line, counted.calls, counted.refused, per_kib, mean,
                         " (goal >= %d)" % WRITE_GOAL_BYTES if BIG_WRITES[line] else ""))
                if BIG_WRITES[line]:
                    ok = ok and mean >= WRITE_GOAL_BYTES
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
