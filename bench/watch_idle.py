#!/usr/bin/env python3
"""An idle viewer: zindo-watch attached to a door that waits at the first
question for a remote caller over a pseudo-terminal, the sysop typing
nothing. Counts the viewer's wake-ups (the voluntary context switches the
kernel counts, /proc/PID/status) and its CPU, beside the door's own in the
same seconds as the reference.

    python3 bench/watch_idle.py [--seconds 10]

Goal: under 1 wake-up a second, as the door."""

import argparse
import sys
import time

import common
import viewers
import wakeups

GOAL = 1.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    node = common.node_with()
    door = common.Door(node)
    viewer = None
    try:
        door.caller.expect(viewers.QUESTION)
        viewer = viewers.Viewer(door.proc.pid)
        deadline = time.monotonic() + 10.0
        while viewer.screen.bytes == 0:
            if time.monotonic() > deadline:
                raise AssertionError("the viewer drew nothing within 10 s")
            time.sleep(0.01)
        time.sleep(0.5)  # what the first screen brought has settled
        pids = {"zindo-watch": viewer.proc.pid, "the door": door.proc.pid}
        woke = {who: wakeups.voluntary_switches(pid) for who, pid in pids.items()}
        cpu = {who: common.cpu_seconds(pid) for who, pid in pids.items()}
        start = time.monotonic()
        time.sleep(args.seconds)
        wall = time.monotonic() - start
        rates = {}
        for who, pid in pids.items():
            rates[who] = (wakeups.voluntary_switches(pid) - woke[who]) / wall
            cpu[who] = 100.0 * (common.cpu_seconds(pid) - cpu[who]) / wall
        if viewer.proc.poll() is not None or door.proc.poll() is not None:
            raise AssertionError("the viewer or the door ended while idle")
        print("zindo-watch attached to an idle door, %.1f s: %.2f wake-ups a second, %.3f%% CPU "
              "(goal under %g a second); the door itself: %.2f a second, %.3f%% CPU"
              % (wall, rates["zindo-watch"], cpu["zindo-watch"], GOAL, rates["the door"],
                 cpu["the door"]))
        return 0 if rates["zindo-watch"] < GOAL else 1
    finally:
        if viewer:
            viewer.close()
        door.close()
        node.cleanup()


if __name__ == "__main__":
    sys.exit(main())
