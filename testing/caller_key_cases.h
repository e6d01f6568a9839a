// The caller's keys as today's terminal programs send them: the bytes, the
// keys the door's key poll makes of them, and the line a prompt ends with.
// One table for the key decoder's tests, the key poll's and the line
// editor's, so all of them read the same sequences.
#pragma once

#include <string>
#include <vector>

namespace door::testing {

using namespace std::string_literals;

// The PC's two-byte key for a scan code.
inline std::string Scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

// Keys readably, for failure messages: each in brackets, bytes outside
// printable ASCII as backslash and their number.
inline std::string ShowKeys(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) {
    text += '[';
    for (unsigned char c : key)
      text +=
          (c >= 0x21 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : "\\" + std::to_string(c);
    text += ']';
  }
  return text;
}

struct CallerCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> keys;
  std::string line;  // what the one-liner editor ends with after these and Enter
};

// Byte sequences of today's terminal programs: keys, edits, and the junk
// that a line carries (answers to queries, sequences no key sends).
inline std::vector<CallerCase> CallerCases() {
  return {
      {"DEL is Backspace", "ab\x7fx", {"a", "b", "\x08", "x"}, "ax"},
      {"Backspace as 8", "ab\x08x", {"a", "b", "\x08", "x"}, "ax"},
      {"arrows",
       "a\x1b[D\x1b[C\x1b[A\x1b[Bz",
       {"a", Scan(75), Scan(77), Scan(72), Scan(80), "z"},
       "az"},
      {"arrows, SS3", "\x1bOD\x1bOCx", {Scan(75), Scan(77), "x"}, "x"},
      {"editing keys",
       "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
       {Scan(71), Scan(79), Scan(71), Scan(79), Scan(73), Scan(81), Scan(82), Scan(83)},
       ""},
      {"Home and End of the ANSI-BBS terminals (SyncTERM), and an erase no key sends",
       "\x1b[H\x1b[K\x1b[2Kq",
       {Scan(71), Scan(79), "q"},
       "q"},
      {"function keys",
       "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[[A",
       {Scan(59), Scan(62), Scan(63), Scan(68), Scan(59)},
       ""},
      {"modifiers",
       "\x1b[1;5A\x1b[1;2D\x1b[3;5~\x1b[1;2P\x1bO5Pz",
       {Scan(72), Scan(75), Scan(83), Scan(59), Scan(59), "z"},
       "z"},
      {"keypad in application mode", "\x1bOq\x1bOk\x1bOr", {"1", "+", "2"}, "1+2"},
      {"Esc then a letter", "\x1bz", {"\x1b", "z"}, "z"},
      {"Esc then O and a letter", "\x1bOb", {"\x1b", "O", "b"}, "Ob"},
      {"two Escs then an arrow", "\x1b\x1b[A", {"\x1b", Scan(72)}, ""},
      {"lone Esc last", "hi\x1b", {"h", "i", "\x1b"}, "hi"},
      {"garbage in a sequence", "\x1b[1\x01Z", {"\x01", "Z"}, "Z"},
      {"answers to queries", "h\x1b[?1;2c\x1b[12;40Ri", {"h", "i"}, "hi"},
      {"unknown sequences", "\x1b[24~\x1b[Zq", {"q"}, "q"},
      {"over-long sequence", "\x1b[" + std::string(40, '1') + "Aq", {"q"}, "q"},
      {"text that looks like a sequence",
       "hello[D",
       {"h", "e", "l", "l", "o", "[", "D"},
       "hello[D"},
      {"NUL", "a\0b"s, {"a", "\0"s, "b"}, "ab"},
  };
}

}  // namespace door::testing
