#!/usr/bin/env python3
"""Wake-ups of a waiting door: the voluntary context switches the kernel
counts for the door (/proc/PID/status) while a remote caller types nothing,
at each prompt (the first question, the line editor, the colour prompt, the
pause) and on each kind of line: a pseudo-terminal, an inherited socket, and
a pseudo-terminal standing in for a serial port (a small preloaded library
gives it modem lines with DCD up, so the door probes the carrier as on a
real port, whose DCD wakes no wait).

    python3 bench/wakeups.py [--seconds 10] [--line pty socket serial]
                             [--prompt question editor colour pause]

Goal: under 1 wake-up a second on the pseudo-terminal and the socket line;
on the serial line no more than a carrier probe every tenth of a second."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from dialogue import LineDoor, reach  # noqa: E402

GOALS = {"pty": 1.0, "socket": 1.0, "serial": 10.5}

# Modem lines for a pseudo-terminal, which has none: the door then reads
# DCD as from a serial port. Only the modem-line requests that the tty
# itself refuses are answered here; everything else is the kernel's.
MODEM_LINES_SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <unistd.h>

int ioctl(int fd, unsigned long request, ...) {
  static int (*real)(int, unsigned long, ...);
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (!real) real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  int rc = real(fd, request, arg);
  if (rc == 0) return rc;
  if (request != TIOCMGET && request != TIOCMBIS && request != TIOCMBIC && request != TIOCMSET)
    return rc;
  if (!isatty(fd)) return rc;
  if (request == TIOCMGET) *(int*)arg = TIOCM_DTR | TIOCM_RTS | TIOCM_CAR | TIOCM_DSR | TIOCM_CTS;
  return 0;
}
"""


def build_shim(directory):
    source = os.path.join(directory, "modem_lines.c")
    library = os.path.join(directory, "modem_lines.so")
    with open(source, "w") as f:
        f.write(MODEM_LINES_SHIM)
    compiler = os.environ.get("CC", "cc")
    if not shutil.which(compiler):
        raise SystemExit("bench: %s is missing (apt-get install gcc): the serial line needs it"
                         % compiler)
    subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-o", library, source, "-ldl"],
                   check=True)
    return library


def voluntary_switches(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise AssertionError("no voluntary_ctxt_switches for %d" % pid)


def measure(line, prompt, seconds, shim):
    node = harness.Node()
    node.write("DOOR.SYS", harness.door_sys(seconds=7200))
    node.write("Bad.wrd", b"dog\r\n")  # the pause follows a refused line
    env = {"DOOR_IDLE_LIMIT": "0"}
    if line == "serial":
        env["LD_PRELOAD"] = shim
    door = LineDoor(node, "socket" if line == "socket" else "pty", env=env)
    try:
        reach(door, prompt)
        # What the prompt drew has reached both screens.
        door.caller.settle(0.3)
        door.local.settle(0.3)
        before = voluntary_switches(door.proc.pid)
        start = time.monotonic()
        time.sleep(seconds)
        woke = voluntary_switches(door.proc.pid) - before
        wall = time.monotonic() - start
        if door.proc.poll() is not None:
            raise AssertionError("the door ended while it waited at the %s" % prompt)
        return woke, wall
    finally:
        door.close()
        node.cleanup()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--line", nargs="+", choices=("pty", "socket", "serial"),
                        default=["pty", "socket", "serial"])
    parser.add_argument("--prompt", nargs="+", choices=("question", "editor", "colour", "pause"),
                        default=["question", "editor", "colour", "pause"])
    args = parser.parse_args()
    status = 0
    with tempfile.TemporaryDirectory(prefix="zindo-bench-") as directory:
        shim = build_shim(directory) if "serial" in args.line else None
        for line in args.line:
            for prompt in args.prompt:
                woke, wall = measure(line, prompt, args.seconds, shim)
                rate = woke / wall
                goal, missed = GOALS[line], False
                if line == "serial":
                    missed, wording = rate > goal, "at most"
                else:
                    missed, wording = rate >= goal, "under"
                print("wake-ups on a %s line at the %s: %d in %.1f s = %.2f a second (goal %s %g)"
                      % (line, prompt, woke, wall, rate, wording, goal))
                if missed:
                    status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
