// One inter-BBS one-liner post as an echomail message's fields and body
// lines, both ways: a network post read into a board line's parts, a board
// line written as a post. Pure: no packets, bases, files or screens here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// The fixed header fields of a post.
inline constexpr const char* kIbolTo = "IBBS1LINE";
inline constexpr const char* kIbolSubject = "InterBBS Oneliner";

// Bounds on what a read looks at and gives. Body lines past the first
// kIbolBodyLines (kludges, fields, blanks) are not looked at: a post's
// fields come within its first twenty or so. A body line is looked at up to
// kIbolLineBytes bytes. The author is cut as an FTN from-name is (36); the
// source as a BBS name a board shows (60). The text holds ten full
// Oneliner lines of kIbolWrapChars joined by blanks: a board shows less,
// and the step that puts a network line on the board cuts it again to fit.
inline constexpr size_t kIbolBodyLines = 100;
inline constexpr size_t kIbolLineBytes = 1024;
inline constexpr size_t kIbolOneliners = 10;
inline constexpr size_t kIbolAuthorChars = 36;
inline constexpr size_t kIbolSourceChars = 60;
inline constexpr size_t kIbolWrapChars = 60;
inline constexpr size_t kIbolTextChars = kIbolOneliners * (kIbolWrapChars + 1) - 1;
// A written post's From, and its Author line: an FTN from-name holds 35
// characters and its NUL.
inline constexpr size_t kIbolFromChars = 35;

// A message as a reader of packets or bases gives it, or as a writer makes
// it. The body is the message's text as lines, without their ends. A reader
// may hand lines that still hold ends (CR, CR LF, LF), even the whole text
// as one line, and may leave the AREA line, kludges (0x01), SEEN-BY, tear
// and origin lines in: the codec splits and skips them itself.
struct IbolMessage {
  std::string to;
  std::string from;
  std::string subject;
  std::vector<std::string> body;
};

// A network post's parts. Author and source are plain text (pipe codes
// removed); the source and the text also come colour-coded (pipe codes as
// the board's Ctrl-C codes). Text with no pipe code in front has no colour
// code in front: the step that takes it in gives it one.
struct IbolPost {
  std::string author;        // at most kIbolAuthorChars
  std::string source;        // at most kIbolSourceChars
  std::string coded_source;  // at most kIbolSourceChars showing
  std::string text;          // at most kIbolTextChars showing
};

// Why a message gave no post.
enum class IbolSkip {
  kNone,          // a post
  kLastCallers,   // an inter-BBS last-callers record of the same echo
  kOtherSubject,  // any other traffic of the echo
  kOtherTo,       // the one-liner subject, sent to someone else
  kNoAuthor,      // Author line missing, or empty
  kNoSource,      // Source line missing, or empty
  kNoText,        // no Oneliner line with text
};
// The reason in words, for the sysop's log.
const char* IbolSkipText(IbolSkip skip);

struct IbolRead {
  IbolSkip skip = IbolSkip::kNone;
  IbolPost post;  // only when skip is kNone
};

// Reads one message of the data echo. A post has the subject
// kIbolSubject and is sent to kIbolTo (both without regard to case or the
// blanks around them), and its body holds "Author:", "Source:" and one to
// ten "Oneliner:" lines (keys without regard to case, blanks in front
// allowed). Every other line (0x01 kludges, the AREA line, a 0x04 control
// line, blank lines) is passed over; the fields end at the tear, origin or
// SEEN-BY line, and past the first kIbolBodyLines lines. A field's value
// has the blanks around it removed; the first Author and Source lines
// count; the Oneliner lines' values are joined with a blank, empty ones left
// out. Control bytes (DEL too), ESC sequences and Ctrl-C from the network
// are removed before pipe codes are read (a tab becomes a blank), so the
// only colour codes in the result are the pipe codes' own.
IbolRead ReadIbolPost(const IbolMessage& message);

// Writes a board line (a stored line: Ctrl-C and a code, the text, further
// codes perhaps) by `author` of the BBS `bbs` as a post: To kIbolTo, subject
// kIbolSubject, From the author cut to kIbolFromChars, body "Author: NAME",
// "Source: BBS", then "Oneliner: TEXT" lines. Each colour code becomes the
// pipe pair of its colour (|00-|15 foreground, |16-|23 background) in front
// of the text it colours; pipe codes cannot blink, so a blinking colour goes
// out steady. TEXT is at most kIbolWrapChars bytes, pipe codes counted, so a
// reader that keeps only that much of a line loses nothing; a longer text is
// wrapped at a blank where one lies within the bound, else cut, and never
// inside a pipe code; at most kIbolOneliners lines, the rest of the text
// dropped. Control bytes and ESC sequences are left out of every field. A
// "|" of the caller's text goes as it is: the format has no escape for it.
// Nothing when the author, the BBS name or the text is empty.
std::optional<IbolMessage> WriteIbolPost(const std::string& board_line, const std::string& author,
                                         const std::string& bbs);

// The pipe codes: "|" and two digits 00-23. |00-|15 set the foreground to
// the PC colour of that number, |16-|23 the background to 0-7; a "|"
// followed by anything else is a "|". Colour starts grey on black.
// The text with each pipe code's colour as the board's colour code, one code
// in front of each run of text whose colour differs from the run before;
// codes that colour nothing are left out.
std::string PipeToColorCodes(std::string_view text);
// The text without its pipe codes.
std::string PipePlain(std::string_view text);

// The board's colour number (0-36) closest to a PC foreground 0-15 on a
// background 0-7: the same pair where the table has it; else, of the
// colours that do not blink, the one whose foreground and background lie
// nearest in the VGA palette (the smallest sum of the two squared RGB
// distances), the lowest number of those equally near.
// Values outside those ranges are taken as the nearest end of them.
int16_t NearestColorNumber(int16_t fore, int16_t back);

}  // namespace board
