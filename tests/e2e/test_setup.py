"""What a machine without the test's packages gets: a test whose emulator or
program is missing fails and names the package to install, and a test that
skips fails its module, unless it cannot fail as root."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

from harness import ROOT_ONLY_SKIP, main

E2E_DIR = os.path.dirname(os.path.abspath(__file__))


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

    def test_a_skip_fails_the_module_unless_it_cannot_fail_as_root(self):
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

        run = run_python([self.module(body % (ROOT_ONLY_SKIP + ": root reads every file"))])
        self.assertEqual(run.returncode, 0, run.stdout)


if __name__ == "__main__":
    main()
