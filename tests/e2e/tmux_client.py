"""A real terminal program that this project did not write, in a real
terminal: a command (Debian's telnet, say) run inside a private tmux server
of a fixed size, keys sent to it as a person types them, and the screen read
back, letters and colours, through tmux's own capture.

The capture is drawn into a pyte screen of the same size, so a test reads
cells (letter, foreground, background) the same way as everywhere else."""

import itertools
import os
import subprocess
import time

from harness import colour_of, need, pyte

_names = itertools.count()


class TmuxTerminal:
    """One tmux session on a server of its own (its own socket, no user
    configuration), running `command` in a window of cols x rows."""

    def __init__(self, command, cols=80, rows=25, env=None):
        need("tmux", "tmux")
        self.cols, self.rows = cols, rows
        self.socket = "zindo-e2e-%d-%d" % (os.getpid(), next(_names))
        self._env = dict(os.environ)
        self._env.pop("TMUX", None)
        self._env.setdefault("TERM", "xterm")
        if env:
            self._env.update(env)
        self._tmux("new-session", "-d", "-x", str(cols), "-y", str(rows), command)
        # The window keeps its size whatever clients come, and stays after
        # the command ends so its last screen can still be read.
        self._tmux("set-option", "-g", "remain-on-exit", "on")

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              env=self._env, check=check, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)

    def type(self, text, delay=0.05):
        """Types text as literal keys, one key at a time."""
        for ch in text:
            self._tmux("send-keys", "-l", ch)
            time.sleep(delay)

    def key(self, *names, delay=0.05):
        """Presses named keys: BSpace, Left, Right, Home, End, Enter, C-], ..."""
        for name in names:
            self._tmux("send-keys", name)
            time.sleep(delay)

    def resize(self, cols, rows):
        self.cols, self.rows = cols, rows
        self._tmux("resize-window", "-x", str(cols), "-y", str(rows))

    def capture_raw(self):
        """tmux's capture of the visible screen: a line a row, with the SGR
        sequences of its letters and colours, trailing coloured blanks kept."""
        out = self._tmux("capture-pane", "-p", "-e", "-N").stdout
        return out.decode("utf-8", errors="replace")

    def screen(self):
        """The visible screen as a pyte screen of the window's size."""
        screen = pyte.Screen(self.cols, self.rows)
        stream = pyte.Stream(screen)
        for row, line in enumerate(self.capture_raw().split("\n")[:self.rows], start=1):
            stream.feed("\x1b[0m\x1b[%d;1H" % row + line)
        return screen

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen().display)

    def expect_text(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            shown = self.text()
            if text in shown:
                return
            if time.monotonic() > deadline:
                raise AssertionError("the terminal never showed %r; it shows:\n%s" % (text, shown))
            time.sleep(0.1)

    def cells(self):
        """Every cell as (letter, (colour, bright, background)), row by row."""
        screen = self.screen()
        return [[(screen.buffer[y][x].data, colour_of(screen.buffer[y][x]))
                 for x in range(self.cols)] for y in range(self.rows)]

    def pane_dead(self):
        out = self._tmux("display-message", "-p", "#{pane_dead}", check=False).stdout
        return out.strip() == b"1"

    def close(self):
        self._tmux("kill-server", check=False)
