#!/usr/bin/env python3
"""Viewers: a 1 MiB piece of ANSI art shown to a remote caller over a
pseudo-terminal while 0, 1 and 4 zindo-watch viewers are attached to the
door, each on a terminal of its own that keeps up. The art is the board's
top art, timed as the door shows it again after the caller's post: from
the Enter that accepts the line to the pause prompt after the board. The
reference is the same showing with no viewer, in the same run.

    python3 bench/viewers.py [--mib 1] [--runs 3] [--viewers 0 1 4]

Goals: with 4 viewers at most 1.25x the time and 1.3x the door CPU of the
showing with none."""

import argparse
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import time

import common

QUESTION = b"Would you like to enter a one-liner"
TEXT_PROMPT = b"Enter your one-liner below"
COLOUR_PROMPT = b"What Color would you like your oneliner to be? "
CHOICE_PROMPT = b"Accepts"
PAUSE_PROMPT = b"Press (Enter) to continue..."
ZINDO_WATCH = os.path.join(os.path.dirname(common.ZINDO), "zindo-watch")
TIME_GOAL = 1.25
CPU_GOAL = 1.3


class Viewer:
    """zindo-watch attached to the door's pid, on a terminal that is read
    as fast as it is drawn."""

    def __init__(self, pid):
        master, slave = pty.openpty()
        common.harness._set_winsize(slave, 25, 80)
        env = dict(os.environ)
        env.setdefault("TERM", "xterm")
        self.proc = subprocess.Popen([ZINDO_WATCH, str(pid)], stdin=slave, stdout=slave,
                                     stderr=slave, env=env, start_new_session=True,
                                     close_fds=True)
        os.close(slave)
        self.master = master
        self.screen = common.Drain(master)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.screen.stop()
        os.close(self.master)


def show_with(art_path, viewers):
    """Seconds and door CPU seconds of the timed showing with `viewers`
    attached, and the viewers' own CPU seconds in that time."""
    node = common.node_with()
    shutil.copy(art_path, os.path.join(node.path, "TOP.ANS"))
    door = common.Door(node)
    attached = []
    try:
        at = door.caller.expect(QUESTION, timeout=120.0)
        for _ in range(viewers):
            attached.append(Viewer(door.proc.pid))
        # Each has drawn the door's screen: it is attached.
        deadline = time.monotonic() + 10.0
        while any(v.screen.bytes == 0 for v in attached):
            if time.monotonic() > deadline:
                raise AssertionError("a viewer drew nothing within 10 s")
            time.sleep(0.01)
        door.caller.type(b"Y\r")
        at = door.caller.expect(TEXT_PROMPT, since=at)
        door.caller.type(b"a line\r")
        at = door.caller.expect(COLOUR_PROMPT, since=at)
        door.caller.type(b"3\r")
        at = door.caller.expect(CHOICE_PROMPT, since=at)
        time.sleep(0.2)
        cpu_start = common.cpu_seconds(door.proc.pid)
        viewer_start = sum(common.cpu_seconds(v.proc.pid) for v in attached)
        start = time.perf_counter()
        door.caller.type(b"\r")
        door.caller.expect(PAUSE_PROMPT, timeout=120.0, since=at)
        seconds = time.perf_counter() - start
        cpu = common.cpu_seconds(door.proc.pid) - cpu_start
        viewer_cpu = sum(common.cpu_seconds(v.proc.pid) for v in attached) - viewer_start
        if any(v.proc.poll() is not None for v in attached):
            raise AssertionError("a viewer ended during the art")
        return seconds, cpu, viewer_cpu
    finally:
        for viewer in attached:
            viewer.close()
        door.close()
        node.cleanup()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=float, default=1.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--viewers", type=int, nargs="+", default=[0, 1, 4])
    args = parser.parse_args()
    if not os.access(ZINDO_WATCH, os.X_OK):
        raise SystemExit("bench: %s is missing: build the zindo-watch target" % ZINDO_WATCH)
    counts = sorted(set([0] + args.viewers))
    work = tempfile.mkdtemp(prefix="zindo-bench-viewers-")
    try:
        art = common.make_art(int(args.mib * 1024 * 1024))
        art_path = os.path.join(work, "ART.ANS")
        with open(art_path, "wb") as f:
            f.write(art)
        mib = len(art) / (1024 * 1024)
        found = {n: ([], [], []) for n in counts}
        # Interleaved, so a busy moment of the machine falls on every count alike.
        for _ in range(args.runs):
            for n in counts:
                for into, value in zip(found[n], show_with(art_path, n)):
                    into.append(value)
        alone_s, alone_cpu = common.median(found[0][0]), common.median(found[0][1])
        ok = True
        for n in counts:
            seconds, cpu, viewer_cpu = (common.median(v) for v in found[n])
            goals = ""
            if n == 4:
                goals = " (goals <= %gx, <= %gx)" % (TIME_GOAL, CPU_GOAL)
                ok = seconds / alone_s <= TIME_GOAL and cpu / alone_cpu <= CPU_GOAL
            print("%.2f MiB art with %d viewer%s (median of %d): %.1f ms, door CPU %.1f ms, "
                  "viewers' CPU %.1f ms; with none: %.1f ms, %.1f ms: %.2fx the time, %.2fx the "
                  "CPU%s" % (mib, n, "" if n == 1 else "s", args.runs, seconds * 1e3, cpu * 1e3,
                             viewer_cpu * 1e3, alone_s * 1e3, alone_cpu * 1e3, seconds / alone_s,
                             cpu / alone_cpu, goals))
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
