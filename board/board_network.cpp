#include "board/board_network.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "board/line_rules.h"
#include "board/version.h"
#include "door/codec/ascii.h"
#include "door/codec/civil_date.h"
#include "door/codec/coded_text.h"
#include "door/codec/decimal.h"
#include "door/ftn/ftn_address.h"
#include "door/ftn/ftn_echomail.h"
#include "door/ftn/ftn_jam.h"
#include "door/ftn/ftn_message.h"
#include "door/ftn/ftn_msg.h"
#include "door/ftn/ftn_packet.h"
#include "door/ftn/ftn_packet_file.h"
#include "door/platform/files.h"
#include "door/session/ini_text.h"
#include "door/session/text_lines.h"

namespace board {
namespace {

namespace ftn = door::ftn;
namespace codec = door::codec;
namespace platform = door::platform;

// Messages asked of the echo at a time; the walk goes on until it is read.
// Each ask reads the base's files whole (each bounded by its reader), so
// asks are few: an echo of years is a few of them.
constexpr size_t kMessagesAtATime = 5000;
// A board shows ten lines: an echo read from its start after years of
// traffic is walked whole (each file bounded by its reader), but no more
// than this many messages in one taking-in; the rest come next time.
constexpr size_t kMostMessagesRead = 100000;
// A grey line, as a post with no colour of its own shows on other boards.
constexpr const char* kPlainColor =
    "\x03"
    "0";
// A one-liner's text as the sysop's status reads it.
constexpr size_t kStatusTextChars = 60;

std::string Two(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

std::string IsoText(const ftn::FtnTime& t) {
  return std::to_string(t.year) + "-" + Two(t.month) + "-" + Two(t.day) + "T" + Two(t.hour) + ":" +
         Two(t.minute) + ":" + Two(t.second) + "Z";
}

// A message's date in UTC: its TZUTC line says how far the writer's clock
// was ahead; without one the date is taken as it stands.
std::string MessageDate(const ftn::FtnMessage& message) {
  if (!message.date) return {};
  const ftn::FtnTime& t = *message.date;
  int64_t seconds = codec::DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 +
                    t.minute * 60 + t.second;
  if (std::optional<std::string> zone = ftn::KludgeValue(message, "TZUTC")) {
    std::string digits = *zone;
    int sign = 1;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
      sign = digits[0] == '-' ? -1 : 1;
      digits.erase(0, 1);
    }
    // Four digits, hours then minutes.
    const std::optional<uint32_t> hhmm = codec::WholeDecimal(digits, 9999);
    if (digits.size() == 4 && hhmm) {
      const int minutes = static_cast<int>(*hhmm / 100 * 60 + *hhmm % 100);
      seconds -= sign * minutes * 60;
    }
  }
  return UtcText(seconds);
}

// A serial as ZINDO.NET keeps it, eight hex digits; 0 for anything else.
uint32_t HexSerial(const std::string& text) {
  if (text.empty() || text.size() > 8) return 0;
  uint32_t value = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return 0;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

bool Ignored(const NetworkSettings& net, const IbolPost& post) {
  for (const std::string& who : net.ignore) {
    if (codec::EqualIgnoringAsciiCase(who, post.author) ||
        codec::EqualIgnoringAsciiCase(who, post.source))
      return true;
  }
  return false;
}

// Whether the board holds the post already: its MSGID, or the same author,
// system and line.
bool OnTheBoard(const LockedBoard& board, const std::string& line, const LineAuthor& by) {
  auto same = [&](const std::string& text, const LineAuthor& other) {
    if (!by.msgid.empty() && other.msgid == by.msgid) return true;
    return text == line && codec::EqualIgnoringAsciiCase(other.author, by.author) &&
           codec::EqualIgnoringAsciiCase(other.system, by.system);
  };
  for (size_t i = 0; i < board.lines.size() && i < board.authors.size(); ++i) {
    if (same(board.lines[i], board.authors[i])) return true;
  }
  for (const AuthoredLine& added : board.added) {
    if (same(added.text, added.by)) return true;
  }
  return false;
}

std::string StatusLine(const std::string& date, const std::string& author,
                       const std::string& system, const std::string& line) {
  std::string text = door::codec::StripCodes(line);
  if (text.size() > kStatusTextChars) text = text.substr(0, kStatusTextChars);
  return date + " " + author + "@" + system + ": " + text;
}

// The messages of the echo after `after`, at most `most`, whatever kind of
// base the tosser keeps; none while the tosser has made none.
std::string ReadEcho(const std::string& echo, uint32_t after, size_t most,
                     std::vector<ftn::FtnMessage>& messages) {
  messages.clear();
  const EchoPlace place = FindEcho(echo);
  switch (place.kind) {
    case EchoPlace::Kind::kNothing:
      return place.error;
    case EchoPlace::Kind::kMsgFolder: {
      ftn::MsgFolderReading reading;
      std::string error = ftn::ReadMsgFolder(place.path, after, most, reading);
      messages = std::move(reading.messages);
      return error;
    }
    case EchoPlace::Kind::kJamBase: {
      ftn::JamReading reading;
      std::string error = ftn::ReadJamBase(place.path, after, most, reading);
      messages = std::move(reading.messages);
      return error;
    }
  }
  return {};
}

}  // namespace

EchoPlace FindEcho(const std::string& echo) {
  EchoPlace place;
  std::string end;
  place.error = platform::FollowLinks(echo, end);
  if (!place.error.empty()) return place;
  if (platform::LookAt(end).kind == platform::FileInfo::kOther) {
    // Not a file: a folder of stored messages (its reader says so if not).
    place.kind = EchoPlace::Kind::kMsgFolder;
    place.path = end;
    return place;
  }
  // A JAM base is named without its endings.
  const std::string header = platform::FindFile(end + ".jhr");
  if (platform::LookAt(header).kind != platform::FileInfo::kMissing) {
    place.kind = EchoPlace::Kind::kJamBase;
    place.path = header.substr(0, header.size() - 4);
  }
  return place;
}

std::string UtcText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds > 0xFFFFFFFFLL) seconds = 0xFFFFFFFFLL;
  return IsoText(ftn::FtnTimeFromSeconds(static_cast<uint32_t>(seconds)));
}

std::string NetworkStatePathFor(const std::string& board) {
  return PathBeside(board, kNetworkStateName);
}

NetworkState ReadNetworkState(const std::string& board, const std::string& echo) {
  NetworkState state;
  state.echo = echo;
  std::string error;
  const platform::FileHandle file = platform::OpenPlainFile(
      NetworkStatePathFor(board), platform::OpenFor::kRead, false, 0, error);
  if (!file) return state;
  const door::IniText ini = door::ParseIni(door::ReadTextLinesFrom(file.fd(), 64, 4096));
  NetworkState found;
  for (const door::IniEntry& entry : ini.entries) {
    if (entry.section != "echo") continue;
    if (entry.key == "area") found.echo = entry.value;
    if (entry.key == "last_read") {
      found.last_read = codec::WholeDecimal(entry.value, UINT32_MAX).value_or(0);
    }
    if (entry.key == "last_serial") found.last_serial = HexSerial(entry.value);
    if (entry.key == "last_in") found.last_in = entry.value;
    if (entry.key == "last_out") found.last_out = entry.value;
  }
  // The serial belongs to our address, whatever echo is read.
  state.last_serial = found.last_serial;
  state.last_out = found.last_out;
  if (found.echo == echo) {
    state.last_read = found.last_read;
    state.last_in = found.last_in;
  }
  return state;
}

std::string WriteNetworkState(const std::string& board, const NetworkState& state) {
  char serial[16];
  std::snprintf(serial, sizeof serial, "%08x", state.last_serial);
  auto plain = [](const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    return out;
  };
  const std::string contents =
      "# Zindo: this board's place on its FTN echo, kept by the door under the board's lock\r\n"
      "[echo]\r\n"
      "area = " +
      plain(state.echo) + "\r\n" + "last_read = " + std::to_string(state.last_read) + "\r\n" +
      "last_serial = " + serial + "\r\n" + "last_in = " + plain(state.last_in) + "\r\n" +
      "last_out = " + plain(state.last_out) + "\r\n";
  return platform::ReplaceFile(NetworkStatePathFor(board), contents, kNetworkStateTempPrefix, true);
}

NetworkImport ImportPosts(const std::string& board_path, const NetworkSettings& net,
                          const LockWait& wait, const BoardWritten& published) {
  NetworkImport result;
  NetworkState state;
  result.error = ChangeBoard(
      board_path, wait,
      [&](LockedBoard& board) {
        state = ReadNetworkState(board_path, net.echo);
        result.intake = TakeInPosts(net, board, state);
        if (result.intake.taken == 0) {
          // Nothing for the board, but the mark moves past what was read.
          board.write = false;
          result.state_error = WriteNetworkState(board_path, state);
        }
        return std::string();
      },
      [&](const std::vector<AuthoredLine>& lines) {
        if (published) published(lines);
        // Only now that the lines are on the board does the mark pass them.
        result.state_error = WriteNetworkState(board_path, state);
      },
      &result.authors_error);
  return result;
}

std::string BoardLineOf(const IbolPost& post) {
  std::string line = post.text;
  if (line.empty() || line[0] != '\x03') line = kPlainColor + line;
  return CutShown(line, kLineChars);
}

NetworkIntake TakeInPosts(const NetworkSettings& net, LockedBoard& board, NetworkState& state) {
  NetworkIntake intake;
  ftn::FtnAddress ours;
  (void)ftn::ParseFtnAddress(net.address, ours);
  size_t read = 0;
  std::vector<ftn::FtnMessage> messages;
  while (read < kMostMessagesRead) {
    intake.error = ReadEcho(net.echo, state.last_read, kMessagesAtATime, messages);
    for (const ftn::FtnMessage& message : messages) {
      state.last_read = std::max(state.last_read, message.number);
      ++read;
      const IbolRead post = ReadIbolPost({message.to, message.from, message.subject, message.body});
      const bool from_us = message.origin && *message.origin == ours;
      if (post.skip != IbolSkip::kNone || from_us || Ignored(net, post.post)) {
        ++intake.skipped;
        continue;
      }
      const std::string line = BoardLineOf(post.post);
      const LineAuthor by{post.post.author, post.post.source, MessageDate(message), message.msgid};
      if (OnTheBoard(board, line, by)) {
        ++intake.skipped;
        continue;
      }
      // Lines and their authors move down together, so the next post is
      // held against the board as it now stands; the oldest drops off.
      board.authors.resize(board.lines.size());
      board.lines.insert(board.lines.begin(), line);
      board.authors.insert(board.authors.begin(), by);
      if (board.lines.size() > static_cast<size_t>(kBoardLines)) {
        board.lines.pop_back();
        board.authors.pop_back();
      }
      board.added.push_back({line, by});
      board.keep_authors = true;
      state.last_in = StatusLine(by.date, by.author, by.system, line);
      ++intake.taken;
    }
    if (!intake.error.empty() || messages.size() < kMessagesAtATime) break;
  }
  return intake;
}

std::string PostOut(const NetworkSettings& net, const std::string& board_line,
                    const std::string& author, int64_t now, NetworkState& state,
                    std::string& path) {
  ftn::FtnAddress ours;
  if (std::string error = ftn::ParseFtnAddress(net.address, ours); !error.empty()) return error;
  ftn::FtnAddress link = ours;
  if (!net.link.empty()) {
    if (std::string error = ftn::ParseFtnAddress(net.link, link); !error.empty()) return error;
  }
  const std::optional<IbolMessage> post = WriteIbolPost(board_line, author, net.system);
  if (!post) return {};  // nothing to say: a blank line or no name
  const uint32_t serial = ftn::NextMsgidSerial(state.last_serial, now);
  ftn::FtnEchomail mail;
  mail.area = net.area;
  mail.from = ours;
  mail.serial = serial;
  // What the door says it is, in the PID and tear lines: "Zindo 2.00b".
  mail.program = std::string("Zindo ") + kVersion;
  mail.body = post->body;
  mail.origin = net.system;
  const ftn::FtnTime time = ftn::FtnTimeFromSeconds(static_cast<uint32_t>(now));
  ftn::FtnPackedMessage message;
  message.from = ours;
  message.to = link;
  message.time = time;
  message.to_name = post->to;
  message.from_name = post->from;
  message.subject = post->subject;
  message.text = ftn::EchomailText(mail);
  ftn::FtnPacketHeader header;
  header.from = ours;
  header.to = link;
  header.time = time;
  header.password = net.password;
  const std::string bytes = ftn::WriteFtnPacket(header, {message});
  if (std::string error = ftn::WritePacketFile(net.packets, bytes, serial, path); !error.empty()) {
    return error;
  }
  state.last_serial = serial;
  state.last_out = StatusLine(UtcText(now), author, net.system, board_line);
  return {};
}

}  // namespace board
