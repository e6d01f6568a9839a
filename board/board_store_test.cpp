/*
 * Runs the board's lock, read, edit and write cycle on real files in a temporary directory. A test
 * passes ChangeBoard an edit, which alters the LockedBoard in place and returns an empty string to
 * go on or a message to refuse; the test then compares the returned message and the bytes on disk.
 * File names are relative, so the TempDir has to exist before any file or lock is made. Locks held
 * by the test itself stand for other processes and cover the waiting paths. The later tests follow
 * the side file of authors and the plain reading of lines.
 */
#include "board/board_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <set>

#include "door/platform/clock.h"
#include "testing/fake_machine.h"
#include "testing/foreign_lock.h"

namespace board {
namespace {

// The last line gets its CR LF too, so the result can be compared byte for byte with a written
// board: {"a", "b"} gives "a\r\nb\r\n".
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

// An unused line is one blank, not an empty string, so a blank board is ten times three bytes, 30
// in all.
const std::string kBlankBoard = Lines({" ", " ", " ", " ", " ", " ", " ", " ", " ", " "});

// What a change found, and the lines it was handed.
struct Seen {
  LockedBoard::Found found = LockedBoard::Found::kMissing;
  std::vector<std::string> lines;
};

// Drops the authors and keeps the order, so a test can compare the texts alone.
std::vector<std::string> TextsOf(const std::vector<AuthoredLine>& lines) {
  std::vector<std::string> texts;
  for (const AuthoredLine& line : lines) texts.push_back(line.text);
  return texts;
}

// `written` is filled only if ChangeBoard gets as far as calling what follows the board; after a
// refusal or an error it keeps its old value.
std::string Change(const BoardEdit& edit, std::vector<std::string>* written = nullptr) {
  return ChangeBoard("ZINDO.DAT", PlainLockWait(1), edit,
                     [written](const std::vector<AuthoredLine>& lines) {
                       if (written) *written = TextsOf(lines);
                     });
}

TEST(ChangeBoard, FindsTheBoardAsItIsAndWritesTenLines) {
  door::testing::TempDir dir;
  Seen seen;
  auto look = [&seen](LockedBoard& board) {
    seen = {board.found, board.lines};
    // Without this the padded lines would be saved, and the next look would find a board in place
    // of a missing or empty one.
    board.write = false;
    return std::string();
  };
  EXPECT_EQ(Change(look), "");
  EXPECT_EQ(seen.found, LockedBoard::Found::kMissing);
  EXPECT_EQ(seen.lines, std::vector<std::string>(10, " "));
  EXPECT_FALSE(dir.Exists("ZINDO.DAT")) << "a change that writes nothing makes no board";
  // A file of zero bytes is told apart from a missing one, though neither holds a line.
  dir.Write("ZINDO.DAT", "");
  EXPECT_EQ(Change(look), "");
  EXPECT_EQ(seen.found, LockedBoard::Found::kEmpty);
  // Twelve lines by hand: ten are read. Three: the rest are single blanks.
  dir.Write("ZINDO.DAT", Lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  EXPECT_EQ(Change(look), "");
  EXPECT_EQ(seen.found, LockedBoard::Found::kLines);
  EXPECT_EQ(seen.lines.back(), "10");
  // Bare LF ends a line as well as CR LF, and the last line needs no ending: "c" is still read,
  // then seven blanks fill up to ten.
  dir.Write("ZINDO.DAT", "a\nb\nc");
  EXPECT_EQ(Change(look), "");
  EXPECT_EQ(seen.lines,
            (std::vector<std::string>{"a", "b", "c", " ", " ", " ", " ", " ", " ", " "}));

  // Whatever the change leaves, ten lines are written, and what follows the
  // board is handed the same ten.
  std::vector<std::string> written;
  EXPECT_EQ(Change(
                [](LockedBoard& board) {
                  // Nine lines are left: "b" and "c" move up, and the blank needed for the tenth
                  // goes in at the end.
                  board.lines.erase(board.lines.begin());
                  return std::string();
                },
                &written),
            "");
  EXPECT_EQ(dir.Read("ZINDO.DAT"), Lines({"b", "c", " ", " ", " ", " ", " ", " ", " ", " "}));
  EXPECT_EQ(written.size(), 10u);
  EXPECT_EQ(Change([](LockedBoard& board) {
              // Two lines too many: the first ten are written and the surplus is dropped without
              // an error.
              board.lines.assign(12, "x");
              return std::string();
            }),
            "");
  EXPECT_EQ(dir.Read("ZINDO.DAT"), Lines({"x", "x", "x", "x", "x", "x", "x", "x", "x", "x"}));
}

TEST(ChangeBoard, ARefusalOrAFailureLeavesTheBoardAsItWas) {
  door::testing::TempDir dir;
  dir.Write("ZINDO.DAT", kBlankBoard);
  bool followed = false;
  auto refuse = [](LockedBoard& board) {
    // The lines are changed before the refusal, so the test shows that edits made in memory are
    // thrown away when a message comes back.
    board.lines.clear();
    return std::string("no");
  };
  EXPECT_EQ(ChangeBoard("ZINDO.DAT", PlainLockWait(1), refuse,
                        [&followed](const std::vector<AuthoredLine>&) { followed = true; }),
            "no");
  EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
  EXPECT_FALSE(followed);

  // A board that is no plain file is neither read nor replaced.
  ASSERT_EQ(mkdir("dir.dat", 0755), 0);
  // Stays false only if the file's type is tested before the edit runs; an edit with effects of
  // its own must not run for a board that can't be saved.
  bool edited = false;
  const std::string error = ChangeBoard("dir.dat", PlainLockWait(1), [&edited](LockedBoard&) {
    edited = true;
    return std::string();
  });
  EXPECT_EQ(error, "dir.dat: not a regular file (a directory)");
  EXPECT_FALSE(edited);
}

TEST(PlainLockWait, GivesUpAfterItsBoundAndChangesNothing) {
  door::testing::TempDir dir;
  dir.Write("ZINDO.DAT", kBlankBoard);
  // The lock is a file of its own beside the board, ZINDO.LCK for ZINDO.DAT. O_CREAT is needed
  // because the fresh directory holds none yet.
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  ASSERT_TRUE(holder.held());
  const double start = door::platform::MonotonicSeconds();
  const std::string error = ChangeBoard("ZINDO.DAT", PlainLockWait(0.3), [](LockedBoard& board) {
    board.lines.insert(board.lines.begin(), "lost");
    return std::string();
  });
  const double waited = door::platform::MonotonicSeconds() - start;
  EXPECT_EQ(error, "ZINDO.LCK: still held by another process after 0.3 s");
  // The lower bound shows that the whole 0.3 s was waited; the upper one leaves room for a slow
  // machine and still catches a wait that overruns its bound by far.
  EXPECT_GE(waited, 0.3);
  EXPECT_LT(waited, 2.0);
  EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
  holder.Release();
  // The same call with the same bound goes through once the lock is free. "kept" on top, where
  // "lost" never arrived, takes six bytes with its CR LF.
  EXPECT_EQ(ChangeBoard("ZINDO.DAT", PlainLockWait(0.3),
                        [](LockedBoard& board) {
                          board.lines.insert(board.lines.begin(), "kept");
                          return std::string();
                        }),
            "");
  EXPECT_EQ(dir.Read("ZINDO.DAT").substr(0, 6), "kept\r\n");
}

TEST(ChangeBoard, AToolsMarkHoldsBackTheNodesButNoOtherTool) {
  door::testing::TempDir dir;
  dir.Write("ZINDO.DAT", kBlankBoard);
  // Another tool's mark on its turn, waiting (say) for the lock.
  door::platform::FileLock mark("ZINDO.LCT", door::platform::FileLock::Kind::kShared);
  ASSERT_EQ(mark.TryLock(), door::platform::FileLock::Result::kTaken);
  struct Case {
    const char* what;
    LockQueue queue;
    const char* result;
  };
  // Both cases run while the mark is held and on the same board, so the second starts from
  // whatever the first left.
  const Case cases[] = {
      {"a node", LockQueue::kBehindNodes, "ZINDO.LCT: still held by another process after 0.3 s"},
      {"a second tool", LockQueue::kStraight, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChangeBoard(
                  "ZINDO.DAT", PlainLockWait(0.3),
                  [](LockedBoard& board) {
                    board.lines.insert(board.lines.begin(), "in");
                    return std::string();
                  },
                  {}, nullptr, c.queue),
              c.result);
  }
  // A single "in" accounts for both cases: the node timed out without writing, and the second tool
  // wrote once.
  EXPECT_EQ(dir.Read("ZINDO.DAT"), Lines({"in", " ", " ", " ", " ", " ", " ", " ", " ", " "}));
  mark.Release();
  // The call that timed out as a node succeeds when the mark is gone, which shows that the mark
  // alone had stopped it.
  EXPECT_EQ(ChangeBoard(
                "ZINDO.DAT", PlainLockWait(0.3),
                [](LockedBoard& board) {
                  board.lines.insert(board.lines.begin(), "node");
                  return std::string();
                },
                {}, nullptr, LockQueue::kBehindNodes),
            "");
  EXPECT_EQ(dir.Read("ZINDO.DAT").substr(0, 6), "node\r\n");
}

// A slice far longer than the test waits: a wait that ends sooner was
// woken by its turn.
constexpr double kLongSlice = 600.0;

TEST(PlainLockWait, ItsTurnWakesItLongBeforeItsSlice) {
  door::testing::TempDir dir;
  dir.Write("ZINDO.DAT", kBlankBoard);
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  ASSERT_TRUE(holder.held());
  // Must be alive while ChangeBoard waits, since the test has no other call that lets go of the
  // lock. It is ended before `holder`, which it refers to.
  std::optional<door::testing::ReleaseSoon> release(holder);
  const double start = door::platform::MonotonicSeconds();
  const std::string error =
      ChangeBoard("ZINDO.DAT", PlainLockWait(2 * kLongSlice, [] { return kLongSlice; }),
                  [](LockedBoard& board) {
                    board.lines.insert(board.lines.begin(), "woken");
                    return std::string();
                  });
  release.reset();
  EXPECT_EQ(error, "");
  // The bound is 1200 s and one slice 600 s, so ending within 300 s can't come from a slice
  // running out.
  EXPECT_LT(door::platform::MonotonicSeconds() - start, kLongSlice / 2);
  EXPECT_EQ(dir.Read("ZINDO.DAT").substr(0, 7), "woken\r\n");
}

TEST(LockSlice, EachWaitDrawsItsOwnAboutTheNap) {
  // A draw from 0 up to but not including 1 is spread evenly from half a nap to one and a half: 0
  // gives 0.5 naps, 0.5 gives 1, and 0.999999 just under 1.5.
  EXPECT_DOUBLE_EQ(LockSlice(0.0), kLockNap / 2);
  EXPECT_DOUBLE_EQ(LockSlice(0.5), kLockNap);
  EXPECT_LT(LockSlice(0.999999), kLockNap * 3 / 2);
  // A draw out of range (a broken source) is the nap itself.
  for (double draw : {-1.0, 1.0, std::nan("")}) EXPECT_DOUBLE_EQ(LockSlice(draw), kLockNap);
  // A set keeps each slice once, so more than one entry means that the waits differ.
  std::set<double> drawn;
  for (int i = 0; i < 20; ++i) {
    const double slice = RandomLockSlice();
    EXPECT_GE(slice, kLockNap / 2);
    EXPECT_LT(slice, kLockNap * 3 / 2);
    drawn.insert(slice);
  }
  EXPECT_GT(drawn.size(), 1u) << "twenty waits, one slice";
}

TEST(ChangeBoard, EachLineKeepsItsAuthorInTheSideFileAsLinesMove) {
  door::testing::TempDir dir;
  auto post = [](const std::string& text, const std::string& author, bool keep) {
    return ChangeBoard("ZINDO.DAT", PlainLockWait(1), [&](LockedBoard& board) {
      board.lines.insert(board.lines.begin(), text);
      // The text goes in twice, as the new top line and here with its author, so that the author
      // can be matched to the line.
      board.added.push_back({text, {author, "", "2027-01-01T00:00:00Z", ""}});
      // Joined with "or", not assigned, so a poster who doesn't ask can't switch off authors that
      // the board already keeps.
      board.keep_authors = board.keep_authors || keep;
      return std::string();
    });
  };
  // Not asked for and not there: no side file, the board as it always was.
  EXPECT_EQ(post("\x03"
                 "1first",
                 "Ann", false),
            "");
  EXPECT_FALSE(dir.Exists("ZINDO.WHO"));
  EXPECT_EQ(post("\x03"
                 "2second",
                 "Bob", true),
            "");
  EXPECT_EQ(post("\x03"
                 "3third",
                 "Cy", false),
            "")
      << "kept once it is there";
  std::vector<std::string> lines;
  ASSERT_EQ(ChangeBoard("ZINDO.DAT", PlainLockWait(1),
                        [&lines](LockedBoard& board) {
                          lines = board.lines;
                          // `authors` runs parallel to `lines`: index 0 is the newest line.
                          EXPECT_EQ(board.authors[0].author, "Cy");
                          EXPECT_EQ(board.authors[1].author, "Bob");
                          EXPECT_FALSE(board.authors[2].known()) << "posted before the side file";
                          // A sysop's removal moves the rest up; authors follow.
                          board.lines.erase(board.lines.begin());
                          return std::string();
                        }),
            "");
  // Cy's row went with the removed line, and "first" gets no row because its author is unknown, so
  // one row is left under the heading.
  EXPECT_EQ(dir.Read("ZINDO.WHO"),
            "# Zindo: who wrote each line of ZINDO.DAT, newest first\r\n"
            "\x03"
            "2second\tBob\t\t2027-01-01T00:00:00Z\t\r\n");
  std::string error;
  const std::vector<std::string> now = ReadBoardLines("ZINDO.DAT", error);
  const std::vector<LineAuthor> authors = ReadLineAuthors("ZINDO.DAT", now);
  EXPECT_EQ(authors[0].author, "Bob");
  EXPECT_FALSE(authors[1].known());
}

TEST(ChangeBoard, ASideFileThatCannotBeWrittenLosesNoLine) {
  door::testing::TempDir dir;
  // A directory under the side file's name makes writing it fail whatever the user's rights are.
  ASSERT_EQ(mkdir("ZINDO.WHO", 0755), 0);
  std::string authors_error;
  // The result is empty because the line was saved; the trouble with the side file comes back
  // apart, through `authors_error`.
  EXPECT_EQ(ChangeBoard(
                "ZINDO.DAT", PlainLockWait(1),
                [](LockedBoard& board) {
                  board.lines.insert(board.lines.begin(), "posted");
                  board.added.push_back({"posted", {"Ann", "", "", ""}});
                  return std::string();
                },
                {}, &authors_error),
            "");
  EXPECT_EQ(dir.Read("ZINDO.DAT").substr(0, 8), "posted\r\n");
  EXPECT_EQ(authors_error, "ZINDO.WHO: not a regular file (a directory)");
}

TEST(ReadShownLines, EveryLineOfAPlainFileOnly) {
  door::testing::TempDir dir;
  dir.Write("ZINDO.DAT", Lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  std::string error;
  // All twelve lines come back, where a change to the same board would be handed ten.
  EXPECT_EQ(ReadShownLines("ZINDO.DAT", error).size(), 12u);
  EXPECT_EQ(error, "");
  ASSERT_EQ(mkdir("dir.dat", 0755), 0);
  // An empty result alone doesn't tell a failure from a file without lines; the error text does.
  EXPECT_TRUE(ReadShownLines("dir.dat", error).empty());
  EXPECT_EQ(error, "dir.dat: not a regular file (a directory)");
}

}  // namespace
}  // namespace board
