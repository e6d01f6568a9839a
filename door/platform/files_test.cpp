/*
 * Runs the file functions and the name lookup against real files, links, FIFOs, locks and limits
 * in a scratch directory that is also the working directory, which is why bare names reach the
 * same files as paths built on dir.path(). One fixture supplies that directory; a second, built on
 * it, adds things that are not plain files around a file called victim, and a check that victim
 * came through unchanged. Some tests alter state of the whole process (umask, effective user, size
 * limit, signal action) and put it back themselves, so tests must not run side by side in one
 * process. Two tests need root.
 */
#include "door/platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_machine.h"
#include "testing/foreign_lock.h"

namespace door::platform {
namespace {

// Each byte goes through unsigned char because toupper is undefined for negative values, which
// bytes above 0x7F give where char is signed.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// The framework builds a new fixture object for every test, so fixed names such as ZINDO.DAT in
// one test do not depend on what another left behind.
class FilesTest : public ::testing::Test {
 protected:
  // Makes the last component only, so a parent must be made first, as node is before node/sub. A
  // directory already there is no error.
  void MakeDir(const std::string& name) {
    std::filesystem::create_directory(dir.path() + "/" + name);
  }

  door::testing::TempDir dir;
};

TEST_F(FilesTest, FindFileKeepsAnExactName) {
  dir.Write("ZINDO.DAT", "x");
  EXPECT_EQ(FindFile("ZINDO.DAT"), "ZINDO.DAT");
}

// The answer is the spelling on disk, not the one asked for, and a directory is found in the same
// way as a file.
TEST_F(FilesTest, FindFileFindsTheNameInAnotherCase) {
  dir.Write("zindo.dat", "x");
  dir.Write("Bad.wrd", "x");
  MakeDir("Art");
  EXPECT_EQ(FindFile("ZINDO.DAT"), "zindo.dat");
  EXPECT_EQ(FindFile("bad.WRD"), "Bad.wrd");
  EXPECT_EQ(FindFile("ART"), "Art");
}

// All three files match one another without regard to case, so only a check for the exact name
// first can give each request its own file. With no exact match the choice must not hang on the
// order in which the directory lists its entries, which differs between file systems; TOP.ANS is
// the first of the three in byte order.
TEST_F(FilesTest, FindFilePrefersTheExactNameAmongSeveral) {
  dir.Write("Top.ans", "1");
  dir.Write("TOP.ANS", "2");
  dir.Write("top.ans", "3");
  EXPECT_EQ(FindFile("Top.ans"), "Top.ans");
  EXPECT_EQ(FindFile("TOP.ANS"), "TOP.ANS");
  EXPECT_EQ(FindFile("top.ans"), "top.ans");
  // Without an exact match, the same one every time.
  EXPECT_EQ(FindFile("tOP.ANS"), "TOP.ANS");
}

// A name with no match comes back as it was given, so the caller can create it under that
// spelling. ZINDO.DA is the beginning of a file that exists, which shows that whole names are
// compared and not just a common start.
TEST_F(FilesTest, FindFileKeepsAMissingNameSoItCanBeCreated) {
  dir.Write("ZINDO.DAT", "x");
  EXPECT_EQ(FindFile("DEBUG.MUL"), "DEBUG.MUL");
  EXPECT_EQ(FindFile("ZINDO.DA"), "ZINDO.DA");
  EXPECT_EQ(FindFile(""), "");
}

TEST_F(FilesTest, FindFileFoldsAsciiLettersOnly) {
  dir.Write("caf\xe9.txt", "x");
  // An underscore is 0x5F, and 0x5F with the bit 0x20 set is 0x7F. A fold that sets that bit on
  // every byte, not on letters alone, would take the DEL name below for this file.
  dir.Write("a_b", "x");
  EXPECT_EQ(FindFile("CAF\xe9.TXT"), "caf\xe9.txt");
  // 0xC9 is 0xE9's capital in Latin-1 only; names are not in Latin-1.
  EXPECT_EQ(FindFile("caf\xc9.txt"), "caf\xc9.txt");
  // The literal is split because a hex escape takes in every hex digit that follows, and B is one:
  // unsplit, it would be read as part of the number.
  EXPECT_EQ(FindFile("A\x7f"
                     "B"),
            "A\x7f"
            "B");  // DEL is not "_" folded
}

TEST_F(FilesTest, FindFileResolvesANameWithDirectories) {
  MakeDir("Node1");
  dir.Write("Node1/zindo.cfg", "x");
  EXPECT_EQ(FindFile("NODE1/ZINDO.CFG"), "Node1/zindo.cfg");
}

// Matching begins at the root for an absolute path and at the working directory for a relative
// one. Either way each component is replaced by its spelling on disk.
TEST_F(FilesTest, ResolvePathMatchesEveryComponentWithoutCase) {
  MakeDir("Node1");
  dir.Write("Node1/zindo.cfg", "x");
  EXPECT_EQ(ResolvePath(dir.path() + "/NODE1/ZINDO.CFG"), dir.path() + "/Node1/zindo.cfg");
  // The way the command tail brings it: all in capitals, from the root.
  EXPECT_EQ(ResolvePath(Upper(dir.path()) + "/NODE1/ZINDO.CFG"), dir.path() + "/Node1/zindo.cfg");
  EXPECT_EQ(ResolvePath("NODE1/ZINDO.CFG"), "Node1/zindo.cfg");
}

// Components are matched up to the first that is missing; from there on the rest stands as given,
// since there is no directory in which to look for it.
TEST_F(FilesTest, ResolvePathKeepsMissingComponentsAsGiven) {
  MakeDir("Node1");
  EXPECT_EQ(ResolvePath("NODE1/NEW.DAT"), "Node1/NEW.DAT");
  EXPECT_EQ(ResolvePath("NODE1/SUB/NEW.DAT"), "Node1/SUB/NEW.DAT");
  // NODE2 does not exist, so the NODE1 after it must stay in capitals, although the working
  // directory holds a Node1 that would match if the search wrongly went on there.
  EXPECT_EQ(ResolvePath("NODE2/NODE1"), "NODE2/NODE1");
  EXPECT_EQ(ResolvePath(dir.path() + "/NONE/NODE1"), dir.path() + "/NONE/NODE1");
}

// Each directory holds a different file, so a wrong turn at the directory would show: the file
// name would find no match there and come back in the case it was asked in.
TEST_F(FilesTest, ResolvePathPrefersExactDirectoriesOnTheWay) {
  MakeDir("Node1");
  MakeDir("NODE1");
  dir.Write("Node1/a.cfg", "x");
  dir.Write("NODE1/B.CFG", "x");
  EXPECT_EQ(ResolvePath("Node1/A.CFG"), "Node1/a.cfg");
  EXPECT_EQ(ResolvePath("NODE1/b.cfg"), "NODE1/B.CFG");
}

TEST_F(FilesTest, ResolvePathKeepsDotsAndSlashes) {
  MakeDir("Node1");
  dir.Write("Node1/zindo.cfg", "x");
  // The dots are kept and not worked out on paper, because a directory that is a link may have its
  // parent elsewhere. Both mentions of NODE1 are matched, each in its own place.
  EXPECT_EQ(ResolvePath("./NODE1/../NODE1/ZINDO.CFG"), "./Node1/../Node1/zindo.cfg");
  EXPECT_EQ(ResolvePath("NODE1//ZINDO.CFG"), "Node1//zindo.cfg");
  EXPECT_EQ(ResolvePath("NODE1/"), "Node1/");
  EXPECT_EQ(ResolvePath(dir.path() + "/NODE1/./ZINDO.CFG"), dir.path() + "/Node1/./zindo.cfg");
  EXPECT_EQ(ResolvePath("/"), "/");
  EXPECT_EQ(ResolvePath(""), "");
}

// A backslash is an ordinary character in a name here, so the whole string is one component with
// no match. The zindo.cfg lying beside it would catch a search that split at backslashes and
// matched the tail.
TEST_F(FilesTest, ResolvePathLeavesDosNamesAlone) {
  dir.Write("zindo.cfg", "x");
  EXPECT_EQ(ResolvePath("C:\\BBS\\ZINDO.CFG"), "C:\\BBS\\ZINDO.CFG");
}

// Shared files: what another user of the node directory may have put under
// a name, and how each piece meets it.
class SharedFilesTest : public FilesTest {
 protected:
  // The kinds of thing that are not a plain file, each under its own name.
  // A device only as root (mknod); otherwise a link to /dev/null stands in,
  // which an unprivileged door could not harm anyway.
  std::vector<std::string> MakeNonFiles() {
    // The list leaves out victim, which is a plain file and serves only as the target of the
    // links. Callers loop over the names, so a new kind added here is tried against every function
    // they cover.
    std::vector<std::string> names = {"fifo", "directory", "link", "dangling"};
    EXPECT_EQ(mkfifo("fifo", 0666), 0);
    MakeDir("directory");
    dir.Write("victim", "precious");
    // ExpectVictimUntouched compares against exactly this mode, so a change of permissions made
    // through the link shows up as well as a change of contents.
    chmod("victim", 0600);
    EXPECT_EQ(symlink("victim", "link"), 0);
    EXPECT_EQ(symlink("nowhere/victim", "dangling"), 0);
    // When mknod is not permitted the name stays out of the list, and the loops run one case fewer
    // instead of failing.
    if (mknod("device", S_IFCHR | 0666, makedev(1, 3)) == 0) names.push_back("device");
    return names;
  }

  // Needs victim to exist with the contents "precious" and mode 0600, from MakeNonFiles or from
  // the test itself. The ASSERT leaves only this helper, so the calling test goes on after a
  // failure here.
  void ExpectVictimUntouched() {
    EXPECT_EQ(dir.Read("victim"), "precious");
    struct stat st {};
    ASSERT_EQ(stat("victim", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(dir.Exists("nowhere"));
  }

  // Uses lstat, so a link gives its own mode and not its target's. A missing file gives 0, which
  // fails a comparison with any of the real modes expected below.
  static unsigned ModeOf(const std::string& name) {
    struct stat st {};
    return lstat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

// Creation is asked for even when reading, so the dangling link also tries whether a file would be
// made at the far end. A plain blocking open of the FIFO would wait for a partner that never
// comes, and the test would hang instead of failing.
TEST_F(SharedFilesTest, OpenPlainFileRefusesAllButAPlainFileWithoutWaiting) {
  for (const std::string& name : MakeNonFiles()) {
    SCOPED_TRACE(name);
    for (OpenFor purpose : {OpenFor::kRead, OpenFor::kAppend}) {
      std::string error;
      FileHandle file = OpenPlainFile(name, purpose, true, 0666, error);
      EXPECT_FALSE(file);
      // A search backwards from position 0 can match only at the very start, so this means "begins
      // with". What follows the bracket depends on the kind of thing found.
      EXPECT_EQ(error.rfind(name + ": not a regular file (", 0), 0u) << error;
    }
  }
  ExpectVictimUntouched();
  std::string error;
  EXPECT_TRUE(OpenPlainFile("victim", OpenFor::kRead, false, 0, error)) << error;
  EXPECT_FALSE(OpenPlainFile("missing", OpenFor::kRead, false, 0, error));
  EXPECT_EQ(error, "missing: No such file or directory");
  EXPECT_FALSE(dir.Exists("missing"));
}

TEST_F(SharedFilesTest, OpenPlainFileThroughLinksReadsWhereTheyLead) {
  MakeNonFiles();
  ASSERT_EQ(symlink("fifo", "link-to-fifo"), 0);
  ASSERT_EQ(symlink("directory", "link-to-directory"), 0);
  std::string error;
  FileHandle file = OpenPlainFile("link", OpenFor::kRead, false, 0, error, LinkAtName::kFollowed);
  ASSERT_TRUE(file) << error;
  char bytes[16] = {};
  // The eight bytes of "precious" go into a zeroed buffer of sixteen, so the string compared next
  // is sure to end.
  EXPECT_EQ(read(file.fd(), bytes, sizeof bytes), 8);
  EXPECT_STREQ(bytes, "precious");
  // Only what the links lead to must be a plain file, and still is.
  for (const char* name : {"fifo", "link-to-fifo", "link-to-directory", "directory"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(OpenPlainFile(name, OpenFor::kRead, false, 0, error, LinkAtName::kFollowed));
    // The failure carries the name that was asked for: link-to-fifo is reported under its own name
    // and not as fifo, where it leads.
    EXPECT_EQ(error.rfind(std::string(name) + ": not a regular file (", 0), 0u) << error;
  }
  EXPECT_FALSE(OpenPlainFile("dangling", OpenFor::kRead, false, 0, error, LinkAtName::kFollowed));
  EXPECT_EQ(error, "dangling: No such file or directory");
  ExpectVictimUntouched();
}

TEST_F(SharedFilesTest, AppendRecordAddsToAPlainFileOnly) {
  // A fixed umask makes the mode predictable whoever runs the test: 0666 less 022 is 0644, checked
  // below.
  const mode_t old_umask = umask(022);
  EXPECT_EQ(AppendRecord("LOG", "one\r\n"), "");
  EXPECT_EQ(AppendRecord("LOG", "two\r\n"), "");
  umask(old_umask);
  EXPECT_EQ(dir.Read("LOG"), "one\r\ntwo\r\n");
  EXPECT_EQ(ModeOf("LOG"), 0644u);
  for (const std::string& name : MakeNonFiles()) {
    SCOPED_TRACE(name);
    EXPECT_NE(AppendRecord(name, "x\r\n"), "");
  }
  ExpectVictimUntouched();
  // A FIFO that someone does read is still no log: nothing reaches it.
  int reader = open("fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // With a reader present, even an open for writing that does not wait would succeed, so the
  // refusal must come from what the file is and not from the lack of a reader.
  EXPECT_EQ(AppendRecord("fifo", "x\r\n"), "fifo: not a regular file (a FIFO)");
  char byte;
  // Zero means end of file: nothing was written and no writer still holds the FIFO open. A stray
  // byte would give 1, and a writer left open would give -1.
  EXPECT_EQ(read(reader, &byte, 1), 0);
  close(reader);
}

TEST_F(SharedFilesTest, AppendRecordPastTheSizeLimitFailsAndSaysWhy) {
  // As the door runs: SIGXFSZ ignored, so the write fails instead.
  struct sigaction ignore {};
  struct sigaction old_action {};
  ignore.sa_handler = SIG_IGN;
  // By default this signal ends the process, which would take the whole test run with it.
  sigaction(SIGXFSZ, &ignore, &old_action);
  struct rlimit old_limit {};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  dir.Write("LOG", std::string(100, 'x'));
  // The file has 100 bytes and may grow to 104, so only 4 of the record's 10 bytes fit. On Linux
  // such a write can succeed with a short count, so this also tries whether a record cut short is
  // reported as a failure with its reason. Only the soft limit is lowered, since that can be
  // raised again without privilege.
  struct rlimit limit = {104, old_limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
  const std::string error = AppendRecord("LOG", "a record\r\n");
  // The limit and the signal action hold for the whole process, so both go back before the check,
  // whose own output might otherwise run into them.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_EQ(error, "LOG: File too large");
}

TEST_F(SharedFilesTest, FollowLinksWalksEveryHop) {
  MakeDir("shared");
  MakeDir("node");
  MakeDir("node/sub");
  dir.Write("shared/board", "x");
  ASSERT_EQ(symlink("sub/hop2", "node/ZINDO.DAT"), 0);  // relative to node/
  ASSERT_EQ(symlink((dir.path() + "/node/sub/hop3").c_str(), "node/sub/hop2"), 0);
  ASSERT_EQ(symlink("../../shared/board", "node/sub/hop3"), 0);  // relative to node/sub/
  ASSERT_EQ(symlink("../shared/not-yet", "node/new"), 0);
  ASSERT_EQ(symlink("loop-b", "node/loop-a"), 0);
  ASSERT_EQ(symlink("loop-a", "node/loop-b"), 0);
  struct Case {
    std::string path;
    std::string resolved;  // empty: a failure
  };
  // The expected names are plain joins: the directory of the last link, then its target, with the
  // dots left in. For node/new that is node/ followed by ../shared/not-yet.
  const Case cases[] = {
      {"shared/board", "shared/board"},
      // relative, absolute, relative again: the last hop counts from node/sub/
      {"node/ZINDO.DAT", dir.path() + "/node/sub/../../shared/board"},
      {"node/new", "node/../shared/not-yet"},  // a link to a name not made yet
      {"node/missing", "node/missing"},
      {"node/loop-a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string resolved;
    const std::string error = FollowLinks(c.path, resolved);
    if (c.resolved.empty()) {
      // A loop is reported under the path first asked for, not under the link at which the count
      // ran out.
      EXPECT_EQ(error, c.path + ": more than 16 links to follow");
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(resolved, c.resolved);
    }
  }
  // Sixteen hops are followed, a seventeenth is not.
  dir.Write("end", "x");
  std::string previous = "end";
  // hop1 points to end and each later one to the one before, so opening hopN means following
  // exactly N links: hop16 just reaches the limit of 16 and hop17 passes it by one.
  for (int hop = 1; hop <= 17; ++hop) {
    const std::string name = "hop" + std::to_string(hop);
    ASSERT_EQ(symlink(previous.c_str(), name.c_str()), 0);
    previous = name;
  }
  std::string resolved;
  EXPECT_EQ(FollowLinks("hop16", resolved), "");
  EXPECT_EQ(resolved, "end");
  EXPECT_NE(FollowLinks("hop17", resolved), "");
}

// Links in a directory of uid 1002's, as a node directory several users
// may write: which of them a process of each user follows.
TEST_F(SharedFilesTest, FollowLinksFollowsOnlyLinksNobodyElseCanHaveAimed) {
  ASSERT_EQ(geteuid(), 0u)
      << "needs root (run scripts/test as root, as CI does): only root gives links to other users";
  // Searchable by the other users the process becomes below.
  ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
  MakeDir("shared");
  MakeDir("real");
  // Only shared goes to uid 1002; real and both victims stay with root, so what decides each case
  // is the owner of the link and never the owner of its target.
  ASSERT_EQ(chown("shared", 1002, 1002), 0);
  ASSERT_EQ(chmod("shared", 0755), 0);
  ASSERT_EQ(chmod("real", 0755), 0);
  dir.Write("victim", "precious");
  dir.Write("real/victim", "precious too");
  chmod("victim", 0644);
  chmod("real/victim", 0644);
  // lchown gives away the link itself, where chown would follow it and give away the target.
  auto make_link = [](const char* target, const std::string& name, uid_t owner) {
    ASSERT_EQ(symlink(target, name.c_str()), 0);
    ASSERT_EQ(lchown(name.c_str(), owner, owner), 0);
  };
  // The four owners play fixed parts: 0 is root, 1001 the stranger to everyone, 1002 the owner of
  // the directory and 1003 the ordinary user the process becomes. Each makes one link to a file
  // and one to a directory.
  for (uid_t owner : {0u, 1001u, 1002u, 1003u}) {
    make_link("../victim", "shared/by-" + std::to_string(owner), owner);
    make_link("../real", "shared/dir-by-" + std::to_string(owner), owner);
  }
  // A hop the directory's owner made, to a hop a stranger made.
  make_link("hop-by-1001", "shared/first-by-1002", 1002);
  // The first link passes, being the directory owner's own, and leads to this one. The refusal
  // must then name this second hop, not the path the caller gave.
  make_link("../victim", "shared/hop-by-1001", 1001);

  auto refused = [](const std::string& link, uid_t owner, uid_t process) {
    return link + ": a link owned by uid " + std::to_string(owner) +
           ", who is neither this process's user (uid " + std::to_string(process) +
           "), root nor the directory's owner (uid 1002): not followed";
  };
  struct Case {
    uid_t process;
    std::string path;
    std::string resolved;  // empty: refused, by `refused_link` of `owner`
    std::string refused_link = {};
    uid_t owner = 0;
  };
  const Case cases[] = {
      {0, "shared/by-1001", "", "shared/by-1001", 1001},  // a stranger's
      {0, "shared/by-0", "shared/../victim"},             // root's
      {0, "shared/by-1002", "shared/../victim"},          // the directory's owner's
      {1003, "shared/by-1003", "shared/../victim"},       // the process's own user's
      {1003, "shared/by-0", "shared/../victim"},
      {1003, "shared/by-1002", "shared/../victim"},
      {1003, "shared/by-1001", "", "shared/by-1001", 1001},
      // Every hop, not the first only.
      {0, "shared/first-by-1002", "", "shared/hop-by-1001", 1001},
      {1003, "shared/first-by-1002", "", "shared/hop-by-1001", 1001},
      // A directory on the way is a link like any other.
      {0, "shared/dir-by-1001/victim", "", "shared/dir-by-1001", 1001},
      {1003, "shared/dir-by-1001/victim", "", "shared/dir-by-1001", 1001},
      {0, "shared/dir-by-1002/victim", "shared/dir-by-1002/victim"},
      {1003, "shared/dir-by-1003/victim", "shared/dir-by-1003/victim"},
      {1003, "shared/dir-by-0/victim", "shared/dir-by-0/victim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " as uid " + std::to_string(c.process));
    // Only the effective user changes; the real one stays root, which is what lets the process
    // return to uid 0 below. Both calls under test must come before that return.
    ASSERT_EQ(seteuid(c.process), 0);
    // A value no call would produce, so a refused call that writes to its result all the same is
    // caught.
    std::string resolved = "untouched";
    const std::string error = FollowLinks(c.path, resolved);
    std::string open_error;
    FileHandle file =
        OpenPlainFile(c.path, OpenFor::kRead, false, 0, open_error, LinkAtName::kFollowed);
    // Back to root before any check, so that a failing case does not leave the cases after it
    // running as the wrong user.
    ASSERT_EQ(seteuid(0), 0);
    if (c.resolved.empty()) {
      EXPECT_EQ(error, refused(c.refused_link, c.owner, c.process));
      EXPECT_EQ(resolved, "untouched");
      EXPECT_FALSE(file);
      EXPECT_EQ(open_error, error) << "a reader through the links refuses it too";
    } else {
      EXPECT_EQ(error, "");
      // A link that is a directory on the way is checked but not replaced in the result:
      // shared/dir-by-1002/victim comes back as it was given. Only links at the end of the path
      // are swapped for their targets.
      EXPECT_EQ(resolved, c.resolved);
      EXPECT_TRUE(file) << open_error;
    }
  }
  EXPECT_EQ(dir.Read("victim"), "precious");
}

TEST_F(SharedFilesTest, LookAtTellsTheKinds) {
  dir.Write("empty", "");
  dir.Write("full", "abc");
  ASSERT_EQ(symlink("full", "link"), 0);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  EXPECT_EQ(LookAt("missing").kind, FileInfo::kMissing);
  EXPECT_EQ(LookAt("empty").kind, FileInfo::kRegular);
  EXPECT_EQ(LookAt("empty").size, 0);
  EXPECT_EQ(LookAt("full").size, 3);
  // The link leads to a plain file of three bytes, so kLink shows that the link itself is looked
  // at. Callers rely on this to tell a link from what it points to.
  EXPECT_EQ(LookAt("link").kind, FileInfo::kLink);
  EXPECT_EQ(LookAt("fifo").kind, FileInfo::kOther);
  EXPECT_EQ(LookAt("fifo").error, "fifo: not a regular file (a FIFO)");
  // A plain file used as a directory is a failure to look, not an absence: calling it kMissing
  // would tell a caller that the name is free to create.
  EXPECT_EQ(LookAt("full/x").kind, FileInfo::kUnknown);
  EXPECT_EQ(LookAt("full/x").error, "full/x: Not a directory");
}

// Holds the two texts together, so a missing file is reported in the same words whether opening it
// failed or the caller found out beforehand.
TEST_F(SharedFilesTest, MissingFailureIsWhatOpeningAMissingFileSays) {
  std::string error;
  EXPECT_FALSE(OpenPlainFile("missing", OpenFor::kRead, false, 0, error));
  EXPECT_EQ(error, "missing: No such file or directory");
  EXPECT_EQ(MissingFailure("missing"), error);
}

TEST_F(SharedFilesTest, FileLockTriesWithoutWaiting) {
  // The other program may have its lock file open for writing or for reading only; its lock must
  // count in both cases.
  for (int flags : {O_RDWR | O_CREAT, O_RDONLY | O_CREAT}) {
    SCOPED_TRACE(flags);
    // Clears away the file of the pass before, so the holder creates it each time. In the first
    // pass there is nothing to remove, which is no error.
    std::filesystem::remove("ZINDO.LCK");
    door::testing::ForeignLock holder("ZINDO.LCK", flags);
    ASSERT_TRUE(holder.held());
    // Each FileLock opens the file for itself and its lock goes with that opening, so two objects
    // in this one process get in each other's way as two nodes would.
    FileLock lock("ZINDO.LCK");
    EXPECT_EQ(lock.TryLock(), FileLock::Result::kBusy);
    EXPECT_FALSE(lock.Held());
    holder.Release();
    EXPECT_EQ(lock.TryLock(), FileLock::Result::kTaken);
    EXPECT_TRUE(lock.Held());
    // Another try of our own meanwhile is busy: the lock is exclusive.
    FileLock second("ZINDO.LCK");
    EXPECT_EQ(second.TryLock(), FileLock::Result::kBusy);
    // Let go before the holder's end: the next one takes it.
    lock.Release();
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(second.TryLock(), FileLock::Result::kTaken);
  }
}

TEST_F(SharedFilesTest, FileLockQueueGivesTheTurnWhenTheHolderLetsGo) {
  FileLock lock("ZINDO.LCK");
  EXPECT_EQ(lock.QueueFd(), -1) << "no file open before a try";
  EXPECT_FALSE(lock.WaitForTurn(0.01));
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  ASSERT_TRUE(holder.held());
  ASSERT_EQ(lock.TryLock(), FileLock::Result::kBusy);
  // A place can be had only after a busy try, because that try is what opens the file the queue's
  // thread blocks on.
  const int place = lock.QueueFd();
  ASSERT_GE(place, 0);
  EXPECT_EQ(lock.QueueFd(), place) << "one place in the queue";
  EXPECT_FALSE(lock.WaitForTurn(0.05)) << "held still";
  holder.Release();
  // The thirty seconds are only a ceiling for a slow machine; the wait ends as soon as the turn
  // comes.
  EXPECT_TRUE(lock.WaitForTurn(30.0));
  // WaitForTurn has already taken the descriptor's word, so a second look finds nothing and a
  // later QueueFd would start a new place.
  EXPECT_FALSE(lock.TurnCame()) << "taken once";
  EXPECT_EQ(lock.TryLock(), FileLock::Result::kTaken);
  FileLock other("ZINDO.LCK");
  EXPECT_EQ(other.TryLock(), FileLock::Result::kBusy) << "the turn's lock is the waiter's";
  EXPECT_EQ(lock.QueueFd(), -1) << "held: no place needed";
  lock.Release();
  EXPECT_EQ(other.TryLock(), FileLock::Result::kTaken);
}

TEST_F(SharedFilesTest, FileLockQueueOfAWaiterThatGaveUpLetsGoAtItsTurn) {
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  ASSERT_TRUE(holder.held());
  {
    // This lock goes out of scope while the holder still has the file, leaving its thread blocked
    // in the queue with nobody waiting for it.
    FileLock gave_up("ZINDO.LCK");
    ASSERT_EQ(gave_up.TryLock(), FileLock::Result::kBusy);
    ASSERT_GE(gave_up.QueueFd(), 0);
  }
  FileLock next("ZINDO.LCK");
  ASSERT_EQ(next.TryLock(), FileLock::Result::kBusy);
  ASSERT_GE(next.QueueFd(), 0);
  holder.Release();
  // The place of the one that gave up may come first; it is let go at once.
  EXPECT_TRUE(next.WaitForTurn(30.0));
  EXPECT_EQ(next.TryLock(), FileLock::Result::kTaken);
}

TEST_F(SharedFilesTest, FileLockIsMadeReadOnlyOpenAnd0660LessTheUmask) {
  const mode_t old_umask = umask(022);
  {
    // The inner scope ends the lock before the file's mode is changed, and the file itself stays
    // behind: ending a lock never removes it. With the umask above, 0660 less 022 gives 0640.
    FileLock lock("ZINDO.LCK");
    EXPECT_EQ(lock.TryLock(), FileLock::Result::kTaken);
  }
  umask(old_umask);
  EXPECT_EQ(ModeOf("ZINDO.LCK"), 0640u);
  // A lock file nobody may write still serves: a lock needs only a read.
  chmod("ZINDO.LCK", 0444);
  FileLock lock("ZINDO.LCK");
  EXPECT_EQ(lock.TryLock(), FileLock::Result::kTaken);
}

TEST_F(SharedFilesTest, FileLockOnAnythingButAPlainFileFails) {
  for (const std::string& name : MakeNonFiles()) {
    SCOPED_TRACE(name);
    FileLock lock(name);
    // kFailed and not kBusy, so a waiter can tell that trying again is of no use.
    EXPECT_EQ(lock.TryLock(), FileLock::Result::kFailed);
    EXPECT_EQ(lock.error().rfind(name + ": not a regular file (", 0), 0u) << lock.error();
  }
  ExpectVictimUntouched();
}

TEST_F(SharedFilesTest, FileLockOnAFileReplacedMeanwhileStartsAgain) {
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDWR | O_CREAT);
  FileLock lock("ZINDO.LCK");
  EXPECT_EQ(lock.TryLock(), FileLock::Result::kBusy);
  // Someone removes the held file and the name gets a new one: the old
  // holder's lock guards nothing now, and neither would ours on the old file.
  std::filesystem::remove("ZINDO.LCK");
  dir.Write("ZINDO.LCK", "");
  // The lock still has the removed file open from its first try, and the old holder still holds
  // that one. Only by comparing the open file with what the name gives now can the try move to the
  // new file and succeed.
  EXPECT_EQ(lock.TryLock(), FileLock::Result::kTaken);
  FileLock other("ZINDO.LCK");
  // A newcomer opens the file by name, so finding it busy proves that the lock above was taken on
  // the new file.
  EXPECT_EQ(other.TryLock(), FileLock::Result::kBusy);
}

TEST_F(SharedFilesTest, ASharedLockIsHeldByManyAtOnceAndPassedWithoutTakingIt) {
  constexpr FileLock::Kind kShared = FileLock::Kind::kShared;
  FileLock looker("ZINDO.LCT", kShared);
  // Looking needs a file to look at, so a pass creates a missing one and then reports the way
  // free.
  EXPECT_EQ(looker.Pass(), FileLock::Result::kTaken) << "no mark yet";
  EXPECT_TRUE(dir.Exists("ZINDO.LCT")) << "made by the look";
  FileLock first("ZINDO.LCT", kShared);
  FileLock second("ZINDO.LCT", kShared);
  EXPECT_EQ(first.TryLock(), FileLock::Result::kTaken);
  EXPECT_EQ(second.TryLock(), FileLock::Result::kTaken) << "shared: never behind another holder";
  EXPECT_TRUE(first.Held() && second.Held());
  EXPECT_EQ(looker.Pass(), FileLock::Result::kBusy);
  EXPECT_EQ(looker.QueueFd(), -1) << "no queue to take a place in";
  EXPECT_FALSE(looker.WaitForTurn(0.01));
  first.Release();
  EXPECT_FALSE(first.Held());
  EXPECT_EQ(looker.Pass(), FileLock::Result::kBusy) << "marked still by the second";
  // Release closed the first lock's file, so this look opens it afresh, and it now counts only the
  // second's mark.
  EXPECT_EQ(first.Pass(), FileLock::Result::kBusy) << "a holder that let go sees the other";
  second.Release();
  EXPECT_EQ(looker.Pass(), FileLock::Result::kTaken);
  // The looks took nothing: none is in the way of another look, and a
  // holder's own mark is in the way of nobody's look but the others'.
  FileLock other("ZINDO.LCT", kShared);
  EXPECT_EQ(looker.Pass(), FileLock::Result::kTaken);
  EXPECT_EQ(other.Pass(), FileLock::Result::kTaken) << "the looker left no mark";
  EXPECT_EQ(other.TryLock(), FileLock::Result::kTaken);
  EXPECT_EQ(other.Pass(), FileLock::Result::kTaken) << "its own mark does not count";
  EXPECT_EQ(looker.Pass(), FileLock::Result::kBusy);
}

// Both orders are tried: first a mark beside an exclusive lock already held, then an exclusive
// lock beside a mark already held.
TEST_F(SharedFilesTest, TheSharedAndTheExclusiveKindNeverMeetOnAFile) {
  {
    door::testing::ForeignLock exclusive("ZINDO.LCT", O_RDONLY | O_CREAT);
    ASSERT_TRUE(exclusive.held());
    FileLock mark("ZINDO.LCT", FileLock::Kind::kShared);
    EXPECT_EQ(mark.Pass(), FileLock::Result::kTaken);
    EXPECT_EQ(mark.TryLock(), FileLock::Result::kTaken);
  }
  FileLock mark("ZINDO.LCT", FileLock::Kind::kShared);
  ASSERT_EQ(mark.TryLock(), FileLock::Result::kTaken);
  FileLock exclusive("ZINDO.LCT");
  EXPECT_EQ(exclusive.TryLock(), FileLock::Result::kTaken);
}

TEST_F(SharedFilesTest, ASharedLockServesOnlyOnAPlainFileAndNeedsOnlyARead) {
  for (const std::string& name : MakeNonFiles()) {
    SCOPED_TRACE(name);
    FileLock looker(name, FileLock::Kind::kShared);
    EXPECT_EQ(looker.Pass(), FileLock::Result::kFailed);
    EXPECT_EQ(looker.error().rfind(name + ": not a regular file (", 0), 0u) << looker.error();
    FileLock holder(name, FileLock::Kind::kShared);
    EXPECT_EQ(holder.TryLock(), FileLock::Result::kFailed);
    EXPECT_EQ(holder.error().rfind(name + ": not a regular file (", 0), 0u) << holder.error();
  }
  ExpectVictimUntouched();
  dir.Write("ZINDO.LCT", "");
  chmod("ZINDO.LCT", 0444);
  FileLock holder("ZINDO.LCT", FileLock::Kind::kShared);
  EXPECT_EQ(holder.TryLock(), FileLock::Result::kTaken) << holder.error();
  FileLock looker("ZINDO.LCT", FileLock::Kind::kShared);
  // The busy answer shows that the mark taken through the read-only file is really there, and not
  // merely reported as taken.
  EXPECT_EQ(looker.Pass(), FileLock::Result::kBusy) << looker.error();
}

TEST_F(SharedFilesTest, ASharedLockIsLookedForOnTheFileTheNameGivesNow) {
  FileLock looker("ZINDO.LCT", FileLock::Kind::kShared);
  FileLock old_mark("ZINDO.LCT", FileLock::Kind::kShared);
  ASSERT_EQ(old_mark.TryLock(), FileLock::Result::kTaken);
  EXPECT_EQ(looker.Pass(), FileLock::Result::kBusy);
  // A mark on a file no name gives any more guards nothing; one on the
  // file put in its place is seen, though the looker had the old one open.
  std::filesystem::remove("ZINDO.LCT");
  dir.Write("ZINDO.LCT", "");
  // The old mark is still held on the removed file, which the looker also has open. Passing means
  // the looker left that file and opened the one the name gives now.
  EXPECT_EQ(looker.Pass(), FileLock::Result::kTaken);
  FileLock new_mark("ZINDO.LCT", FileLock::Kind::kShared);
  ASSERT_EQ(new_mark.TryLock(), FileLock::Result::kTaken);
  EXPECT_EQ(looker.Pass(), FileLock::Result::kBusy);
}

TEST_F(SharedFilesTest, MakeNewFileNeverPutsAFileOverAnything) {
  std::string error;
  EXPECT_EQ(MakeNewFile("new.pkt", "first", "tmp-", error), NewFile::kMade);
  EXPECT_EQ(dir.Read("new.pkt"), "first");
  // Taken by a file, by a link (followed nowhere), by a dangling link.
  dir.Write("victim", "precious");
  chmod("victim", 0600);
  ASSERT_EQ(symlink("victim", "link.pkt"), 0);
  ASSERT_EQ(symlink("nowhere/x", "dangling.pkt"), 0);
  for (const char* name : {"new.pkt", "link.pkt", "dangling.pkt"}) {
    SCOPED_TRACE(name);
    // A dangling link counts as taken because the name itself is in use. A look that followed the
    // link would find nothing at the end and call the name free.
    EXPECT_EQ(MakeNewFile(name, "second", "tmp-", error), NewFile::kTaken);
  }
  EXPECT_EQ(dir.Read("new.pkt"), "first");
  ExpectVictimUntouched();
  EXPECT_EQ(MakeNewFile("no-such-dir/x.pkt", "x", "tmp-", error), NewFile::kFailed);
  // The failure names the directory, with its slash, because the new file is first made beside the
  // target and that is the step that fails.
  EXPECT_EQ(error, "no-such-dir/: No such file or directory");
  // No temporary is left behind, whatever happened.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_NE(entry.path().filename().string().rfind("tmp-", 0), 0u) << entry.path();
  }
}

TEST_F(SharedFilesTest, MakeNewFileGivesANameToOneOfTwoWritersInTheSameInstant) {
  // Many rounds of two threads after one name: one makes it, the other is
  // told it is taken, and the file is whole.
  for (int round = 0; round < 200; ++round) {
    const std::string name = "race" + std::to_string(round) + ".pkt";
    // Starting a thread takes far longer than the race itself, so both writers spin on this flag
    // and set off together once they are let go.
    std::atomic<bool> go{false};
    // Each writer fills only its own slot, and the joins come before the slots are read, so these
    // need no lock.
    NewFile results[2];
    std::thread writers[2];
    for (int w = 0; w < 2; ++w) {
      writers[w] = std::thread([&, w] {
        while (!go) {
        }
        std::string error;
        results[w] =
            MakeNewFile(name, std::string(4096, static_cast<char>('a' + w)), "tmp-", error);
      });
    }
    go = true;
    for (std::thread& t : writers) t.join();
    // Counting both outcomes separately leaves no room for kFailed: the loser must be told that
    // the name is taken, not that something went wrong.
    const int made = (results[0] == NewFile::kMade) + (results[1] == NewFile::kMade);
    const int taken = (results[0] == NewFile::kTaken) + (results[1] == NewFile::kTaken);
    ASSERT_EQ(made, 1) << name;
    ASSERT_EQ(taken, 1) << name;
    const std::string contents = dir.Read(name);
    // Each writer fills its 4096 bytes with a letter of its own, so a short file, a mixture or the
    // loser's contents would all differ from what is expected here.
    const char winner = results[0] == NewFile::kMade ? 'a' : 'b';
    ASSERT_EQ(contents, std::string(4096, winner)) << name;
  }
}

TEST_F(SharedFilesTest, ReplaceFileWritesANewFileAndRenamesIt) {
  const mode_t old_umask = umask(022);
  // keep_mode is on but there is no old file to take a mode from, so the rule for new files
  // applies.
  EXPECT_EQ(ReplaceFile("BOARD", "new\r\n", "BOARD.new.", true), "");
  EXPECT_EQ(dir.Read("BOARD"), "new\r\n");
  EXPECT_EQ(ModeOf("BOARD"), 0644u) << "a new file: 0666 less the umask";
  chmod("BOARD", 0660);
  EXPECT_EQ(ReplaceFile("BOARD", "newer\r\n", "BOARD.new.", true), "");
  EXPECT_EQ(ModeOf("BOARD"), 0660u) << "the old file's mode carried over";
  // The old file stands at 0660 here; without keep_mode that is dropped and the result is again
  // 0666 less 022.
  EXPECT_EQ(ReplaceFile("BOARD", "newest\r\n", "BOARD.new.", false), "");
  EXPECT_EQ(ModeOf("BOARD"), 0644u);
  umask(old_umask);
  EXPECT_EQ(dir.Read("BOARD"), "newest\r\n");
  // Nothing left beside it.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "BOARD");
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(SharedFilesTest, ReplaceFileMayLeaveTheDirectorysFlushToItsCaller) {
  FileHandle directory;
  EXPECT_EQ(ReplaceFile("BOARD", "new\r\n", "BOARD.new.", true, &directory), "");
  EXPECT_EQ(dir.Read("BOARD"), "new\r\n") << "in place before the flush";
  ASSERT_TRUE(directory);
  struct stat held {};
  struct stat here {};
  ASSERT_EQ(fstat(directory.fd(), &held), 0);
  ASSERT_EQ(stat(".", &here), 0);
  // The same inode number shows that the handle is open on the directory holding BOARD, which is
  // the one whose flush makes the rename last.
  EXPECT_EQ(held.st_ino, here.st_ino) << "the board's own directory";
  FlushDirectory(directory);
  FlushDirectory(FileHandle());  // nothing handed over: nothing to do
  // A failure hands nothing over.
  FileHandle none;
  ASSERT_EQ(mkdir("TREE", 0755), 0);
  // TREE is a directory and is refused, so there has been no rename for a later flush to secure
  // and the handle must stay empty.
  EXPECT_NE(ReplaceFile("TREE", "new", "TREE.new.", true, &none), "");
  EXPECT_FALSE(none);
}

TEST_F(SharedFilesTest, ReplaceFileKeepsTheOwnerAndGroupWhereItMay) {
  ASSERT_EQ(geteuid(), 0u) << "needs root (run scripts/test as root, as CI does): only root gives "
                              "a file to another user";
  dir.Write("BOARD", "old\r\n");
  ASSERT_EQ(chown("BOARD", 65534, 65534), 0);
  chmod("BOARD", 0640);
  EXPECT_EQ(ReplaceFile("BOARD", "new\r\n", "BOARD.new.", true), "");
  struct stat st {};
  ASSERT_EQ(stat("BOARD", &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReplaceFile("BOARD", "newer\r\n", "BOARD.new.", false), "");
  ASSERT_EQ(stat("BOARD", &st), 0);
  // The file at the path is a new one each time, not the old one rewritten, so its owner is its
  // maker unless keep_mode carries the old owner over.
  EXPECT_EQ(st.st_uid, 0u) << "without keep_mode the file is this process's own";
}

TEST_F(SharedFilesTest, ReplaceFileNeverReplacesAnythingButAPlainFile) {
  for (const std::string& name : MakeNonFiles()) {
    SCOPED_TRACE(name);
    // Taken before the call so that a mode change on the thing in the way is noticed even though
    // the replacement itself was refused.
    const unsigned before = ModeOf(name);
    EXPECT_EQ(ReplaceFile(name, "board", "T.", true).rfind(name + ": not a regular file (", 0), 0u);
    EXPECT_EQ(ModeOf(name), before);
  }
  EXPECT_EQ(LookAt("fifo").kind, FileInfo::kOther);
  EXPECT_EQ(LookAt("link").kind, FileInfo::kLink);
  ExpectVictimUntouched();
  // The count of files removed doubles as a check: none removed means that no plain file of ours
  // with this prefix was left lying.
  EXPECT_EQ(RemoveOwnFiles("", "T."), 0) << "no temporary left behind";
}

TEST_F(SharedFilesTest, ReplaceFileThatDoesNotFitLeavesTheOldFileAndNoTemporary) {
  dir.Write("BOARD", "old\r\n");
  struct sigaction ignore {};
  struct sigaction old_action {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  struct rlimit old_limit {};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // The new contents are 100 bytes against a limit of 64, so writing breaks off partway. That
  // happens in the temporary file, which is why BOARD still holds its old text, and the error
  // names BOARD and not the temporary.
  struct rlimit limit = {64, old_limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
  const std::string error = ReplaceFile("BOARD", std::string(100, 'x'), "BOARD.new.", true);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_EQ(error, "BOARD: File too large");
  EXPECT_EQ(dir.Read("BOARD"), "old\r\n");
  EXPECT_EQ(RemoveOwnFiles("", "BOARD.new."), 0);
}

TEST_F(SharedFilesTest, ReplaceFileInADirectoryNamedByAPath) {
  MakeDir("shared");
  dir.Write("shared/BOARD", "old");
  // The prefix is a bare name, while the temporary goes into shared/ beside the target: a rename
  // works only within one file system, which a common directory ensures.
  EXPECT_EQ(ReplaceFile("shared/BOARD", "new", "BOARD.new.", true), "");
  EXPECT_EQ(dir.Read("shared/BOARD"), "new");
  EXPECT_EQ(ReplaceFile("none/BOARD", "new", "BOARD.new.", true),
            "none/: No such file or directory");
}

// Another user of the directory watches for the new file's name and swaps
// it for a link to a file of the victim's, or for a FIFO, between the
// write and the rename. The save may fail, but never writes the victim's
// file, never blocks, and says so when the board is not its own.
TEST_F(SharedFilesTest, ReplaceFileWinsNoRaceAgainstTheTemporaryName) {
  dir.Write("victim", "precious");
  chmod("victim", 0600);
  dir.Write("BOARD", "old");
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread racer([&] {
    int turn = 0;
    while (!stop) {
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename();
        if (name.rfind("BOARD.new.", 0) != 0) continue;
        struct stat st {};
        // Swaps only plain files, so the racer leaves alone the links and FIFOs it has already put
        // in place. A failing lstat or unlink just means that the name has meanwhile been renamed
        // or removed.
        if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlink(name.c_str()) != 0) continue;
        // The kinds alternate: the first swap makes a link to victim, the second a FIFO, and so
        // on. The link would betray a write that follows it, the FIFO an open that waits.
        if (++turn % 2) {
          (void)symlink((dir.path() + "/victim").c_str(), name.c_str());
        } else {
          (void)mkfifo(name.c_str(), 0666);
        }
        ++swaps;
      }
    }
  });
  int saved = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    const std::string contents = "board " + std::to_string(attempt) + "\r\n";
    const std::string error = ReplaceFile("BOARD", contents, "BOARD.new.", true);
    // Both outcomes are allowed, since the scheduler decides who is quicker; what is fixed is that
    // success means the full new contents and failure means this one message.
    if (error.empty()) {
      ++saved;
      EXPECT_EQ(dir.Read("BOARD"), contents);
    } else {
      EXPECT_EQ(error, "BOARD: another process tampered with the new file");
      // Mostly the old board stays. Should the racer's swap land in the
      // moment between the last look and the rename, the board is what the
      // racer made (as it could have made it at any time): never a file
      // written through its link.
      const FileInfo board = LookAt("BOARD");
      if (board.kind == FileInfo::kRegular) {
        EXPECT_EQ(dir.Read("BOARD"), "old");
      } else {
        EXPECT_TRUE(board.kind == FileInfo::kLink || board.kind == FileInfo::kOther);
      }
    }
    // Put things right for the next round, as a sysop would.
    std::filesystem::remove("BOARD");
    // The remove has to come first: BOARD may by now be the racer's link, and writing through it
    // would overwrite victim.
    dir.Write("BOARD", "old");
  }
  stop = true;
  // The racer uses this test's variables and directory, so it must have ended before they go away.
  racer.join();
  std::printf("%d of 50 saved, %d swaps by the racer\n", saved, swaps.load());
  ExpectVictimUntouched();
}

TEST_F(SharedFilesTest, RemoveOwnFilesTakesOnlyOurPlainFilesWithThePrefix) {
  dir.Write("T.left", "half a board");
  dir.Write("T.also", "");
  dir.Write("other", "kept");
  dir.Write("victim", "precious");
  ASSERT_EQ(symlink("victim", "T.link"), 0);
  ASSERT_EQ(mkfifo("T.fifo", 0600), 0);
  MakeDir("T.dir");
  bool foreign = false;
  // Only root can give a file to another user, so this case is left out for anyone else and the
  // flag keeps its check from running.
  if (geteuid() == 0) {
    dir.Write("T.foreign", "another user's");
    foreign = chown("T.foreign", 4242, 4242) == 0;
  }
  // The two are T.left and T.also. An empty file counts like any other, and the four other kinds
  // of entry with the prefix must not.
  EXPECT_EQ(RemoveOwnFiles("", "T."), 2);
  EXPECT_FALSE(dir.Exists("T.left"));
  EXPECT_FALSE(dir.Exists("T.also"));
  for (const char* kept : {"other", "victim", "T.link", "T.fifo", "T.dir"}) {
    // LookAt does not follow links, so for T.link this asks whether the link itself is still
    // there; victim's contents are checked separately at the end.
    EXPECT_EQ(LookAt(kept).kind == FileInfo::kMissing, false) << kept;
  }
  if (foreign) {
    EXPECT_TRUE(dir.Exists("T.foreign"));
  }
  EXPECT_EQ(dir.Read("victim"), "precious");
}

}  // namespace
}  // namespace door::platform
