"""What a machine without the packages gets: scripts/install-packages (under
the README's two commands) installs what is missing, as root, through sudo,
or tells the user the apt-get line; a test whose emulator or program is
missing fails and names the package to install, and a test that skips fails
its module, whatever its reason.

apt-get, apt-cache, sudo and id are stand-ins on PATH here that log how they
were called: nothing is installed."""

import os
import pty
import subprocess
import sys
import tempfile
import textwrap
import unittest

from harness import NEEDS_ROOT_SKIP, SOURCE_DIR, main

E2E_DIR = os.path.dirname(os.path.abspath(__file__))
INSTALL = os.path.join(SOURCE_DIR, "scripts", "install-packages")

# Each stand-in appends "name args" to $SHIM_LOG.
SHIMS = {
    "id": 'echo "$SHIM_UID"\n',
    "sudo": 'if [ "$1" = -n ]; then exit "$SHIM_SUDO_N"; fi\necho "sudo $*" >>"$SHIM_LOG"\nexec "$@"\n',
    "apt-cache": 'case " $SHIM_UNKNOWN " in *" $2 "*) exit 100 ;; esac\n',
    "apt-get": 'echo "apt-get $* [$DEBIAN_FRONTEND]" >>"$SHIM_LOG"\n'
               'if [ "$1" = install ] && [ -n "$SHIM_FAIL_ONCE" ] && [ ! -e "$SHIM_LOG.failed" ]; then\n'
               '  touch "$SHIM_LOG.failed"; exit 100\nfi\n',
}


def run_python(args, env=None, cwd=None):
    return subprocess.run([sys.executable] + args, env=dict(os.environ, **(env or {})), cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)


class MissingDependencies(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="zindo-setup-")

    def tearDown(self):
        self.dir.cleanup()

    def module(self, body):
        path = os.path.join(self.dir.name, "test_module.py")
        with open(path, "w") as f:
            f.write("import sys, unittest\nsys.path.insert(0, %r)\nfrom harness import main, need\n"
                    % E2E_DIR)
            f.write(textwrap.dedent(body))
            f.write("\nif __name__ == '__main__':\n    main()\n")
        return path

    def test_a_test_module_without_pyte_fails_naming_the_package(self):
        # A pyte that cannot be imported stands for one that is not installed.
        shim = os.path.join(self.dir.name, "shim")
        os.mkdir(shim)
        with open(os.path.join(shim, "pyte.py"), "w") as f:
            f.write("raise ImportError('not installed')\n")
        run = run_python([os.path.join(E2E_DIR, "test_screens.py")], env={"PYTHONPATH": shim})
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn(b"FAIL: python3-pyte is not installed (apt-get install python3-pyte)",
                      run.stdout)

    def test_a_missing_program_fails_naming_the_package(self):
        run = run_python([self.module("""
            class T(unittest.TestCase):
                def test_drives_it(self):
                    need("zindo-no-such-program", "zindo-no-such-package")
            """)])
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn(b"zindo-no-such-program is not installed "
                      b"(apt-get install zindo-no-such-package)", run.stdout)

    def test_every_skip_fails_the_module_naming_its_reason(self):
        body = """
            class T(unittest.TestCase):
                def test_passes(self):
                    pass
                def test_skips(self):
                    self.skipTest(%r)
            """
        run = run_python([self.module(body % "socat is not installed")])
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn(b"FAIL: __main__.T.test_skips skipped: socat is not installed", run.stdout)

        run = run_python([self.module(body % (NEEDS_ROOT_SKIP + ", to give a file away"))])
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn(b"FAIL: __main__.T.test_skips skipped: needs root, to give a file away",
                      run.stdout)


class InstallPackages(unittest.TestCase):
    TEST_SET = "libgtest-dev socat"

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="zindo-install-")
        self.shims = os.path.join(self.dir.name, "bin")
        os.mkdir(self.shims)
        for name, body in SHIMS.items():
            path = os.path.join(self.shims, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body)
            os.chmod(path, 0o755)
        self.log = os.path.join(self.dir.name, "log")

    def tearDown(self):
        self.dir.cleanup()

    def install(self, command="test", missing=TEST_SET, uid=0, sudo_n=0, unknown="",
                fail_once="", stdin=subprocess.DEVNULL):
        env = dict(os.environ, PATH=self.shims + os.pathsep + os.environ["PATH"],
                   ZINDO_PRETEND_MISSING=missing, SHIM_LOG=self.log, SHIM_UID=str(uid),
                   SHIM_SUDO_N=str(sudo_n), SHIM_UNKNOWN=unknown, SHIM_FAIL_ONCE=fail_once)
        env.pop("DEBIAN_FRONTEND", None)
        for stale in (self.log, self.log + ".failed"):
            if os.path.exists(stale):
                os.remove(stale)
        run = subprocess.run([INSTALL, command], env=env, stdin=stdin,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = f.read().splitlines()
        return run, calls

    def test_root_installs_what_is_missing_fetching_the_lists_when_needed(self):
        install = ("apt-get install -y -qq --no-install-recommends libgtest-dev socat "
                   "[noninteractive]")
        update = "apt-get update -qq [noninteractive]"
        cases = [
            ("lists know every package", {}, [install]),
            ("a fresh machine's lists are empty", {"unknown": "socat"}, [update, install]),
            ("stale lists", {"fail_once": "1"}, [install, update, install]),
        ]
        for name, options, calls in cases:
            with self.subTest(name):
                run, logged = self.install(**options)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, b"scripts/test: installing libgtest-dev socat\n")
                self.assertEqual(logged, calls)

    def test_each_command_installs_its_own_list(self):
        everything = "cmake g++ make ninja-build libgtest-dev python3-pyte clang-16"
        run, logged = self.install(command="demo", missing=everything)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(logged, ["apt-get install -y -qq --no-install-recommends cmake g++ make "
                                  "[noninteractive]"])
        run, logged = self.install(command="demo", missing="socat libgtest-dev")
        self.assertEqual((run.returncode, run.stdout, logged), (0, b"", []))

    def test_a_user_installs_through_sudo_without_a_password_or_on_a_terminal(self):
        calls = [
            "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "
            "--no-install-recommends libgtest-dev socat",
            "apt-get install -y -qq --no-install-recommends libgtest-dev socat [noninteractive]"]
        run, logged = self.install(uid=1000)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(logged, calls)
        # sudo that needs a password asks for it on the user's terminal.
        master, slave = pty.openpty()
        try:
            run, logged = self.install(uid=1000, sudo_n=1, stdin=slave)
        finally:
            os.close(master)
            os.close(slave)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(logged, calls)

    def test_a_user_without_sudo_off_a_terminal_is_told_the_line_to_run(self):
        run, logged = self.install(uid=1000, sudo_n=1)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(logged, [])
        self.assertEqual(run.stderr.decode(), (
            "scripts/test needs these packages: libgtest-dev socat\n"
            "Install them as root, then run scripts/test again:\n"
            "  apt-get install -y --no-install-recommends libgtest-dev socat\n"))


if __name__ == "__main__":
    main()
