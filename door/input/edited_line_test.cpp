#include "door/input/edited_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/input/prompt.h"
#include "door/output/ansi_emulator.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

using namespace std::string_literals;

// The editing keys as each client sends them.
struct Client {
  const char* name;
  std::string left, right, home, end, del;
};

std::vector<Client> Clients() {
  return {
      {"xterm", "\x1b[D", "\x1b[C", "\x1b[H", "\x1b[F", "\x1b[3~"},
      {"xterm, application cursor keys", "\x1bOD", "\x1bOC", "\x1bOH", "\x1bOF", "\x1b[3~"},
      {"PuTTY", "\x1b[D", "\x1b[C", "\x1b[1~", "\x1b[4~", "\x1b[3~"},
      // SyncTERM's Delete key sends DEL, which the others send for Backspace
      // and the door takes as Backspace: its callers delete with Ctrl-D.
      {"SyncTERM", "\x1b[D", "\x1b[C", "\x1b[H", "\x1b[K", "\x04"},
  };
}

// A key script: "<Left>", "<Right>", "<Home>", "<End>" and "<Del>" are the
// client's keys, anything else is typed as it stands (DEL, 127, is the
// Backspace of xterm and PuTTY).
std::string Bytes(const Client& client, const std::vector<std::string>& script) {
  std::string bytes;
  for (const std::string& step : script) {
    if (step == "<Left>") {
      bytes += client.left;
    } else if (step == "<Right>") {
      bytes += client.right;
    } else if (step == "<Home>") {
      bytes += client.home;
    } else if (step == "<End>") {
      bytes += client.end;
    } else if (step == "<Del>") {
      bytes += client.del;
    } else {
      bytes += step;
    }
  }
  return bytes;
}

// The caller's screen: the bytes the caller got, drawn by the door's own
// interpreter on a screen of their own. A caller's terminal takes a
// backspace as a step left that rubs out nothing, where the interpreter
// rubs out as the PC's console did, so it gets ESC [ D in its place.
codec::LocalScreen CallersScreen(const std::string& sent) {
  std::string bytes;
  for (char c : sent) bytes += c == '\b' ? std::string("\x1b[D") : std::string(1, c);
  codec::LocalScreen screen;
  AnsiState state;
  AnsiText(state, screen, false, bytes);
  return screen;
}

// A remote caller typing `bytes` and Enter at a line prompt, on a fake
// machine of its own, which stays for the checks after it.
struct Edit {
  explicit Edit(bool ansi, const std::string& bytes, const std::string& prompt = "",
                int16_t length = 80, std::string allowed = "", const std::string& mask = "") {
    GoRemote(machine);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = ansi ? -1 : 0;
    machine.line.Type(bytes + "\r");
    text = "unchanged";
    GetInput(mask, prompt, text, length, allowed);
    const std::string& all = machine.line.sent;
    sent = all.substr(all.find("\r\n") + 2 + prompt.size() + 1);
  }

  // Both screens hold the same cells, and their cursors stand in one place.
  void ExpectScreensAgree() const {
    const codec::LocalScreen caller = CallersScreen(machine.line.sent);
    const codec::LocalScreen& local = platform::Screen();
    for (int row = 1; row <= codec::kScreenRows; ++row) {
      EXPECT_EQ(caller.RowText(row), local.RowText(row)) << "row " << row;
      for (int col = 1; col <= codec::kScreenCols; ++col) {
        const codec::Cell& a = caller.frame().at(row, col);
        const codec::Cell& b = local.frame().at(row, col);
        if (a.fore != b.fore || a.back != b.back) {
          ADD_FAILURE() << "colour of row " << row << " col " << col;
          return;
        }
      }
    }
    EXPECT_EQ(caller.Row(), local.Row());
    EXPECT_EQ(caller.Col(), local.Col());
  }

  testing::FakeMachine machine;
  std::string text;  // what the line gave
  std::string sent;  // what the caller got after the prompt
};

struct EditCase {
  const char* what;
  std::vector<std::string> script;
  std::string text;
};

TEST(EditedLine, EveryClientsKeysEditInPlaceOnBothScreens) {
  const std::vector<EditCase> cases = {
      {"a typo put right", {"Hello wrld", "<Left>", "<Left>", "<Left>", "o"}, "Hello world"},
      {"typed at the start", {"bc", "<Home>", "a"}, "abc"},
      {"Home then End appends", {"ab", "<Home>", "<End>", "c"}, "abc"},
      {"Ctrl-A and Ctrl-E", {"bc", "\x01", "a", "\x05", "d"}, "abcd"},
      {"Delete under the cursor", {"abc", "<Home>", "<Del>"}, "bc"},
      {"Ctrl-D as Delete", {"abc", "<Home>", "<Right>", "\x04"}, "ac"},
      {"Backspace inside the text", {"abc", "<Left>", "<Left>", "\x7f"}, "bc"},
      {"Backspace after moving back to the end", {"abc", "<Left>", "<Right>", "\x7f"}, "ab"},
      {"Ctrl-K cuts to the end", {"abcdef", "<Left>", "<Left>", "<Left>", "\x0b"}, "abc"},
      {"Ctrl-U clears from inside", {"abc", "<Left>", "\x15", "xy"}, "xy"},
      {"Ctrl-U at the end", {"abc", "\x15", "z"}, "z"},
      {"nothing to move past",
       {"ab", "<Right>", "<Del>", "\x0b", "<Home>", "<Left>", "\x7f", "x"},
       "xab"},
      {"keys into an empty line",
       {"<Left>", "<Right>", "<Home>", "<End>", "<Del>", "\x15", "q"},
       "q"},
      {"Enter takes the whole text from inside it", {"abcd", "<Home>", "<Right>"}, "abcd"},
      {"a refused character inside the text", {"ab", "<Left>", "~", "/"}, "ab"},
  };
  for (const Client& client : Clients()) {
    for (const bool ansi : {true, false}) {
      for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(client.name) + (ansi ? ", ANSI: " : ", plain: ") + c.what);
        const Edit edited(ansi, Bytes(client, c.script));
        EXPECT_EQ(edited.text, c.text);
        // The line's row shows the text alone, before Enter moved on.
        EXPECT_EQ(testing::ScreenRow(2), " " + c.text);
        edited.ExpectScreensAgree();
      }
    }
  }
}

TEST(EditedLine, EchoBytesForAnAnsiAndAPlainCaller) {
  struct Echo {
    const char* what;
    std::string typed;
    std::string ansi;
    std::string plain;
  };
  const std::string left = "\x1b[D", right = "\x1b[C", home = "\x1b[H", del = "\x1b[3~";
  const std::vector<Echo> cases = {
      {"insert", "Hello wrld" + left + left + left + "o",
       "Hello wrld\x1b[1D\x1b[1D\x1b[1Dorld\x1b[3D", "Hello wrld\b\b\borld\b\b\b"},
      {"Delete", "abc" + home + del, "abc\x1b[3Dbc \x1b[3D", "abc\b\b\bbc \b\b\b"},
      {"Backspace inside", "abc" + left + "\x7f", "abc\x1b[1D\x1b[1Dc \x1b[2D", "abc\b\bc \b\b"},
      {"Backspace at the end, as ever", "abc\x7f", "abc\b \b", "abc\b \b"},
      {"Right and End", "abc" + home + right + "\x05", "abc\x1b[3D\x1b[1C\x1b[2C", "abc\b\b\babc"},
      {"Ctrl-K", "abcd" + left + left + "\x0b", "abcd\x1b[1D\x1b[1D  \x1b[2D", "abcd\b\b  \b\b"},
      {"Ctrl-U", "abc" + left + "\x15", "abc\x1b[1D\x1b[2D   \x1b[3D", "abc\b\b\b   \b\b\b"},
  };
  for (const Echo& c : cases) {
    for (const bool ansi : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (ansi ? ", ANSI" : ", plain"));
      EXPECT_EQ(Edit(ansi, c.typed).sent, (ansi ? c.ansi : c.plain) + "\r\n");
    }
  }
}

TEST(EditedLine, FullLineTakesNoCharacterAnywhereButStillEdits) {
  for (const bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "ANSI" : "plain");
    const std::string full = std::string(77, 'x') + "y";
    // A 79th character at the start is not taken; Delete makes room for it.
    const Edit edited(ansi, full + "\x01z\x04z");
    EXPECT_EQ(edited.text, "z" + std::string(76, 'x') + "y");
    EXPECT_EQ(testing::ScreenRow(2), " " + edited.text);
    edited.ExpectScreensAgree();
    // Column 80 is never written: the row's last character stands in 79.
    EXPECT_EQ(platform::Screen().frame().at(2, 80).ch, ' ');
  }
}

TEST(EditedLine, EveryLinePromptEditsTheSameWay) {
  {
    // The colour answer, its two digits swapped round.
    const Edit colour(true, "1\x1b[D2", "What Color would you like your oneliner to be? ", 2,
                      "0123456789");
    EXPECT_EQ(colour.text, "21");
    colour.ExpectScreensAgree();
  }
  {
    // A line without a guide takes the keys whatever its set lists.
    const Edit yes_no(true, "yn\x01N\x1b[3~", "Post?", 0, "YyNn\r");
    EXPECT_EQ(yes_no.text, "Nn");
    yes_no.ExpectScreensAgree();
  }
}

TEST(EditedLine, MaskedLineEditsBehindTheMask) {
  const Edit edited(true, "abc\x1b[Dx", "Password:", 0, "", "*");
  EXPECT_EQ(edited.text, "abxc");
  EXPECT_EQ(edited.sent, "***\x1b[1D**\x1b[1D\r\n");
  edited.ExpectScreensAgree();
}

// Where a character does not show in one column, or the text has run past
// its row, the cursor cannot be brought back over it: the line is typed and
// rubbed out at its end only, as it always was.
TEST(EditedLine, CursorStaysAtTheEndWhereItCouldNotComeBack) {
  {
    const Edit edited(true, "ab\x1b[D\x1b[Hx\x15", ">", 0, "", "<>");
    EXPECT_EQ(edited.text, "");
    EXPECT_EQ(edited.sent, "<><><>\b \b\b \b\b \b\r\n");
  }
  {
    // ">" and a blank leave 77 columns; the 78th character wraps the row.
    const std::string long_text = std::string(78, 'a');
    const Edit edited(true, long_text + "\x1b[D\x1b[Hb\x0b\x04", ">", 0);
    EXPECT_EQ(edited.text, long_text + "b");
    EXPECT_EQ(edited.sent, long_text + "b\r\n");
  }
  {
    // 77 fit: the cursor still moves, but nothing more goes in inside.
    const std::string text = std::string(77, 'a');
    const Edit edited(true,
                      text +
                          "\x1b[Db\x1b[C"
                          "c",
                      ">", 0);
    EXPECT_EQ(edited.text, text + "c");
    EXPECT_EQ(testing::ScreenRow(2), "> " + edited.text);
    edited.ExpectScreensAgree();
  }
}

TEST(EditingKey, NamesTheEditOfEachKey) {
  const std::vector<std::pair<std::string, LineEdit>> cases = {
      {"\0\x4b"s, LineEdit::kLeft}, {"\0\x4d"s, LineEdit::kRight},  {"\0\x47"s, LineEdit::kHome},
      {"\0\x4f"s, LineEdit::kEnd},  {"\0\x53"s, LineEdit::kDelete}, {"\x01", LineEdit::kHome},
      {"\x05", LineEdit::kEnd},     {"\x04", LineEdit::kDelete},    {"\x0b", LineEdit::kCutToEnd},
      {"\x15", LineEdit::kClear},   {"\0\x48"s, LineEdit::kNone},   {"\0\x3b"s, LineEdit::kNone},
      {"\0"s, LineEdit::kNone},     {"K", LineEdit::kNone},         {"\x08", LineEdit::kNone},
      {"\x0d", LineEdit::kNone},    {"", LineEdit::kNone},          {"\x01\x01", LineEdit::kNone},
  };
  for (const auto& [key, edit] : cases) {
    std::string named;
    for (char c : key) named += std::to_string(static_cast<unsigned char>(c)) + " ";
    EXPECT_EQ(EditingKey(key), edit) << named;
    EXPECT_EQ(IsEditingKey(key), edit != LineEdit::kNone) << named;
  }
}

}  // namespace
}  // namespace door
