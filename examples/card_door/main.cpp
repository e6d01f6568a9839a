// High Card: a small door on the door library, written to be copied. The
// caller and the house each draw a card, the higher one takes the round.
// It shows a door's fixed order: drop file, options, time limit, DoorStart,
// output and prompts, DoorShutdown. It keeps no files of its own.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "door/cards/cards.h"
#include "door/codec/coded_text.h"
#include "door/input/prompt.h"
#include "door/output/door_start.h"
#include "door/output/print_line.h"
#include "door/output/screen_helpers.h"
#include "door/output/text_output.h"
#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/platform/real_machine.h"
#include "door/session/bbsdev_drp.h"
#include "door/session/chain_txt.h"
#include "door/session/door32_sys.h"
#include "door/session/door_session.h"
#include "door/session/door_shutdown.h"
#include "door/session/door_sys.h"
#include "door/session/dorinfo.h"
#include "door/session/end_time.h"
#include "door/session/file_exists.h"
#include "door/session/tribbs_sys.h"

namespace {

using door::DoorSession;

// Where the table sits: a frame inside the caller's 24 rows and 79 columns,
// the two cards side by side in it.
constexpr int16_t kFrameTop = 2;
constexpr int16_t kFrameLeft = 10;
constexpr int16_t kFrameBottom = 22;  // the frame ends one row above this
constexpr int16_t kFrameRight = 71;   // and one column left of this
constexpr int16_t kTitleColumn = 35;  // the title in the middle of the top edge
constexpr int16_t kCardRow = 6;
constexpr int16_t kPlayerColumn = 23;
constexpr int16_t kHouseColumn = 49;
constexpr int16_t kTextColumn = 13;

// The sysop names the drop file the BBS writes: "card_door DORINFO1.DEF".
// Only a DORINFOn.DEF name that the reader would build again for its node
// counts, so DORINFO01.DEF is refused instead of being read as DORINFO1.DEF.
std::optional<int16_t> DorInfoNode(const std::string& name) {
  const size_t digits = name.size() > 11 ? name.size() - 11 : 0;
  if (digits == 0 || !name.starts_with("DORINFO")) return std::nullopt;
  int16_t node = 0;
  const char* first = name.data() + 7;
  auto [end, error] = std::from_chars(first, first + digits, node);
  if (error != std::errc() || end != first + digits) return std::nullopt;
  if (door::DorInfoName(node) != name) return std::nullopt;
  return node;
}

[[noreturn]] void Usage() {
  // Before DoorStart nothing reaches the caller: this is for the sysop.
  auto& screen = door::platform::Screen();
  screen.Write("Usage: card_door DOOR.SYS | DOOR32.SYS | CHAIN.TXT | DORINFOn.DEF | TRIBBS.SYS");
  screen.NewLine();
  screen.Write("       | BBSDEV.DRP (BBSDEV_DRP set: that file, whatever is named)");
  screen.NewLine();
  door::DoorShutdown();
}

// Fills the caller's fields with the reader that matches the name; a
// missing drop file ends the door inside the reader, with its message.
void ReadDropFile(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // A BBS that writes BBSDEV.DRP says where in BBSDEV_DRP, whatever drop
  // file the door's command line names; it gives the line and the caller's
  // character set too.
  if (door::BbsdevDrpGiven() || name == "BBSDEV.DRP") {
    door::ReadBbsdevDrp();
  } else if (name == "DOOR.SYS") {
    door::ReadDoorSys();
  } else if (name == "DOOR32.SYS") {
    // It names the caller's line too (comm type and handle): DoorStart
    // opens that one unless DOOR_LINE names another.
    door::ReadDoor32Sys();
  } else if (name == "CHAIN.TXT") {
    door::ReadChainTxt();
  } else if (name == "TRIBBS.SYS") {
    door::ReadTribbsSys();
  } else if (auto node = DorInfoNode(name)) {
    door::ReadDorInfo(*node);
    DoorSession.NodeNumber = *node;  // the file itself does not say
  } else {
    Usage();
  }
}

// The options, after the reader and before DoorStart. Parity, UseFossil,
// ComIrq and ErrorText keep their start values: no parity, no FOSSIL, the
// port's usual interrupt line, log records built from the error number.
void SetDoorOptions() {
  DoorSession.ProgramName = "High Card v1.0";
  DoorSession.DirectVideo = -1;
  DoorSession.StatusLineOn = -1;
  DoorSession.StatusFore = 14;  // yellow on blue
  DoorSession.StatusBack = 1;
  // Some drop files write 1 for ANSI, others -1: any nonzero value is ANSI.
  DoorSession.AnsiOn = DoorSession.Luseransi != 0 ? -1 : 0;
  // A locked port runs at the locked speed; drop files without one (or
  // with the letter N there) leave the caller's own speed.
  DoorSession.PortSpeed = DoorSession.DteRate != 0 ? DoorSession.DteRate : DoorSession.BaudRate;
  if (DoorSession.BaudRate == 0) {
    DoorSession.PortSpeed = 0;  // the sysop at the keyboard: no line opened
    DoorSession.LocalOnly = -1;
  }
  if (DoorSession.PortSpeed > 2400) DoorSession.FlowControl = 3;
  DoorSession.ComPort = DoorSession.DropPort;
  DoorSession.DataBits = 8;
  door::SetEndTime(DoorSession.SecondsLeft);
}

// A fixed seed deals a known game, for tests and for a caller's bug report.
uint64_t Seed() {
  if (const char* text = std::getenv("CARD_DOOR_SEED")) {
    uint64_t seed = 0;
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, seed);
    if (error == std::errc() && stop == end) return seed;
  }
  return static_cast<uint64_t>(door::platform::Time().UnixSeconds());
}

// Card numbers 1 to 52 (DrawCard's numbering), shuffled. The shuffle is
// written out because std::shuffle's steps differ between libraries: this
// way one seed deals the same cards on every build.
class Deck {
 public:
  explicit Deck(uint64_t seed) : random_(seed) { Shuffle(); }

  // The next card; a spent deck is gathered and shuffled again.
  int16_t Deal() {
    if (next_ == cards_.size()) Shuffle();
    return cards_[next_++];
  }

 private:
  void Shuffle() {
    for (size_t i = 0; i < cards_.size(); ++i) cards_[i] = static_cast<int16_t>(i + 1);
    for (size_t i = cards_.size() - 1; i > 0; --i) {
      std::swap(cards_[i], cards_[random_() % (i + 1)]);
    }
    next_ = 0;
  }

  std::mt19937_64 random_;
  std::array<int16_t, 52> cards_{};
  size_t next_ = 0;
};

struct Score {
  int32_t player = 0;
  int32_t house = 0;
};

// A colour code, understood by every text output: Ctrl-C and the code
// character of one of 37 colours ('0' grey, '1' light cyan, '2' yellow,
// '3' magenta, '8' white, '9' light green, 'A' yellow on blue).
using door::codec::CodedColor;

// A card's value, 1 to 13, as the caller reads it.
std::string CardName(int16_t value) {
  switch (value) {
    case 1:
      return "Ace";
    case 11:
      return "Jack";
    case 12:
      return "Queen";
    case 13:
      return "King";
    default:
      return std::to_string(value);
  }
}

// Aces rank above kings.
int Rank(int16_t value) {
  return value == 1 ? 14 : value;
}

void DrawTable() {
  door::ClearScreen();
  door::DrawBox(kFrameTop, kFrameLeft, kFrameBottom, kFrameRight, 9, 0);
  door::GotoXY(kFrameTop, kTitleColumn);
  door::PrintText(CodedColor('A') + " High Card " + CodedColor('0'));
  door::GotoXY(4, kPlayerColumn + 2);
  door::PrintText(CodedColor('2') + "You" + CodedColor('0'));
  door::GotoXY(4, kHouseColumn + 2);
  door::PrintText(CodedColor('2') + "House" + CodedColor('0'));
}

void ShowScore(const Score& score) {
  door::GotoXY(16, kTextColumn);
  door::PrintText(CodedColor('1') + "Score: you " + std::to_string(score.player) + ", the house " +
                  std::to_string(score.house) + CodedColor('0'));
}

void PlayRound(Deck& deck, Score& score) {
  DrawTable();
  int16_t player = deck.Deal();
  int16_t house = deck.Deal();
  // DrawCard leaves the card's value, 1 to 13, in the variable it is given.
  door::DrawCard(kCardRow, kPlayerColumn, player);
  door::DrawCard(kCardRow, kHouseColumn, house);

  std::string result;
  if (Rank(player) > Rank(house)) {
    ++score.player;
    result = CodedColor('9') + "Your " + CardName(player) + " beats the house's " +
             CardName(house) + "!";
  } else if (Rank(player) < Rank(house)) {
    ++score.house;
    result = CodedColor('3') + "The house's " + CardName(house) + " beats your " +
             CardName(player) + ".";
  } else {
    result = CodedColor('8') + "Two of a kind: nobody scores.";
  }
  door::GotoXY(14, kTextColumn);
  // PrintLine also checks the time limit and redraws the sysop's status line.
  door::PrintLine(result + CodedColor('0'), 0, 0);
  ShowScore(score);
}

bool AskPlayAgain() {
  // One key, from these only; anything else is ignored without a sound.
  std::string answer;
  int16_t length = -1;
  std::string allowed = "YyNn";
  door::GotoXY(19, kTextColumn);
  const std::string prompt = CodedColor('2') + "Play again (Y/N)?" + CodedColor('0');
  door::GetInputWatched("", prompt, answer, length, allowed);
  return answer == "Y" || answer == "y";
}

[[noreturn]] void Goodbye(const Score& score) {
  door::GotoXY(23, 1);
  door::PrintText(CodedColor('2') + "Thanks for playing, " + DoorSession.UserName.Trimmed() +
                  "! You " + std::to_string(score.player) + ", the house " +
                  std::to_string(score.house) + "." + CodedColor('0'));
  door::NewLine();
  door::DoorShutdown();
}

// The cards are placed with cursor moves, which a plain-text terminal
// cannot follow.
[[noreturn]] void NeedsAnsi() {
  door::PrintText("Sorry, High Card needs a terminal with ANSI graphics.");
  door::NewLine();
  door::DoorShutdown();
}

}  // namespace

int main(int argc, char** argv) {
  door::platform::InstallRealMachine();
  door::platform::SetCommandTail(door::platform::CommandTail(argc, argv));

  ReadDropFile(argc > 1 ? argv[1] : "");
  SetDoorOptions();
  door::DoorStart();
  if (DoorSession.AnsiOn == 0) NeedsAnsi();

  Deck deck(Seed());
  Score score;
  do {
    PlayRound(deck, score);
  } while (AskPlayAgain());
  Goodbye(score);
}
