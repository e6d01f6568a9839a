/*
 * Turns a board's stored lines, code page 437 bytes with colour codes among them, into a list or
 * JSON, and turns UTF-8 the sysop typed back into such bytes. ShowLines does the colour work once
 * for both outputs: it cuts each line into runs of one colour, which ListText and JsonText then
 * format, matching authors to lines by index. TypedLine goes the other way, one code point at a
 * time, and stops at the first character it must refuse. No state is kept between calls.
 */
#include "tools/zindo-board/board_text.h"

#include <array>
#include <cstdio>

#include "board/line_rules.h"
#include "door/codec/coded_text.h"
#include "door/codec/cp437.h"
#include "door/input/prompt.h"

namespace zindo_board {
namespace {

// The PC's names for its sixteen colours.
constexpr std::array<const char*, 16> kColorNames = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "grey",          "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};

// The colour a list begins in, and the one a line falls back to when the line before it ended with
// a background.
constexpr door::ColorPairValue kGrey = {7, 0};

// A code character as a colour answer: numbers outside the table show as 0.
int AnswerFor(char code) {
  const int n = door::ColorCodeNumber(code);
  return n >= 1 && n <= 36 ? n : 0;
}

// The digits are a minimum, filled with zeros: 0x41 at four digits gives 0041, while 0x1F600 keeps
// all five of its own.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (char c : utf8) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control below
    // 0x20, so the test needs the unsigned value.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u" + Hex(byte, 4);
    } else {
      out += c;
    }
  }
  out += '"';
}

// One code point from the front of `text`, strictly: no overlong forms, no
// surrogates, nothing past U+10FFFF. False for bytes that are not UTF-8.
bool TakeCodePoint(std::string_view& text, char32_t& cp) {
  // The caller must not pass an empty view, as the first byte is read unchecked. On failure the
  // view stays where it was, but cp may already be changed.
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead < 0x80) {
    cp = lead;
    text.remove_prefix(1);
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // C0 and C1 are left out because they could only spell code points below 0x80, which take one
    // byte.
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    // After E0, a second byte below A0 would spell something under U+0800, an overlong form; after
    // ED, one above 9F would land in the surrogates.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    // After F0, a second byte below 90 would be overlong; after F4, one above 8F would pass
    // U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  if (text.size() < length) return false;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if (i == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return false;
    // Each further byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    cp = (cp << 6) | (next & 0x3F);
  }
  text.remove_prefix(length);
  return true;
}

// How a refused character is named: itself where it can be shown, and its
// code point.
std::string Named(std::string_view utf8, char32_t cp) {
  const std::string number = "U+" + Hex(static_cast<unsigned>(cp), 4);
  // Control characters are named by number alone, so the message never sends one to the terminal.
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return number;
  return "\"" + std::string(utf8) + "\" (" + number + ")";
}

// The marks among the editor's characters, for the sysop who used another.
std::string Punctuation() {
  std::string marks;
  for (char c : board::TextKeys()) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool ascii = static_cast<unsigned char>(c) < 0x80;
    // Bytes above ASCII are left out: they are code page 437 here, and the message is UTF-8.
    if (ascii && !letter && !(c >= '0' && c <= '9') && c != ' ') marks += c;
  }
  return marks;
}

}  // namespace

std::vector<ShownLine> ShowLines(const std::vector<std::string>& lines) {
  std::vector<ShownLine> shown;
  // Declared outside the loop so that a line without a code goes on in the colour the last one
  // left.
  door::ColorPairValue current = kGrey;
  for (const std::string& line : lines) {
    ShownLine& out = shown.emplace_back();
    if (line.size() >= 2 && line[0] == door::codec::kColorCode) out.colour = AnswerFor(line[1]);
    Piece piece{current, {}};
    door::codec::WalkCodedText(
        line, [&](std::string_view run) { piece.text += run; },
        [&](char code) {
          // A run without text is dropped, so of two codes in a row only the second colours
          // anything, though the first is still the line's colour answer.
          if (!piece.text.empty()) out.pieces.push_back(piece);
          current = door::codec::CodeColor(code);
          piece = Piece{current, {}};
        });
    // A line with no text still gets one empty piece, which keeps front() valid here and for
    // callers.
    if (!piece.text.empty() || out.pieces.empty()) out.pieces.push_back(piece);
    out.start = out.pieces.front().pair;
    // The door ends such a colour with its line.
    if (door::ColorShowsOnBlanks(current.fore, current.back)) current = kGrey;
  }
  return shown;
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) door::codec::AppendCp437AsUtf8(static_cast<uint8_t>(c), out);
  return out;
}

std::string ListText(const std::vector<std::string>& lines, bool colour,
                     const std::vector<board::LineAuthor>& authors) {
  std::string out;
  int number = 0;
  for (const ShownLine& line : ShowLines(lines)) {
    // The number is still the zero-based index here; it goes up only when the head is printed
    // below.
    const board::LineAuthor* by = static_cast<size_t>(number) < authors.size()
                                      ? &authors[static_cast<size_t>(number)]
                                      : nullptr;
    char head[32];
    std::snprintf(head, sizeof head, "%2d  %2s  ", ++number,
                  line.colour ? std::to_string(*line.colour).c_str() : "-");
    out += head;
    for (const Piece& piece : line.pieces) {
      if (colour) out += door::AnsiColor(piece.pair.fore, piece.pair.back);
      out += Utf8(piece.text);
    }
    // Back to grey before the author, so that neither the author nor the next line's number takes
    // the text's colour.
    if (colour) out += door::AnsiColor(kGrey.fore, kGrey.back);
    if (by && !by->author.empty()) {
      out += "  -- " + Utf8(by->author);
      if (!by->msgid.empty() && !by->system.empty()) out += "@" + Utf8(by->system);
      if (!by->date.empty()) out += " (" + Utf8(by->date) + ")";
    }
    out += '\n';
  }
  return out;
}

std::string JsonText(const std::vector<std::string>& lines,
                     const std::vector<board::LineAuthor>& authors) {
  std::string out = "[\n";
  int number = 0;
  for (const ShownLine& line : ShowLines(lines)) {
    if (number > 0) out += ",\n";
    out += "{\"number\":" + std::to_string(++number) + ",\"colour\":";
    out += line.colour ? std::to_string(*line.colour) : "null";
    out += ",\"foreground\":";
    // Foregrounds from 16 up are the same sixteen colours blinking: 20 gives red, index 4, with
    // blink true. The masks also keep both indexes inside the table.
    AppendJsonString(out, kColorNames[static_cast<size_t>(line.start.fore & 15)]);
    out += ",\"background\":";
    AppendJsonString(out, kColorNames[static_cast<size_t>(line.start.back & 7)]);
    out += line.start.fore >= 16 ? ",\"blink\":true" : ",\"blink\":false";
    std::string text;
    for (const Piece& piece : line.pieces) text += piece.text;
    out += ",\"text\":";
    AppendJsonString(out, Utf8(text));
    const size_t at = static_cast<size_t>(number - 1);
    // Stands in for a line without an author entry; its empty fields come out as null.
    const board::LineAuthor none;
    const board::LineAuthor& by = at < authors.size() ? authors[at] : none;
    for (const auto& [name, value] :
         {std::pair<const char*, const std::string*>{"author", &by.author},
          {"system", &by.system},
          {"date", &by.date},
          {"msgid", &by.msgid}}) {
      out += ",\"";
      out += name;
      out += "\":";
      if (value->empty()) {
        out += "null";
      } else {
        AppendJsonString(out, Utf8(*value));
      }
    }
    out += "}";
  }
  out += "\n]\n";
  return out;
}

std::optional<std::string> TypedLine(std::string_view utf8, std::string& refusal) {
  std::string line;
  std::string_view rest = utf8;
  while (!rest.empty()) {
    const std::string_view before = rest;
    char32_t cp = 0;
    if (!TakeCodePoint(rest, cp)) {
      // The position counts from 1 and points at the character's first byte, even if a later one
      // is at fault: with 10 bytes in all and 7 left, it is byte 4.
      refusal = "the text is not UTF-8 (byte " + std::to_string(utf8.size() - before.size() + 1) +
                " is 0x" + Hex(static_cast<unsigned char>(before[0]), 2) + ")";
      return std::nullopt;
    }
    const std::string_view character = before.substr(0, before.size() - rest.size());
    const int byte = door::codec::UnicodeToCp437(cp);
    if (byte < 0) {
      refusal = Named(character, cp) + " has no code page 437 form";
      return std::nullopt;
    }
    if (!board::IsTextCharacter(static_cast<char>(byte))) {
      refusal = Named(character, cp) +
                " is not a character a caller can type at the board (it takes letters, digits, "
                "the blank, " +
                Punctuation() + " and code page 437's accented letters and signs)";
      return std::nullopt;
    }
    line += static_cast<char>(byte);
  }
  if (line.empty()) {
    refusal = "the line is empty";
    return std::nullopt;
  }
  // Each accepted character became one byte, so this counts characters, not the UTF-8 bytes typed.
  if (line.size() > board::kLineChars) {
    refusal = "the line has " + std::to_string(line.size()) + " characters; a one-liner holds " +
              std::to_string(board::kLineChars) + " at most";
    return std::nullopt;
  }
  return line;
}

}  // namespace zindo_board
