"""Links nobody else can aim: a node under one uid in a directory that
another uid of its group may write follows no link the other made (at the
board, at the ZINDO_HTML page), and the sysop's links still serve; root's
zindo-board and door in a node directory of another user's work as that
user, so the links there aim them at nothing the user could not reach."""

import os
import re
import shutil
import stat
import subprocess
import tempfile

from dialogue import BLANK_BOARD, board_bytes
from harness import BIN_DIR, DATE_TIME, NEEDS_ROOT_SKIP, main
from node_files import NodeTest, read_plain, tool, write

ZINDO_BOARD = os.path.join(BIN_DIR, "zindo-board")

DOOR_USER = 64101  # the door's user, whose files the links aim at
GROUP_MEMBER = 64102  # another node's user, who may write the node directory
SYSOP = 64103  # the node directory's owner
GROUP = 64100

BASHRC = b"alias ls='ls --color=auto'\n"
PROFILE = b"PATH=$HOME/bin:$PATH\n"
SECRET = b"".join(b"root's secret %d\n" % n for n in range(12))


def refusal(link, owner, process, directory_owner):
    return ("%s: a link owned by uid %d, who is neither this process's user (uid %d), root "
            "nor the directory's owner (uid %d): not followed" %
            (link, owner, process, directory_owner))


def make_link(target, name, owner, group=GROUP):
    os.symlink(target, name)
    os.lchown(name, owner, group)


def look(path):
    """What a test checks of a file that must not change: bytes, mode, owner."""
    st = os.lstat(path)
    return read_plain(path), stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid


def private_dir(test, owner=0, mode=0o700):
    path = tempfile.mkdtemp(prefix="zindo-links-")
    test.addCleanup(shutil.rmtree, path, True)
    os.chown(path, owner, owner)
    os.chmod(path, mode)
    return path


class GroupMembersLinks(NodeTest):
    """The documented set-up of nodes under several uids: a node directory
    writable by their group, each node under its own uid."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest(NEEDS_ROOT_SKIP + ", to run the node and its neighbour under test uids")
        self.setpriv = tool("/usr/bin/setpriv", "util-linux")
        self.home = private_dir(self, DOOR_USER, 0o755)
        self.bashrc = os.path.join(self.home, ".bashrc")
        self.profile = os.path.join(self.home, ".profile")
        for path, data, mode in ((self.bashrc, BASHRC, 0o644), (self.profile, PROFILE, 0o600)):
            write(path, data, mode)
            os.chown(path, DOOR_USER, DOOR_USER)
        self.victims = {path: look(path) for path in (self.bashrc, self.profile)}
        self.page = os.path.join(self.node.path, "board.html")

    def share(self, path, owner):
        os.chown(path, owner, GROUP)
        os.chmod(path, 0o2770)

    def door_as_user(self):
        return self.open_door(
            kind="socket", env={"ZINDO_HTML": self.page}, program=self.setpriv,
            args=("--reuid=%d" % DOOR_USER, "--regid=%d" % GROUP, "--clear-groups",
                  os.path.join(BIN_DIR, "zindo"), "ZINDO.CFG"))

    def assert_victims_untouched(self):
        for path, seen in self.victims.items():
            self.assertEqual(look(path), seen, path)
        self.assertEqual(sorted(os.listdir(self.home)), [".bashrc", ".profile"])

    def test_the_members_links_at_the_board_and_the_page_are_refused(self):
        self.share(self.node.path, 0)
        self.node.remove("ZINDO.DAT")
        make_link(self.bashrc, os.path.join(self.node.path, "ZINDO.DAT"), GROUP_MEMBER)
        make_link(self.profile, self.page, GROUP_MEMBER)
        door = self.door_as_user()
        self.assert_refused(door, self.post(door, b"echo pwned"),
                            refusal("ZINDO.DAT", GROUP_MEMBER, DOOR_USER, 0))
        self.assert_victims_untouched()
        self.assertTrue(os.path.islink(self.page))

    def test_the_members_link_at_the_page_alone_is_refused_and_the_post_saved(self):
        self.share(self.node.path, 0)
        make_link(self.profile, self.page, GROUP_MEMBER)
        door = self.door_as_user()
        board = os.path.join(self.node.path, "ZINDO.DAT")
        self.assert_saved(door, self.post(door, b"echo pwned"), board, b"echo pwned")
        self.assert_victims_untouched()
        self.assertTrue(os.path.islink(self.page))
        self.assertRegex(self.node.read("DEBUG.MUL"), b"^" + re.escape(
            b"Cannot write the board's page, " +
            refusal(self.page, GROUP_MEMBER, DOOR_USER, 0).encode() + b"  Zindo v2.00b") +
            DATE_TIME + b"$")

    def test_the_sysops_links_to_a_shared_board_and_page_still_serve(self):
        # The directory's owner, not root, made them: that is the sysop.
        self.share(self.node.path, SYSOP)
        shared = private_dir(self)
        self.share(shared, SYSOP)
        shared_board = os.path.join(shared, "ZINDO.DAT")
        write(shared_board, BLANK_BOARD, 0o664)
        os.chown(shared_board, SYSOP, GROUP)
        self.node.remove("ZINDO.DAT")
        make_link(shared_board, os.path.join(self.node.path, "ZINDO.DAT"), SYSOP)
        make_link(os.path.join(shared, "board.html"), self.page, SYSOP)
        door = self.door_as_user()
        self.assert_saved(door, self.post(door, b"shared"), shared_board, b"shared")
        self.assertIn(b"shared", read_plain(os.path.join(shared, "board.html")))
        self.assertFalse(self.node.exists("DEBUG.MUL"))
        self.assert_victims_untouched()


class RootInAUsersDirectory(NodeTest):
    """The sysop's tools run as root (from cron, say) in a node directory a
    user owns, with the user's links at files only root may touch."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest(NEEDS_ROOT_SKIP + ", to give the node directory to a test uid")
        self.user_dir = self.node.path
        for name in os.listdir(self.user_dir):
            os.chown(os.path.join(self.user_dir, name), DOOR_USER, DOOR_USER)
        os.chown(self.user_dir, DOOR_USER, DOOR_USER)
        os.chmod(self.user_dir, 0o755)
        self.root_dir = private_dir(self)
        self.secret = os.path.join(self.root_dir, "secret")
        write(self.secret, SECRET, 0o600)
        self.secret_seen = look(self.secret)

    def board_tool(self, *args, env=None):
        full_env = {k: v for k, v in os.environ.items()
                    if k not in ("ZINDO_HTML", "ZINDO_LOCK_WAIT")}
        full_env.update(env or {})
        return subprocess.run([ZINDO_BOARD] + list(args), cwd=self.user_dir, env=full_env,
                              capture_output=True, timeout=60)

    def assert_root_dir_untouched(self):
        self.assertEqual(look(self.secret), self.secret_seen)
        self.assertEqual(os.listdir(self.root_dir), ["secret"], "no lock, no page made there")

    def test_a_board_linked_to_a_root_only_file_is_neither_cut_read_nor_locked(self):
        self.node.remove("ZINDO.DAT")
        make_link(self.secret, os.path.join(self.user_dir, "ZINDO.DAT"), DOOR_USER, DOOR_USER)
        page = os.path.join(self.user_dir, "board.html")
        denied = b"zindo-board: " + self.secret.encode() + b": Permission denied\n"
        cases = [
            (("add", "hello"), {}),
            (("add", "hello"), {"ZINDO_HTML": page}),
            (("clear",), {}),
            (("remove", "1"), {}),
            (("list", "--plain"), {}),
            (("export", "--json"), {}),
            (("html", "-o", page), {}),
            (("html",), {}),
        ]
        for args, env in cases:
            with self.subTest(args=args, env=env):
                run = self.board_tool(*args, env=env)
                self.assertEqual((run.returncode, run.stderr), (2, denied))
                self.assertNotIn(b"secret", run.stdout)
                self.assert_root_dir_untouched()
                self.assertEqual(os.listdir(self.user_dir).count("board.html"), 0)

    def test_a_page_linked_into_a_root_directory_is_not_made(self):
        page = os.path.join(self.user_dir, "board.html")
        made = os.path.join(self.root_dir, "board.html")
        make_link(made, page, DOOR_USER, DOOR_USER)
        denied = made.encode() + b": Permission denied\n"
        run = self.board_tool("html", "-o", page)
        self.assertEqual((run.returncode, run.stderr), (2, b"zindo-board: " + denied))
        run = self.board_tool("add", "hello", env={"ZINDO_HTML": page})
        self.assertEqual((run.returncode, run.stderr),
                         (0, b"zindo-board: the board is changed, but not its page: " + denied))
        self.assert_root_dir_untouched()
        self.assertTrue(os.path.islink(page))
        # The change itself was the user's: the lock it made is the user's own.
        self.assertEqual(self.node.read("ZINDO.DAT"), board_bytes([b"\x030hello"] + [b" "] * 9))
        lock = os.lstat(os.path.join(self.user_dir, "ZINDO.LCK"))
        self.assertEqual((lock.st_uid, lock.st_gid), (DOOR_USER, DOOR_USER))

    def test_the_door_run_as_root_works_as_the_directorys_owner(self):
        self.node.remove("ZINDO.DAT")
        door = self.open_door(kind="socket")
        self.assert_saved(door, self.post(door, b"as the owner"),
                          os.path.join(self.user_dir, "ZINDO.DAT"), b"as the owner")
        for name in ("ZINDO.DAT", "ZINDO.LCK"):
            st = os.lstat(os.path.join(self.user_dir, name))
            self.assertEqual((st.st_uid, st.st_gid), (DOOR_USER, DOOR_USER), name)
        self.assert_root_dir_untouched()


if __name__ == "__main__":
    main()
