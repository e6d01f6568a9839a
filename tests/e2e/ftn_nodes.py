"""Two FTN systems on this machine, as the network's own software runs them:
each with a crashmail set-up (the tosser) and a binkd (the mailer) on a free
port of 127.0.0.1, one echo linked between them. The tests drive the same
commands a sysop's events would; every binkd started here is ended by its
pid."""

import os
import shutil
import signal
import subprocess
import tempfile

from harness import accepts_calls, free_port, wait_for

CRASHMAIL = shutil.which("crashmail")
CRASHWRITE = shutil.which("crashwrite")
BINKD = shutil.which("binkd") or ("/usr/sbin/binkd" if os.path.exists("/usr/sbin/binkd") else None)


def require_ftn_programs(test):
    """Fails (never skips) when the network's programs are missing."""
    missing = [name for name, path in (("crashmail", CRASHMAIL), ("crashwrite", CRASHWRITE),
                                       ("binkd", BINKD)) if path is None]
    if missing:
        test.fail("needs %s: apt-get install crashmail binkd (scripts/test installs them)"
                  % ", ".join(missing))


ZONE = 21
AREA = "FSX_DAT"
PACKET_PASSWORD = "PKTPW"
SESSION_PASSWORD = "SESSPW"

PREFS = """SYSOP "{sysop}"
LOGFILE "{d}/log/crashmail.log"
LOGLEVEL 5
DUPEFILE "{d}/data/crashmail.dupes" 200
DUPEMODE BAD
DEFAULTZONE {zone}
INBOUND "{d}/inb"
OUTBOUND "{d}/outb"
TEMPDIR "{d}/tmp"
CREATEPKTDIR "{d}/tmp"
PACKETDIR "{d}/pktdir"
STATSFILE "{d}/data/crashmail.stats"
CHECKSEENBY
ADDTID
IMPORTSEENBY
JAM_HIGHWATER
JAM_LINK
MSG_HIGHWATER
AKA {address}
DOMAIN "fsxnet"
NODE {peer} "" "{packet_password}" PACKNETMAIL
NETMAIL "NETMAIL" {address} JAM "{d}/msg/netmail"
AREA "BAD" {address} JAM "{d}/msg/bad"
AREA "{area}" {address} {kind} "{echo}"
EXPORT {peer}
"""

BINKD_CFG = """domain fsxnet {d}/outb {zone}
address {address}@fsxnet
sysname "{system}"
sysop "{sysop}"
location "Loopback"
nodeinfo 115200,TCP,BINKP
iport {port}
listen 127.0.0.1:{port}
log {d}/log/binkd.log
loglevel 6
conlog 4
pid-file {d}/binkd.pid
inbound {d}/inb
inbound-nonsecure {d}/inb-unsec
temp-inbound {d}/binktmp
minfree 1024
minfree-nonsecure 1024
try 3
hold 1m
node {peer}@fsxnet 127.0.0.1:{peer_port} {session_password}
"""


class FtnSystem:
    """One BBS's FTN side: its directories, crashmail.prefs and binkd.cfg.
    `kind` is JAM or MSG, the kind of base the tosser keeps the echo in."""

    def __init__(self, root, name, address, system, kind="JAM"):
        self.dir = os.path.join(root, name)
        self.address = address
        self.system = system
        self.kind = kind
        self.port = None
        for sub in ("inb", "inb-unsec", "outb", "tmp", "binktmp", "pktdir", "msg", "log", "data",
                    "toss"):
            os.makedirs(os.path.join(self.dir, sub))
        # A JAM base is named by its path without the endings; a *.MSG
        # area is a folder.
        self.echo = os.path.join(self.dir, "msg", "fsx_dat")
        if kind == "MSG":
            os.makedirs(self.echo)
        self.prefs = os.path.join(self.dir, "crashmail.prefs")
        self.binkd_cfg = os.path.join(self.dir, "binkd.cfg")
        self.toss_dir = os.path.join(self.dir, "toss")
        self._binkd = None

    def configure(self, peer):
        values = dict(d=self.dir, sysop="Sysop " + self.system, zone=ZONE, address=self.address,
                      peer=peer.address, packet_password=PACKET_PASSWORD, area=AREA,
                      kind=self.kind, echo=self.echo, system=self.system, port=self.port,
                      peer_port=peer.port, session_password=SESSION_PASSWORD)
        with open(self.prefs, "w") as f:
            f.write(PREFS.format(**values))
        with open(self.binkd_cfg, "w") as f:
            f.write(BINKD_CFG.format(**values))

    def crashmail(self, *args):
        """crashmail with this system's settings; its output, for a failure's message."""
        done = subprocess.run([CRASHMAIL, "SETTINGS", self.prefs] + list(args),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=60)
        return done.stdout.decode("latin-1")

    def toss_own(self):
        """Tosses the packets the BBS's door wrote: imported here, exported to the peer."""
        return self.crashmail("TOSSDIR", self.toss_dir, "NOSECURITY")

    def toss_inbound(self):
        return self.crashmail("TOSS")

    def serve(self):
        """binkd answering calls, in the foreground, until stop()."""
        self._binkd = subprocess.Popen([BINKD, "-s", self.binkd_cfg], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def poll(self, peer, timeout=30):
        """binkd calls the peer once and quits, when the mail has gone."""
        done = subprocess.run([BINKD, "-p", "-P", peer.address + "@fsxnet", self.binkd_cfg],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=timeout)
        return done.stdout.decode("latin-1")

    def stop(self):
        if self._binkd is not None:
            if self._binkd.poll() is None:
                self._binkd.send_signal(signal.SIGTERM)
                try:
                    self._binkd.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self._binkd.kill()
                    self._binkd.wait()
            self._binkd = None

    def write_post(self, text_lines, from_name, line_end="\r\n", name="post.txt"):
        """A packet as another BBS's script writes one with crashwrite, into
        the toss folder."""
        text = os.path.join(self.dir, name)
        with open(text, "wb") as f:
            f.write(line_end.join(text_lines).encode("latin-1") + line_end.encode())
        done = subprocess.run(
            [CRASHWRITE, "DIR", self.toss_dir, "FROMNAME", from_name, "FROMADDR", self.address,
             "TONAME", "IBBS1LINE", "SUBJECT", "InterBBS Oneliner", "AREA", AREA, "ORIGIN",
             self.system, "TEXT", text], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, timeout=30)
        return done.returncode, done.stdout.decode("latin-1")

    def packets_waiting(self):
        return sorted(n for n in os.listdir(self.toss_dir) if n.lower().endswith(".pkt"))

    def log(self, which="crashmail"):
        path = os.path.join(self.dir, "log", which + ".log")
        if not os.path.exists(path):
            return ""
        with open(path, "rb") as f:
            return f.read().decode("latin-1")


class FtnPair:
    """Systems A (21:1/100) and B (21:1/101) linked for FSX_DAT."""

    def __init__(self, kind_a="JAM", kind_b="JAM"):
        self.root = tempfile.mkdtemp(prefix="zindo-ftn-")
        self.a = FtnSystem(self.root, "A", "21:1/100", "Test BBS A", kind_a)
        self.b = FtnSystem(self.root, "B", "21:1/101", "Test BBS B", kind_b)
        self.a.port = free_port()
        self.b.port = free_port()
        while self.b.port == self.a.port:
            self.b.port = free_port()
        self.a.configure(self.b)
        self.b.configure(self.a)

    def carry(self, sender, receiver):
        """What a sysop's events do for one post: the sender tosses the
        door's packet (and exports it), calls the receiver, and the receiver
        tosses what came in. The three programs' outputs, for messages."""
        said = [sender.toss_own()]
        receiver.serve()
        try:
            wait_for(lambda: accepts_calls(receiver.port),
                     lambda: "nothing listens on port %d" % receiver.port)
            said.append(sender.poll(receiver))
        finally:
            receiver.stop()
        said.append(receiver.toss_inbound())
        return "\n".join(said)

    def cleanup(self):
        self.a.stop()
        self.b.stop()
        shutil.rmtree(self.root, ignore_errors=True)

