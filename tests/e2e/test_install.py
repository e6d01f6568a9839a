"""Zindo as others get it: `cmake --install` of the build into a temporary
prefix, High Card built outside the tree against it (once through
find_package, once with a plain compiler line from pkg-config) and played
over a pseudo-terminal; the tree taken in with add_subdirectory, which gives
the library alone; and the Debian packages, made by cpack, unpacked by dpkg
into a scratch root and their zindo run there.

ZINDO_BIN_DIR names the build (the suite's own under ctest; .ci/run also
runs this on the Release build that scripts/package makes)."""

import glob
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BIN_DIR, SOURCE_DIR, Door, DoorTest, Node, door_sys, main, need

CARD_DOOR_SOURCE = os.path.join(SOURCE_DIR, "examples", "card_door")
# The programs and files the zindo package holds, under its prefix.
PROGRAM_FILES = [
    "bin/zindo", "bin/zindo-board", "bin/zindo-watch",
    "share/doc/zindo/README.md",
    "share/man/man1/zindo-board.1", "share/man/man1/zindo-watch.1", "share/man/man1/zindo.1",
] + ["share/zindo/node/" + name for name in sorted(os.listdir(os.path.join(SOURCE_DIR, "examples",
                                                                            "node")))]
# The prompt and the first round that the seed deals (see test_card_door).
SEED = "24423"
PROMPT = b"\x1b[0;1;33;40mPlay again (Y/N)?\x1b[0m "
TEN_OF_HEARTS = b"\x1b[0;31;47m\x1b[6;23H10\x03      \x1b[7;23H  \x03   \x03  \x1b[8;23H"
SIX_OF_SPADES = b"\x1b[0;7m\x1b[6;49H6\x06       \x1b[7;49H  \x06   \x06  \x1b[8;49H"
GOODBYE = (b"N\r\n\x1b[23;1H\x1b[0;1;33;40mThanks for playing, Dana Kowalski! You 1, the house 0."
           b"\x1b[0m\r\n")


def cache():
    """The build's CMake cache as a dict of names to values."""
    values = {}
    with open(os.path.join(BIN_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if ":" in line and "=" in line and not line.startswith(("//", "#")):
                name, _, value = line.rstrip("\n").partition("=")
                values[name.split(":")[0]] = value
    return values


CACHE = cache()
CXX = CACHE["CMAKE_CXX_COMPILER"]
LIBDIR = CACHE["CMAKE_INSTALL_LIBDIR"]
# A door linked with the sanitized library needs the sanitizers' runtime.
SANITIZE = ["-fsanitize=address,undefined"] if CACHE.get("ZINDO_SANITIZE") == "ON" else []


def run(*args, **kwargs):
    """Runs a command; fails with its output when it fails."""
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kwargs)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s" % (" ".join(args), done.returncode,
                                                     done.stdout.decode(errors="replace")[-3000:]))
    return done.stdout.decode(errors="replace")


def guide_headers():
    """The headers the library guide's table of units lists, as paths under
    door/: a cell's bare names share the folder of the path before them."""
    headers = []
    with open(os.path.join(CARD_DOOR_SOURCE, "README.md")) as f:
        for line in f:
            if not line.startswith("| `door/"):
                continue
            folder = None
            for name in line.split("|")[1].split("`")[1::2]:
                if "/" in name:
                    folder = os.path.dirname(name)
                    headers.append(name)
                else:
                    headers.append(os.path.join(folder, name))
    return sorted(headers)


def files_under(root):
    return sorted(os.path.relpath(os.path.join(top, name), root)
                  for top, _, names in os.walk(root) for name in names)


class Installed(DoorTest):
    """One install of the build, shared by the tests of this class."""

    copy_demo = False

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="zindo-install-")
        cls.prefix = os.path.join(cls.work, "prefix")
        run("cmake", "--install", BIN_DIR, "--prefix", cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def scratch(self, name):
        path = os.path.join(self.work, name)
        shutil.rmtree(path, ignore_errors=True)
        return path

    def play(self, card_door):
        """A remote caller with a DOOR.SYS plays one round and leaves."""
        self.node.write("DOOR.SYS", door_sys())
        door = self.start(program=card_door, args=("DOOR.SYS",), env={"CARD_DOOR_SEED": SEED})
        door.caller.expect(PROMPT)
        self.assertIn(TEN_OF_HEARTS, door.caller.data)
        self.assertIn(SIX_OF_SPADES, door.caller.data)
        door.caller.type(b"N")
        self.assertEqual(door.wait(), 0)
        self.assertTrue(door.caller.data.endswith(GOODBYE), door.caller.data[-120:])
        self.assertFalse(self.node.exists("DEBUG.MUL"))

    def test_the_tree_holds_the_programs_the_library_and_its_headers(self):
        files = files_under(self.prefix)
        # The door operations, as the guide lists them; the library's
        # internals, every other header in door/, stay in the tree.
        headers = guide_headers()
        in_tree = sorted(os.path.relpath(path, SOURCE_DIR)
                         for path in glob.glob(os.path.join(SOURCE_DIR, "door", "*", "*.h")))
        self.assertEqual([h for h in headers if h not in in_tree], [])
        for internal in ("door/platform/tty_settings.h", "door/platform/mirror_socket.h",
                         "door/platform/line_device.h", "door/session/drop_file.h",
                         "door/input/edited_line.h", "door/codec/telnet.h", "door/ftn/ftn_bytes.h"):
            self.assertIn(internal, in_tree)
            self.assertNotIn(internal, headers)
        library = [os.path.join(LIBDIR, name) for name in (
            "cmake/zindo/zindoConfig.cmake", "cmake/zindo/zindoConfigVersion.cmake",
            "cmake/zindo/zindoTargets.cmake", "libzindo-door.a", "pkgconfig/zindo-door.pc")]
        guide = ["share/doc/zindo/card_door/" + name
                 for name in ("CMakeLists.txt", "README.md", "main.cpp")]
        targets = [f for f in files if f.startswith(os.path.join(LIBDIR, "cmake/zindo/zindoTargets-"))]
        self.assertEqual(len(targets), 1, files)  # the build type's own
        programs = PROGRAM_FILES if CACHE.get("ZINDO_BUILD_PROGRAMS") == "ON" else []
        self.assertEqual(files, sorted(programs + ["include/" + h for h in headers] + library +
                                       guide + targets))
        # Each installed header compiles alone where it is installed: it
        # includes what it uses, and only headers that are installed too.
        source = os.path.join(self.work, "header.cpp")
        for header in headers:
            with open(source, "w") as f:
                f.write('#include "%s"\n' % header)
            run(CXX, "-std=c++20", "-fsyntax-only", "-I" + os.path.join(self.prefix, "include"),
                source)

    def test_card_door_built_with_find_package(self):
        build = self.scratch("card-door-cmake")
        run("cmake", "-S", CARD_DOOR_SOURCE, "-B", build, "-DCMAKE_PREFIX_PATH=" + self.prefix,
            "-DCMAKE_CXX_COMPILER=" + CXX, "-DCMAKE_CXX_FLAGS=" + " ".join(SANITIZE))
        run("cmake", "--build", build)
        self.play(os.path.join(build, "card_door"))

    def test_card_door_built_with_pkg_config(self):
        need("pkg-config", "pkg-config")
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(self.prefix, LIBDIR, "pkgconfig"))
        flags = run("pkg-config", "--cflags", "--libs", "zindo-door", env=env).split()
        self.assertIn("-lzindo-door", flags)
        program = os.path.join(self.scratch("card-door-pc"), "card_door")
        os.makedirs(os.path.dirname(program))
        run(CXX, "-std=c++20", *SANITIZE, os.path.join(CARD_DOOR_SOURCE, "main.cpp"), *flags,
            "-o", program)
        self.play(program)


class TakenInWithAddSubdirectory(unittest.TestCase):
    def test_its_all_builds_the_library_alone_without_the_warnings(self):
        need("ninja", "ninja-build")
        with tempfile.TemporaryDirectory(prefix="zindo-subdir-") as work:
            with open(os.path.join(work, "CMakeLists.txt"), "w") as f:
                f.write("cmake_minimum_required(VERSION 3.20)\nproject(mydoor LANGUAGES CXX)\n"
                        "set(CMAKE_EXPORT_COMPILE_COMMANDS ON)\n"
                        "add_subdirectory(%s zindo)\n"
                        "add_executable(mydoor main.cpp)\n"
                        "target_link_libraries(mydoor PRIVATE zindo::door)\n" % SOURCE_DIR)
            shutil.copy(os.path.join(CARD_DOOR_SOURCE, "main.cpp"), work)
            build = os.path.join(work, "build")
            run("cmake", "-S", work, "-B", build, "-G", "Ninja", "-DCMAKE_CXX_COMPILER=" + CXX)
            # What `all` would link: the consumer's door and the one library.
            plan = run("ninja", "-C", build, "-n", "all")
            linked = sorted(line.split("Linking CXX ")[1] for line in plan.splitlines()
                            if "Linking CXX " in line)
            self.assertEqual(linked, ["executable mydoor", "static library zindo/libzindo-door.a"])
            with open(os.path.join(build, "compile_commands.json")) as f:
                commands = {os.path.basename(c["file"]): c["command"] for c in json.load(f)
                            if c["file"].startswith(work)}
            self.assertEqual(list(commands), ["main.cpp"])
            for flag in ("-Wall", "-Wextra", "-Wshadow", "-Wconversion", "-Werror"):
                self.assertNotIn(flag, commands["main.cpp"].split())


class DebianPackages(unittest.TestCase):
    """cpack's .debs, and the zindo of one unpacked into a scratch root."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="zindo-deb-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, deb, name):
        return run("dpkg-deb", "-f", deb, name).strip()

    def install(self, root, debs):
        """dpkg -i into root, whose package database knows only the
        packages the .debs depend on, as this machine has them: dpkg checks
        the Depends against what is really installed here."""
        admin = os.path.join(root, "var", "lib", "dpkg")
        os.makedirs(os.path.join(admin, "info"))
        os.makedirs(os.path.join(admin, "updates"))
        stanzas = []
        for deb in debs:
            for alternatives in self.field(deb, "Depends").split(","):
                for wanted in alternatives.split("|"):
                    package = wanted.split("(")[0].strip()
                    found = subprocess.run(["dpkg-query", "-s", package], stdout=subprocess.PIPE)
                    if found.returncode == 0:
                        stanzas.append(found.stdout.decode())
                        name = run("dpkg-query", "-W", "-f", "${binary:Package}", package)
                        open(os.path.join(admin, "info", name + ".list"), "w").close()
                        break
        with open(os.path.join(admin, "status"), "w") as f:
            f.write("\n".join(s.rstrip("\n") + "\n" for s in stanzas))
        return run("dpkg", "--root=" + root, "-i", *debs)

    def test_packages_install_and_their_zindo_runs_the_demo_node(self):
        for program, package in (("dpkg-shlibdeps", "dpkg-dev"), ("file", "file")):
            need(program, package)
        if CACHE.get("ZINDO_BUILD_PROGRAMS") != "ON":
            self.fail("this build has no programs to package (ZINDO_BUILD_PROGRAMS=OFF)")
        out = os.path.join(self.work, "packages")
        run("cpack", "-G", "DEB", "-B", out, "--config", os.path.join(BIN_DIR, "CPackConfig.cmake"))
        debs = sorted(glob.glob(os.path.join(out, "*.deb")))
        names = [os.path.basename(d) for d in debs]
        arch = run("dpkg", "--print-architecture").strip()
        self.assertEqual(names, ["zindo-dev_2.0.0_%s.deb" % arch, "zindo_2.0.0_%s.deb" % arch])
        dev, programs = debs

        self.assertEqual(self.field(programs, "Package"), "zindo")
        depends = [d.split("(")[0].strip() for d in self.field(programs, "Depends").split(",")]
        self.assertIn("libc6", depends)
        self.assertIn("libstdc++6", depends)
        listed = sorted(line.split()[-1][len("./usr/"):] for line in
                        run("dpkg-deb", "-c", programs).splitlines() if not line.startswith("d"))
        pages = [f + ".gz" if "/man/" in f else f for f in PROGRAM_FILES]
        self.assertEqual(listed, sorted(pages))
        dev_files = run("dpkg-deb", "-c", dev)
        for path in ("./usr/%s/libzindo-door.a" % LIBDIR, "./usr/%s/pkgconfig/zindo-door.pc" % LIBDIR,
                     "./usr/%s/cmake/zindo/zindoConfig.cmake" % LIBDIR,
                     "./usr/include/door/session/door_session.h"):
            self.assertIn(" " + path + "\n", dev_files)

        root = os.path.join(self.work, "root")
        self.install(root, debs)
        zindo = os.path.join(root, "usr", "bin", "zindo")
        bare = subprocess.run([zindo], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, cwd=self.work, timeout=30)
        self.assertEqual(bare.returncode, 0)
        self.assertTrue(bare.stdout.startswith(
            b"Config file not found.\r\n\r\nusage: zindo CONFIGPATH "), bare.stdout)

        # The sysop tries the demo node, as zindo(1) says: a copy of it, a
        # local session on this terminal.
        node = Node(copy_demo=False)
        self.addCleanup(node.cleanup)
        shutil.rmtree(node.path)
        shutil.copytree(os.path.join(root, "usr", "share", "zindo", "node"), node.path)
        door = Door(node, program=zindo, remote=False)
        self.addCleanup(door.close)
        door.local.expect_text("Would you like to enter a one-liner?")
        door.local.type(b"N\r")
        self.assertEqual(door.wait(), 0)
        self.assertIn("Please wait while the BBS reloads...", door.local.text())
        self.assertFalse(node.exists("DEBUG.MUL"))


if __name__ == "__main__":
    main()
