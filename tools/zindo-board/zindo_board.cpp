// zindo-board: the sysop's tool for a live board. It lists the ten lines,
// removes, adds and clears them under the same lock as the nodes' saves, so
// a caller's post at the same moment is never lost, exports them for
// scripts and publishes the board as a web page. A line it adds passes the
// rules a caller's post passes. Nothing is changed on any failure.

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/board_network.h"
#include "board/board_page.h"
#include "board/board_settings.h"
#include "board/board_store.h"
#include "board/line_rules.h"
#include "board/version.h"
#include "door/output/art_file.h"
#include "door/platform/directory_owner.h"
#include "door/platform/files.h"
#include "door/platform/process.h"
#include "door/session/door_session.h"
#include "door/session/text_lines.h"
#include "tools/zindo-board/board_text.h"

namespace {

namespace platform = door::platform;
using zindo_board::Utf8;

constexpr int kDone = 0;
constexpr int kUsage = 1;
constexpr int kUnusable = 2;

constexpr const char* kUsageText =
    "usage: zindo-board [--board PATH] COMMAND\n"
    "       zindo-board --help | --version\n"
    "  list [--plain]             the ten lines, 1 the newest, each with its colour\n"
    "                             (in colour on a terminal; --plain: never)\n"
    "  remove N...                takes lines N (1 to 10) off; the older ones move up\n"
    "  add [--colour C] [--force] TEXT\n"
    "                             puts TEXT on top as a caller's post would be: C a\n"
    "                             colour answer 0 to 36 (0 if not given), TEXT in\n"
    "                             UTF-8, 78 characters a caller can type at most;\n"
    "                             refused if it holds a word of Bad.wrd, unless --force\n"
    "  clear                      ten blank lines\n"
    "  export --json              the ten lines as JSON\n"
    "  html [--art] [-o FILE]     the board as a web page, with TOP.ANS and BOT.ANS\n"
    "                             around it for --art, to FILE or standard output\n"
    "  net import                 puts the one-liners that came in on the FTN echo\n"
    "                             (ZINDO.INI's [network]) on the board\n"
    "  net status                 the network's settings, what is wrong with them,\n"
    "                             the board's place on the echo, the last posts\n"
    "The board is ZINDO.DAT in the current directory (any case) unless --board\n"
    "names another; Bad.wrd, TOP.ANS and BOT.ANS are read beside it. A change waits\n"
    "for the nodes' lock at most ZINDO_LOCK_WAIT seconds (30), and rewrites the page\n"
    "ZINDO_HTML names, if set.\n"
    "Exit status: 0 done, 1 a usage error or a text or value refused, 2 the board\n"
    "or a file beside it could not be read or written.\n";

int UsageError(const std::string& why) {
  std::fprintf(stderr, "zindo-board: %s\n%s", why.c_str(), kUsageText);
  return kUsage;
}

// A text or a value the tool will not take: one line that says which and
// why, without the usage, which the sysop got right.
int Refused(const std::string& why) {
  std::fprintf(stderr, "zindo-board: %s\n", why.c_str());
  return kUsage;
}

int Unusable(const std::string& why) {
  std::fprintf(stderr, "zindo-board: %s\n", why.c_str());
  return kUnusable;
}

int Emit(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return Unusable("standard output: " + platform::LastCallError());
  }
  return kDone;
}

// The board the sysop named, and where the files beside it are.
struct Board {
  std::string name;    // as found, without regard to case
  std::string beside;  // its directory as named ("" for the current one)
  board::BoardPlace place;
};

Board FindTheBoard(const std::string& given) {
  Board b;
  b.name = platform::FindFile(given);
  b.beside = platform::DirectoryOf(b.name);
  b.place = board::FindBoard(given);
  return b;
}

// A file beside the board, found without regard to case.
std::string Beside(const Board& b, const std::string& name) {
  return platform::FindFile(b.beside + name);
}

// The ten lines, read as a change would read them.
int ReadTen(const Board& b, std::vector<std::string>& lines) {
  if (!b.place.error.empty()) return Unusable(b.place.error);
  std::string error;
  lines = board::ReadBoardLines(b.place.path, error);
  return error.empty() ? kDone : Unusable(error);
}

// A change under the nodes' lock, then the page ZINDO_HTML names. A board
// that is not there is not made here: the sysop is in the wrong directory.
int Change(const Board& b, const board::BoardEdit& edit) {
  if (!b.place.error.empty()) return Unusable(b.place.error);
  if (platform::LookAt(b.place.path).kind == platform::FileInfo::kMissing) {
    return Unusable(platform::MissingFailure(b.place.path));
  }
  std::string page_error;
  std::string authors_error;
  // Read before the lock: the nodes' saves wait behind whatever runs under it.
  const bool authors = board::ReadBoardSettings(b.beside).authors;
  const std::string error = board::ChangeBoard(
      b.place.path, board::PlainLockWait(board::LockWaitSeconds()),
      [&b, &edit](board::LockedBoard& locked) {
        if (locked.found == board::LockedBoard::Found::kMissing)
          return platform::MissingFailure(b.place.path);
        return edit(locked);
      },
      [&page_error, authors](const std::vector<board::AuthoredLine>& lines) {
        page_error = board::PublishBoardPage(board::ShownTexts(lines, authors));
      },
      &authors_error);
  if (!error.empty()) return Unusable(error);
  if (!authors_error.empty()) {
    std::fprintf(stderr, "zindo-board: the board is changed, but not who wrote its lines: %s\n",
                 authors_error.c_str());
  }
  if (!page_error.empty()) {
    std::fprintf(stderr, "zindo-board: the board is changed, but not its page: %s\n",
                 page_error.c_str());
  }
  return kDone;
}

int List(const Board& b, const std::vector<std::string>& args) {
  bool plain = !platform::IsTerminal(platform::kStandardOutput);
  for (const std::string& arg : args) {
    if (arg != "--plain") return UsageError("list takes --plain only, not " + arg);
    plain = true;
  }
  std::vector<std::string> lines;
  if (int status = ReadTen(b, lines); status != kDone) return status;
  // The sysop's terminal gets the sequences a caller's terminal gets.
  door::DoorSession.AnsiOn = -1;
  return Emit(zindo_board::ListText(lines, !plain, board::ReadLineAuthors(b.place.path, lines)));
}

int Export(const Board& b, const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0] != "--json") return UsageError("export takes --json");
  std::vector<std::string> lines;
  if (int status = ReadTen(b, lines); status != kDone) return status;
  return Emit(zindo_board::JsonText(lines, board::ReadLineAuthors(b.place.path, lines)));
}

// An art file beside the board, as the door would show it.
int OpenArt(const Board& b, const std::string& name, std::unique_ptr<door::ArtFile>& art) {
  std::string path;
  if (std::string error = platform::FollowLinks(Beside(b, name), path); !error.empty()) {
    return Unusable(error);
  }
  const platform::FileInfo info = platform::LookAt(path);
  if (info.kind == platform::FileInfo::kMissing) return Unusable(platform::MissingFailure(path));
  if (!info.error.empty()) return Unusable(info.error);
  // The door takes an empty art file for a missing one.
  if (info.size == 0) return Unusable(path + ": empty");
  std::string error;
  if (!platform::OpenPlainFile(path, platform::OpenFor::kRead, false, 0, error)) {
    return Unusable(error);
  }
  art = door::ArtFile::Open(path);
  return art ? kDone : Unusable(path + ": cannot be read");
}

int Html(const Board& b, const std::vector<std::string>& args) {
  bool art = false;
  std::string output;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--art") {
      art = true;
    } else if (args[i] == "-o" && i + 1 < args.size() && !args[i + 1].empty()) {
      output = args[++i];
    } else if (args[i] == "-o") {
      return UsageError("-o needs a file");
    } else {
      return UsageError("html takes --art and -o FILE, not " + args[i]);
    }
  }
  if (!b.place.error.empty()) return Unusable(b.place.error);
  // Every line the file holds, as the door shows them; an empty board is
  // ten blank lines, as the door makes it.
  std::string error;
  std::vector<std::string> lines = board::ReadShownLines(b.place.path, error);
  if (!error.empty()) return Unusable(error);
  if (lines.empty()) lines.assign(board::kBoardLines, " ");
  // With authors shown, the page shows them as the door does.
  if (board::ReadBoardSettings(b.beside).authors) {
    const std::vector<board::LineAuthor> authors = board::ReadLineAuthors(b.place.path, lines);
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = board::WithAuthor(lines[i], authors[i]);
  }
  std::string page;
  if (art) {
    std::unique_ptr<door::ArtFile> top, bottom;
    if (int status = OpenArt(b, "TOP.ANS", top); status != kDone) return status;
    if (int status = OpenArt(b, "BOT.ANS", bottom); status != kDone) return status;
    page = board::BoardPageHtml(*top, lines, *bottom);
  } else {
    page = board::BoardPageHtml(lines);
  }
  if (output.empty()) return Emit(page);
  error = board::WritePage(output, page);
  return error.empty() ? kDone : Unusable(error);
}

int Remove(const Board& b, const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("remove needs the numbers of the lines to take off");
  std::set<int, std::greater<int>> numbers;  // the highest first, so the others stay put
  for (const std::string& arg : args) {
    int n = 0;
    bool digits = !arg.empty() && arg.size() <= 2;
    for (char c : arg) {
      digits = digits && c >= '0' && c <= '9';
      n = n * 10 + (c - '0');
    }
    if (!digits || n < 1 || n > board::kBoardLines) {
      return Refused("remove takes line numbers from 1 to 10, not " + arg);
    }
    numbers.insert(n);
  }
  std::vector<std::pair<int, std::string>> removed;
  const int status = Change(b, [&numbers, &removed](board::LockedBoard& locked) {
    removed.clear();
    for (int n : numbers) {
      const auto at = locked.lines.begin() + (n - 1);
      removed.emplace_back(n, *at);
      locked.lines.erase(at);
    }
    return std::string();
  });
  if (status != kDone) return status;
  // What went, as the board held it under the lock: the sysop sees it if
  // a caller's post moved the lines since they were listed.
  std::string told;
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
    const std::vector<zindo_board::ShownLine> shown = zindo_board::ShowLines({it->second});
    std::string text;
    for (const zindo_board::Piece& piece : shown.front().pieces) text += piece.text;
    told += "removed " + std::to_string(it->first) + ": " + Utf8(text) + "\n";
  }
  return Emit(told);
}

// Bad.wrd beside the board, read as the door reads it; a list that is
// there but cannot be read is not taken for an empty one.
int ForbiddenWords(const Board& b, std::vector<std::string>& words) {
  const std::string path = Beside(b, board::kForbiddenWordsName);
  if (platform::LookAt(path).kind == platform::FileInfo::kMissing) return kDone;
  std::string error;
  platform::FileHandle file =
      platform::OpenPlainFile(path, platform::OpenFor::kRead, false, 0, error);
  if (!file) return Unusable(error + " (--force adds the line without the list)");
  words = door::ReadTextLinesFrom(file.fd(), board::kMaxForbiddenWords);
  return kDone;
}

int Add(const Board& b, const std::vector<std::string>& args) {
  std::string answer = "0";
  bool force = false;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    } else if (arg == "--colour" || arg == "--color") {
      if (i + 1 == args.size()) return UsageError(arg + " needs a colour from 0 to 36");
      answer = args[++i];
    } else if (arg.rfind("--colour=", 0) == 0 || arg.rfind("--color=", 0) == 0) {
      answer = arg.substr(arg.find('=') + 1);
    } else if (arg == "--force") {
      force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("add takes --colour C and --force, not " + arg);
    } else {
      break;
    }
  }
  const std::optional<char> code = board::ColorCodeForAnswer(answer);
  if (!code) return Refused("a colour is a number from 0 to 36, not " + answer);
  if (i == args.size()) return UsageError("add needs the line's text");
  std::string text = args[i];
  for (++i; i < args.size(); ++i) text += " " + args[i];
  std::string refusal;
  const std::optional<std::string> line = zindo_board::TypedLine(text, refusal);
  if (!line) return Refused(refusal);
  if (!force) {
    std::vector<std::string> words;
    if (int status = ForbiddenWords(b, words); status != kDone) return status;
    if (auto found = board::FindForbiddenWord(words, *line)) {
      return Refused("\"" + Utf8(found->word) + "\" is not allowed in a one-liner (" +
                     board::kForbiddenWordsName + " line " + std::to_string(found->line) +
                     "); --force adds it all the same");
    }
  }
  // Stored as a caller's post is: the colour code, then the text.
  const std::string stored = std::string("\x03") + *code + *line;
  return Change(b, [&stored](board::LockedBoard& locked) {
    locked.lines.insert(locked.lines.begin(), stored);
    return std::string();
  });
}

// What the sysop needs to see of the network's part: the settings read
// (the password only as set or not), what is wrong with them, and the
// board's place on the echo.
std::string NetStatus(const Board& b, const board::BoardSettings& settings) {
  std::string out;
  if (settings.file.empty()) {
    return "settings: no ZINDO.INI beside the board (nor ZINDO_INI): the board is on no network\n";
  }
  out += "settings: " + settings.file + "\n";
  for (const std::string& problem : settings.problems) out += "problem: " + problem + "\n";
  const board::NetworkSettings& net = settings.net;
  out += std::string("network: ") + (settings.network ? "on" : "off") + "\n";
  out += std::string("authors: ") + (settings.authors ? "shown" : "not shown") + "\n";
  auto line = [&out](const char* name, const std::string& value) {
    out += std::string(name) + ": " + (value.empty() ? "-" : Utf8(value)) + "\n";
  };
  line("address", net.address);
  line("system", net.system);
  line("area", net.area);
  line("packets", net.packets);
  line("link", net.link.empty() ? std::string("(our own address)") : net.link);
  line("password", net.password.empty() ? std::string("none") : std::string("set"));
  std::string kind = "nothing there yet";
  if (!net.echo.empty()) {
    switch (board::FindEcho(net.echo).kind) {
      case board::EchoPlace::Kind::kMsgFolder:
        kind = "a *.MSG folder";
        break;
      case board::EchoPlace::Kind::kJamBase:
        kind = "a JAM base";
        break;
      case board::EchoPlace::Kind::kNothing:
        break;
    }
  }
  line("echo", net.echo.empty() ? std::string() : net.echo + " (" + kind + ")");
  std::string ignored;
  for (const std::string& who : net.ignore) ignored += (ignored.empty() ? "" : ", ") + who;
  line("ignore", ignored);
  if (b.place.error.empty()) {
    const board::NetworkState state = board::ReadNetworkState(b.place.path, net.echo);
    line("last read", std::to_string(state.last_read));
    line("last in", state.last_in);
    line("last out", state.last_out);
  }
  return out;
}

int Net(const Board& b, const std::vector<std::string>& args) {
  if (args.size() != 1 || (args[0] != "import" && args[0] != "status")) {
    return UsageError("net takes import or status");
  }
  const board::BoardSettings settings = board::ReadBoardSettings(b.beside);
  if (args[0] == "status") return Emit(NetStatus(b, settings));
  if (!settings.problems.empty()) return Unusable(settings.problems.front());
  if (!settings.network) {
    return Unusable(
        "the board is on no network: ZINDO.INI's [network] needs address, system, "
        "packets and echo");
  }
  if (!b.place.error.empty()) return Unusable(b.place.error);
  std::string page_error;
  const board::NetworkImport done = board::ImportPosts(
      b.place.path, settings.net, board::PlainLockWait(board::LockWaitSeconds()),
      [&page_error, &settings](const std::vector<board::AuthoredLine>& lines) {
        page_error = board::PublishBoardPage(board::ShownTexts(lines, settings.authors));
      });
  if (!done.error.empty()) return Unusable(done.error);
  if (!done.intake.error.empty()) return Unusable(settings.net.echo + ": " + done.intake.error);
  for (const std::string* error : std::initializer_list<const std::string*>{
           &done.state_error, &done.authors_error, &page_error}) {
    if (!error->empty()) std::fprintf(stderr, "zindo-board: %s\n", error->c_str());
  }
  if (!done.state_error.empty()) return kUnusable;
  return Emit("took " + std::to_string(done.intake.taken) + " one-liner" +
              (done.intake.taken == 1 ? "" : "s") + " from " + settings.net.echo +
              ", passed over " + std::to_string(done.intake.skipped) + " other message" +
              (done.intake.skipped == 1 ? "" : "s") + "\n");
}

int Clear(const Board& b, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("clear takes nothing more");
  return Change(b, [](board::LockedBoard& locked) {
    locked.lines.assign(board::kBoardLines, " ");
    return std::string();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string board_name = board::kBoardName;
  size_t i = 0;
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsageText, stdout);
      return kDone;
    }
    if (arg == "--version") {
      std::printf("zindo-board %s\n", board::kVersion);
      return kDone;
    }
    if (arg == "--board" && i + 1 < args.size()) {
      board_name = args[++i];
    } else if (arg.rfind("--board=", 0) == 0) {
      board_name = arg.substr(8);
    } else if (arg == "--board") {
      return UsageError("--board needs a path");
    } else {
      return UsageError("unknown option " + arg);
    }
    if (board_name.empty()) return UsageError("--board needs a path");
  }
  if (i == args.size()) return UsageError("no command given");
  // Root in a node directory of another user's works as that user before it
  // touches a file there, so the files there can aim it at nothing that
  // user could not reach. Never on as root when that fails.
  const std::string directory = platform::DirectoryOf(platform::FindFile(board_name));
  if (std::string error = platform::BecomeDirectoryOwner(directory); !error.empty()) {
    return Unusable(error + "; nothing done");
  }
  const std::string command = args[i];
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                      args.end());
  const Board b = FindTheBoard(board_name);
  if (command == "list") return List(b, rest);
  if (command == "remove") return Remove(b, rest);
  if (command == "add") return Add(b, rest);
  if (command == "clear") return Clear(b, rest);
  if (command == "export") return Export(b, rest);
  if (command == "html") return Html(b, rest);
  if (command == "net") return Net(b, rest);
  return UsageError("unknown command " + command);
}
