#!/usr/bin/env python3
"""Many nodes at once: N doors in one node directory (one board, one lock),
each caller driven to the last key of a post, then every last key sent at
once. Measures the time from those keys to the last door's prompt after its
save, the posts lost (a door that said its line could not be saved, or never
got past the save), and the latency of `zindo-board add`, run one add after
another by a process of its own while the nodes post.

    python3 bench/scale.py [--nodes 1,8,32,64] [--runs 3]

References from the same run: N posts one after another (N x the median of
one post alone), and the tool's add on an idle board. Goals: 64 nodes within
3x their reference with no post lost; no add under that load over 100 ms."""

import argparse
import json
import os
import select
import subprocess
import sys
import time

import common
import harness

BOARD_TOOL = os.path.join(harness.BIN_DIR, "zindo-board")
QUESTION = b"Would you like to enter a one-liner"
TEXT_PROMPT = b")\x1b[0m\r\n "
COLOUR_PROMPT = b"What Color would you like your oneliner to be?"
CHOICE_PROMPT = b"Accepts"
PAUSE_PROMPT = b"Press (Enter) to continue..."
NOT_SAVED = b"Sorry, your one-liner could not be saved."
TOOL_GOAL_MS = 100.0
TIME_GOAL_RATIO = 3.0


def tool_loop(board_dir):
    """The tool's side (run as a process of its own, so the benchmark's
    reading of N lines takes nothing from it): one line on standard input
    starts it, then adds one line after another until standard input has
    more; prints each add's milliseconds and exit code as JSON."""
    sys.stdin.buffer.readline()
    results = []
    while True:
        started = time.perf_counter()
        code = subprocess.run([BOARD_TOOL, "add", "tool add %d" % len(results)], cwd=board_dir,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        results.append(((time.perf_counter() - started) * 1000.0, code))
        if select.select([sys.stdin], [], [], 0)[0]:
            break
    print(json.dumps(results))
    return 0


class ToolLoop:
    def __init__(self, board_dir):
        self.proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--tool-loop",
                                      board_dir], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def start(self):
        self.proc.stdin.write(b"go\n")
        self.proc.stdin.flush()

    def stop(self):
        """Lets the add under way finish; gives [(ms, exit code)]."""
        self.proc.stdin.write(b"stop\n")
        self.proc.stdin.close()
        out = self.proc.stdout.read()
        self.proc.wait()
        return json.loads(out)


def drive_to_last_key(door, text):
    caller = door.caller
    caller.expect(QUESTION)
    caller.type(b"Y\r")
    caller.expect(TEXT_PROMPT)
    caller.type(text + b"\r")
    caller.expect(COLOUR_PROMPT)
    caller.type(b"4\r")
    return caller.expect(CHOICE_PROMPT)


def burst(nodes, with_tool):
    """N doors on one board post at once. Gives the seconds to the last
    door's prompt after its save, the lost posts, and the tool's adds."""
    node = common.node_with()
    doors = []
    try:
        tool = ToolLoop(node.path) if with_tool else None
        texts = [b"node %d of %d posting at once" % (i + 1, nodes) for i in range(nodes)]
        for _ in texts:
            doors.append(common.Door(node))
        since = [drive_to_last_key(door, text) for door, text in zip(doors, texts)]
        waiting = {door.caller.fd: i for i, door in enumerate(doors)}
        done_at = [None] * nodes
        if tool:
            tool.start()
        started = time.monotonic()
        for door in doors:
            door.caller.type(b"\r")
        deadline = started + 60.0
        while waiting and time.monotonic() < deadline:
            ready, _, _ = select.select(list(waiting), [], [], 1.0)
            now = time.monotonic()
            for fd in ready:
                i = waiting[fd]
                try:
                    doors[i].caller.read_some(0)
                except EOFError:
                    del waiting[fd]
                    continue
                if doors[i].caller.data.find(PAUSE_PROMPT, since[i]) >= 0:
                    done_at[i] = now
                    del waiting[fd]
        adds = tool.stop() if tool else []
        lost = 0
        for i, door in enumerate(doors):
            if done_at[i] is None or door.caller.data.find(NOT_SAVED, since[i]) >= 0:
                lost += 1
        lost += sum(1 for _, code in adds if code != 0)
        check_board(node, texts, len(adds))
        if node.exists("DEBUG.MUL"):
            raise AssertionError("DEBUG.MUL: %r" % node.read("DEBUG.MUL")[:500])
        finished = [t for t in done_at if t is not None]
        seconds = (max(finished) - started) if finished else float("inf")
        for door in doors:
            door.caller.type(b"\r")
        for door in doors:
            door.wait(30.0)
        return seconds, lost, [ms for ms, _ in adds]
    finally:
        for door in doors:
            door.close()
        node.cleanup()


def check_board(node, texts, tool_adds):
    """The board holds the newest lines of this run, each once: a post
    written over by another would leave an older line or a line twice."""
    lines = node.read("ZINDO.DAT").split(b"\r\n")[:10]
    expected = min(10, len(texts) + tool_adds)
    ours = [line for line in lines if b"posting at once" in line or b"tool add" in line]
    if len(ours) != expected or len(set(ours)) != len(ours):
        raise AssertionError("the board after the posts: %r" % lines)


def idle_adds(runs):
    """The tool's add on an idle board, alone."""
    node = common.node_with()
    try:
        times = []
        for i in range(runs + 1):
            started = time.perf_counter()
            subprocess.run([BOARD_TOOL, "add", "idle add %d" % i], cwd=node.path, check=True,
                           stdout=subprocess.DEVNULL)
            times.append((time.perf_counter() - started) * 1000.0)
        return times[1:]  # the first finds the binary in the page cache
    finally:
        node.cleanup()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nodes", default="1,8,32,64")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--tool-loop", metavar="DIR")
    args = parser.parse_args()
    if args.tool_loop:
        return tool_loop(args.tool_loop)
    counts = [int(n) for n in args.nodes.split(",")]
    for program in (common.ZINDO, BOARD_TOOL):
        if not os.access(program, os.X_OK):
            print("scale: %s is not built" % program, file=sys.stderr)
            return 1

    burst(1, False)  # warm: the binary and the node's files in the page cache
    alone = common.median([burst(1, False)[0] for _ in range(max(3 * args.runs, 9))])
    idle = idle_adds(20)
    idle_ms = common.median(idle)
    print("scale, one post alone (median): %.1f ms; zindo-board add on an idle board: median "
          "%.1f ms, slowest %.1f ms" % (alone * 1000, idle_ms, max(idle)))
    ok = True
    for n in counts:
        # The tool's adds take the lock too: the nodes' time is measured
        # without them, the tool's latency in runs of its own.
        runs = [burst(n, False) for _ in range(args.runs)]
        loaded = [burst(n, True) for _ in range(args.runs)]
        seconds = common.median([r[0] for r in runs])
        lost = sum(r[1] for r in runs + loaded)
        adds = [ms for r in loaded for ms in r[2]]
        reference = n * alone
        ratio = seconds / reference
        add_median = common.median(adds) if adds else float("nan")
        add_max = max(adds) if adds else float("nan")
        print("scale, %2d nodes posting at once (median of %d): %.3f s, %d lost; reference %d posts "
              "one after another %.3f s; %.2fx" % (n, len(runs), seconds, lost, n, reference, ratio))
        print("scale, %2d nodes: zindo-board add meanwhile (%d adds): median %.1f ms, slowest "
              "%.1f ms; reference idle %.1f ms; %.1fx at the slowest" %
              (n, len(adds), add_median, add_max, idle_ms, add_max / idle_ms))
        if n == 64:
            goal = ratio <= TIME_GOAL_RATIO and lost == 0 and add_max <= TOOL_GOAL_MS
            print("scale, 64 nodes: goal within %gx, 0 lost, no add over %g ms: %s" %
                  (TIME_GOAL_RATIO, TOOL_GOAL_MS, "met" if goal else "MISSED"))
            ok = ok and goal
        ok = ok and lost == 0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
