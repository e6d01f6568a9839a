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
import shutil
import sys
import tempfile

import common

PROMPT = common.PROMPT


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
            seconds, cpu = common.time_door(art_path, len(art))
            doors.append(seconds)
            cpus.append(cpu)
            cats.append(common.time_cat(art_path, len(art)))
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
