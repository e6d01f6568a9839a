#!/usr/bin/env python3
"""Art per line kind: a piece of ANSI art shown to a remote caller on each
kind of line (a pseudo-terminal, a socket pair, a telnet TCP connection, a
pseudo-terminal to a UTF-8 caller), against `cat` of the same bytes over
the same kind of line in the same run (for the UTF-8 caller, of the art
already converted to UTF-8). Also the door's CPU per MiB, and its write
calls on the line with strace in a further showing: how many per KiB, and
how many bytes each took.

    python3 bench/lines.py [--mib 1 10] [--runs 3] [--line pty socket telnet utf8]

Door and cat are both timed from their exec to the last byte (the door's
to the prompt after the art). The door's CPU for the art is its CPU at the
prompt less that of the same call with one line of art, in the same run;
beside it, cat's whole CPU for the same bytes on the same kind of line (what
the line's writes alone cost).

Goals: door CPU at most 4 ms per MiB of art on every line; on a socket and
a telnet line at least 16 KiB per write call on average (the socket takes
more than that at once); the telnet line within 10x cat at 10 MiB; the
UTF-8 caller within 1.1x cat of the converted art."""

import argparse
import os
import shutil
import sys
import tempfile

import common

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
        # The call with one line of art: what the door's CPU costs without it.
        small = common.make_art(300)
        small_path = os.path.join(work, "SMALL.ANS")
        with open(small_path, "wb") as f:
            f.write(small)
        bare_cpu = {line: common.median([common.time_door(small_path, len(small), line)[1]
                                         for _ in range(args.runs)]) for line in args.line}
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
                doors, cats, cpus, cat_cpus = [], [], [], []
                for _ in range(args.runs):
                    seconds, cpu = common.time_door(art_path, len(art), line)
                    doors.append(seconds)
                    cpus.append(cpu)
                    cat_seconds, cat_cpu = common.time_cat(cat_path, cat_size, line, with_cpu=True)
                    cats.append(cat_seconds)
                    cat_cpus.append(cat_cpu)
                door_s, cat_s = common.median(doors), common.median(cats)
                cpu_ms = 1000.0 * max(0.0, common.median(cpus) - bare_cpu[line]) / mib
                cat_cpu_ms = 1000.0 * common.median(cat_cpus) / mib
                ratio = door_s / cat_s
                goal = TIME_GOALS[line]
                print("art on a %s line, %.2f MiB (median of %d): door %.3f s, cat %.3f s: "
                      "%.2fx cat%s; door CPU %.1f ms per MiB (goal <= %g), cat's %.1f ms"
                      % (line, mib, args.runs, door_s, cat_s, ratio,
                         " (goal <= %gx)" % goal if goal else "", cpu_ms, CPU_GOAL_MS_PER_MIB,
                         cat_cpu_ms))
                ok = ok and cpu_ms <= CPU_GOAL_MS_PER_MIB and (goal is None or ratio <= goal)
                counted = common.count_line_writes(art_path, "TOP.ANS", common.PROMPT, line=line)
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
