"""The board's dialogue as an ANSI caller's line carries it, shared by the
end-to-end tests: the bytes of each prompt, a blank board, a small node, a
door on any kind of line, and driving a caller to a prompt.

Each prompt has a short name for the bytes a test waits for, and a longer
one (_LINE, _LINES) for the prompt whole, centring and heading included,
where a test checks every byte."""

import os
import socket
import struct

from harness import Door, Side

QUESTION = b"Would you like to enter a one-liner"
QUESTION_LINE = b"\r\n" + b" " * 21 + QUESTION + b"\x1b[0;1;37;40m? "
TEXT_PROMPT = b"\x1b[0;1;32;40m(" + b"-" * 78 + b")\x1b[0m\r\n "
TEXT_PROMPT_LINES = b"Enter your one-liner below (Color choices follow): \r\n" + TEXT_PROMPT
COLOUR_PROMPT = b"What Color would you like your oneliner to be? "
CHOICE_PROMPT = b"Accepts\x1b[0;35;40m?\x1b[0m   "
PAUSE_PROMPT = b"\x1b[0;32;40mPress (Enter) to continue..."
# The reset and the 25 blanks of its centring too.
PAUSE_LINE = b"\x1b[0m" + b" " * 25 + PAUSE_PROMPT
FAREWELL_CREDITS = b"\r\n\x1b[0;35;40mZindo v2.0\x1b[0m - the one-liner board\r\n\r\n"
GOODBYE = b"Please wait while the BBS reloads..."
# What a caller whose line could not go on the board reads before it shows again.
NOT_SAVED = b"\x1b[0;1;33;40mSorry, your one-liner could not be saved.\x1b[0m\r\n"


def board_bytes(lines):
    return b"".join(line + b"\r\n" for line in lines)


BLANK_BOARD = board_bytes([b" "] * 10)
# A blank board line as the caller gets it: centred, so 40 blanks.
BLANK_LINE_SHOWN = b" " * 40 + b"\r\n"
BLANK_BOARD_SHOWN = BLANK_LINE_SHOWN * 10

# The small art pair of the tests' nodes: neither piece clears the screen.
TOP = b"\x1b[1;33mTOP\x1b[0m\r\n"
BOT = b"BOT\r\n"
# A ZINDO.CFG that names DOOR.SYS.
CONFIG = b"DOOR.SYS\r\n1\r\n0\r\n"


def small_node(write, drop_file=None, top=TOP, bot=BOT, files=()):
    """Writes a node's files through write(name, bytes): ZINDO.CFG, the drop
    file as DOOR.SYS (when given), the art pair, then each (name, bytes) of
    files."""
    write("ZINDO.CFG", CONFIG)
    if drop_file is not None:
        write("DOOR.SYS", drop_file)
    write("TOP.ANS", top)
    write("BOT.ANS", bot)
    for name, data in files:
        write(name, data)


def declined_call(answer=b"N", board_shown=BLANK_BOARD_SHOWN):
    """Every byte a caller of a small node gets who answers the question
    with `answer` and Enter, which declines: what the door sends and no
    more."""
    return (TOP + board_shown + BOT + QUESTION_LINE + answer + b"\r\n" + FAREWELL_CREDITS +
            b"\r\n" + GOODBYE)


def walk(side, at, *steps):
    """From offset at, for each (keys, prompt) of steps: types the keys
    (none when empty) and waits for the prompt after the one before.
    Returns the offset after the last prompt."""
    for keys, prompt in steps:
        if keys:
            side.type(keys)
        at = side.expect(prompt, since=at)
    return at


def tcp_pair():
    """Both ends of a TCP connection on 127.0.0.1, as a telnet server has
    them: (the client's end, the accepted end)."""
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        client = socket.create_connection(listener.getsockname())
        accepted, _ = listener.accept()
        return client, accepted


class LineDoor(Door):
    """A door whose caller is on a pseudo-terminal named by DOOR_COM1 (pty),
    on an inherited socket passed as descriptor N (socket: a socket pair; tcp:
    a TCP connection), on a pseudo-terminal named by DOOR_LINE for a DOOR.SYS
    that says COM0: with a speed (com0), or on a TCP connection the door makes
    to a listener of the test's (connect). For socket and tcp, `line` is the
    DOOR_LINE with %d for the descriptor (empty: none), and `with_fd(fd)`
    runs before the door starts (to write a drop file that names it). Further
    keywords go to Door (args, program)."""

    def __init__(self, node, kind, env=None, line="fd:%d", with_fd=None, **door_args):
        self.kind = kind
        env = dict(env or {})
        if kind in ("socket", "tcp"):
            ours, theirs = socket.socketpair() if kind == "socket" else tcp_pair()
            os.set_inheritable(theirs.fileno(), True)
            if line:
                env["DOOR_LINE"] = line % theirs.fileno() if "%d" in line else line
            if with_fd:
                with_fd(theirs.fileno())
            super().__init__(node, remote=False, env=env, pass_fds=(theirs.fileno(),),
                             **door_args)
            theirs.close()
            self.caller = Side(ours.detach(), door_args.get("caller_encoding", "cp437"), rows=24)
        elif kind == "connect":
            with socket.socket() as listener:
                listener.bind(("127.0.0.1", 0))
                listener.listen(1)
                listener.settimeout(10)
                env["DOOR_LINE"] = "tcp:127.0.0.1:%d" % listener.getsockname()[1]
                super().__init__(node, remote=False, env=env, **door_args)
                ours, _ = listener.accept()
            self.caller = Side(ours.detach(), "cp437", rows=24)
        else:
            super().__init__(node, remote=True, env=env,
                             line_env="DOOR_LINE" if kind == "com0" else None, **door_args)

    def reset(self):
        """The caller's end goes with a reset (RST), not a close."""
        with socket.socket(fileno=os.dup(self.caller.master)) as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.hang_up()


def reach(door, where, text=b"a line", colour=b"3", refused=b"hotdog"):
    """Drives the caller to a prompt ("question", "editor", "pause" after a
    refused text, "colour" or "choice"); returns the offset after it."""
    at = door.caller.expect(QUESTION)
    if where == "question":
        return at
    door.caller.type(b"Y\r")
    at = door.caller.expect(TEXT_PROMPT, since=at)
    if where == "editor":
        return at
    if where == "pause":
        door.caller.type(refused + b"\r")
        return door.caller.expect(PAUSE_PROMPT, since=at)
    door.caller.type(text + b"\r")
    at = door.caller.expect(COLOUR_PROMPT, since=at)
    if where == "colour":
        return at
    door.caller.type(colour + b"\r")
    return door.caller.expect(CHOICE_PROMPT, since=at)
