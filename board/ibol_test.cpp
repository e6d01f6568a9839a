/*
 * Exercises the one-liner codec from both ends: hand-built messages go into ReadIbolPost, board
 * lines into WriteIbolPost, pipe texts and colour pairs into the helpers, and the last test feeds
 * the writer's messages to the reader. Expected colours are written as CodedColor of a character
 * from kCodes, whose position in that string is the colour number, so its order has to match the
 * table behind door::ColorPair. The tests share only constants and small builders, no changing
 * state, and so do not depend on their order.
 */
#include "board/ibol.h"

#include <gtest/gtest.h>

#include "door/codec/coded_text.h"
#include "door/output/colors.h"

namespace board {
namespace {

// The 37 code characters in colour-number order.
constexpr const char* kCodes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[";

using door::codec::CodedColor;

using Body = std::vector<std::string>;

// `a` is taken by value, so it can be extended and handed back while the caller's list stays as it
// was. That lets calls nest: fields in front of the Oneliner lines, the tosser's lines behind
// them.
Body Joined(Body a, const Body& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines as one text, each ended with `end`, as a base reader gives a body.
std::string Ended(const Body& lines, const std::string& end) {
  // The last line gets its end too: {"a", "b"} with CR LF gives "a\r\nb\r\n". The result serves as
  // the single element of a body, which the reader then has to split itself.
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

// To and subject are right here, so whether the message is a post depends on the body alone. From
// is "Sysop", a name no Author line below uses, so an author taken from the header instead of the
// body would show up as a mismatch.
IbolMessage Post(Body body) {
  return {"IBBS1LINE", "Sysop", "InterBBS Oneliner", std::move(body)};
}

// `width` characters of text that tell line `n` from the others.
std::string Filler(int n, size_t width) {
  // Filler(1, 6) is "L1-def": the prefix has 3 bytes, and the letter follows from the length so
  // far (3 gives 'd'). No blanks or bars occur, so trimming and pipe codes cannot change the text,
  // and the number shows a line lost or out of order.
  std::string text = "L" + std::to_string(n) + "-";
  while (text.size() < width) text += static_cast<char>('a' + text.size() % 26);
  return text;
}

// The Oneliner lines of n lines of `width`, and their text as a reader joins it.
struct Lines {
  Body body;
  std::string joined;
};
// The joined text has n * width + (n - 1) characters, one blank between neighbours and none at the
// ends. `body` and `joined` come from the same Filler calls and must stay in step.
Lines OnelinerLines(int n, size_t width) {
  Lines lines;
  for (int i = 1; i <= n; ++i) {
    lines.body.push_back("Oneliner: " + Filler(i, width));
    if (i > 1) lines.joined += ' ';
    lines.joined += Filler(i, width);
  }
  return lines;
}

// The fields arrive in different shapes: one string for each line, or the whole body in one string
// with CR LF, CR or LF ends. The 0x04 byte stands in a literal of its own because a hex escape
// swallows all hex digits after it, so the "0F" of "0FidoAddr" would become part of the number.
TEST(ReadIbolPost, EachKnownWritersVariant) {
  const Lines talisman = OnelinerLines(10, 60);
  const Lines envy = OnelinerLines(5, 60);
  const Lines wwiv = OnelinerLines(3, 52);
  const Lines synchronet = OnelinerLines(10, 56);
  struct Case {
    const char* writer;
    Body body;
    const char* author;
    const char* source;
    std::string coded_source;
    std::string text;
  } cases[] = {
      // Line by line, as a packet reader gives them, with what the tosser adds.
      {"Synchronet, lines, ten of 56",
       Joined(Joined({"AREA:FSX_DAT", "\x01MSGID: 21:1/100 5f3a1b2c", "\x01PID: Synchronet",
                      "Author: Dee", "Source: Southern Cross"},
                     synchronet.body),
              {"", "--- Tosser 1.0", " * Origin: Southern Cross (21:1/100)", "SEEN-BY: 1/100 2/200",
               "\x01PATH: 1/100"}),
       "Dee", "Southern Cross", "Southern Cross", synchronet.joined},
      // One text with CR LF ends, as a base reader gives it.
      {"Synchronet, CR LF",
       {Ended({"\x01TZUTC: 1000", "Author: Dee", "Source: Southern Cross", "Oneliner: Hello there",
               "Oneliner: from the south"},
              "\r\n")},
       "Dee",
       "Southern Cross",
       "Southern Cross",
       "Hello there from the south"},
      {"WWIV, CR LF, its control line, 52",
       {Ended(Joined({"\x04"
                      "0FidoAddr: IBBS1LINE",
                      "Author: Mark", "Source: WWIV BBS"},
                     wwiv.body),
              "\r\n")},
       "Mark",
       "WWIV BBS",
       "WWIV BBS",
       wwiv.joined},
      {"Envy, bare CR, five of 60",
       {Ended(Joined({"Author: Ed", "Source: Envy Hub"}, envy.body), "\r")},
       "Ed",
       "Envy Hub",
       "Envy Hub",
       envy.joined},
      {"Talisman, bare CR, ten of 60",
       {Ended(Joined(Joined({"Author: Tal", "Source: Talisman Hub"}, talisman.body),
                     {"--- Talisman", " * Origin: Talisman Hub (21:2/2)"}),
              "\r")},
       "Tal",
       "Talisman Hub",
       "Talisman Hub",
       talisman.joined},
      {"bare LF, keys in capitals, blanks around values",
       {Ended({"AUTHOR:   Lee  ", "source:Far BBS", "ONELINER:  hi  ", "Oneliner:", "oneliner: yo"},
              "\n")},
       "Lee",
       "Far BBS",
       "Far BBS",
       "hi yo"},
      {"pipe codes in text and source",
       {"Author: Ann", "Source: |11Red |15|17Blue", "Oneliner: |14yellow |10|16green|07 grey"},
       "Ann",
       "Red Blue",
       CodedColor('1') + "Red " + CodedColor('4') + "Blue",
       CodedColor('2') + "yellow " + CodedColor('9') + "green" + CodedColor('0') + " grey"},
  };
  for (const auto& c : cases) {
    const IbolRead read = ReadIbolPost(Post(c.body));
    // An ASSERT leaves the whole test, so one writer whose message is skipped also hides the rows
    // after it. The parts of a skipped message are empty, and comparing them would only add noise.
    ASSERT_EQ(read.skip, IbolSkip::kNone) << c.writer << ": " << IbolSkipText(read.skip);
    EXPECT_EQ(read.post.author, c.author) << c.writer;
    EXPECT_EQ(read.post.source, c.source) << c.writer;
    EXPECT_EQ(read.post.coded_source, c.coded_source) << c.writer;
    EXPECT_EQ(read.post.text, c.text) << c.writer;
  }
  // Ten lines of 60 and nine blanks make 609, the same as 10 * (60 + 1) - 1. This ties the
  // Talisman row to the bound: were the bound a character lower, that row would lose its end.
  EXPECT_EQ(talisman.joined.size(), kIbolTextChars) << "ten full lines are kept whole";
}

TEST(ReadIbolPost, SkipsWhatIsNoPostAndSaysWhy) {
  // A body that makes a valid post, so the rows using it can be skipped only for their To, From or
  // subject.
  const Body fine = {"Author: Ann", "Source: Far BBS", "Oneliner: hello"};
  // Some rows fail more than one check and so fix which reason wins. An empty body lacks all three
  // fields and gives kNoAuthor; a last-callers subject sent to "All" gives kLastCallers, not
  // kOtherSubject or kOtherTo. A last-callers From is enough even when subject, To and body are
  // those of a post.
  struct Case {
    const char* what;
    IbolMessage message;
    IbolSkip skip;
  } cases[] = {
      {"no author", Post({"Source: Far BBS", "Oneliner: hello"}), IbolSkip::kNoAuthor},
      {"empty author", Post({"Author:   ", "Source: Far BBS", "Oneliner: hello"}),
       IbolSkip::kNoAuthor},
      {"author of pipe codes only", Post({"Author: |15|16", "Source: Far", "Oneliner: hello"}),
       IbolSkip::kNoAuthor},
      {"no source", Post({"Author: Ann", "Oneliner: hello"}), IbolSkip::kNoSource},
      {"empty source", Post({"Author: Ann", "Source:", "Oneliner: hello"}), IbolSkip::kNoSource},
      {"empty body", Post({}), IbolSkip::kNoAuthor},
      {"no Oneliner lines", Post({"Author: Ann", "Source: Far BBS"}), IbolSkip::kNoText},
      {"Oneliner lines without text",
       Post({"Author: Ann", "Source: Far BBS", "Oneliner:  ", "Oneliner: |15|20", "Oneliner:"}),
       IbolSkip::kNoText},
      {"fields after the tear line",
       Post({"Author: Ann", "Source: Far BBS", "---", "Oneliner: hello"}), IbolSkip::kNoText},
      {"fields after the origin line",
       Post({" * Origin: Far (21:1/1)", "Author: Ann", "Source: Far BBS", "Oneliner: hello"}),
       IbolSkip::kNoAuthor},
      {"fields in kludges",
       Post({"\x01"
             "Author: Ann",
             "Source: Far BBS", "Oneliner: hello"}),
       IbolSkip::kNoAuthor},
      {"last-callers record by From",
       {"IBBS1LINE", "ibbslastcall", "InterBBS Oneliner", fine},
       IbolSkip::kLastCallers},
      {"last-callers record by subject",
       {"All", "Ann", "IBBSLASTCALL-DATA", fine},
       IbolSkip::kLastCallers},
      {"other subject",
       {"IBBS1LINE", "Ann", "Re: InterBBS Oneliner", fine},
       IbolSkip::kOtherSubject},
      {"empty subject", {"IBBS1LINE", "Ann", "", fine}, IbolSkip::kOtherSubject},
      {"one-liner subject to someone else",
       {"All", "Ann", "InterBBS Oneliner", fine},
       IbolSkip::kOtherTo},
  };
  for (const auto& c : cases) {
    const IbolRead read = ReadIbolPost(c.message);
    EXPECT_EQ(read.skip, c.skip) << c.what << ": " << IbolSkipText(read.skip);
    EXPECT_EQ(read.post.author, "") << c.what << ": a skipped message gives no parts";
    EXPECT_EQ(read.post.text, "") << c.what;
  }
  // Subject and To in any case, with blanks around them, are a post.
  const IbolRead read = ReadIbolPost({" ibbs1line ", "Ann", "INTERBBS ONELINER ", fine});
  // The comparison ignores case and outer blanks but is otherwise of the whole subject: "Re:
  // InterBBS Oneliner" in the table above is turned down.
  EXPECT_EQ(read.skip, IbolSkip::kNone);
  EXPECT_EQ(read.post.text, "hello");
  // Every reason has its words.
  for (IbolSkip skip :
       {IbolSkip::kNone, IbolSkip::kLastCallers, IbolSkip::kOtherSubject, IbolSkip::kOtherTo,
        IbolSkip::kNoAuthor, IbolSkip::kNoSource, IbolSkip::kNoText}) {
    // The list of reasons above is kept by hand, so a new IbolSkip value is checked here only once
    // it is added there.
    EXPECT_STRNE(IbolSkipText(skip), "unknown");
  }
}

TEST(ReadIbolPost, FirstAuthorAndSourceCountAndTenOnelinerLinesAtMost) {
  Body body = {"Author: First", "Source: One", "Author: Second", "Source: Two"};
  for (int i = 1; i <= 12; ++i) body.push_back("Oneliner: " + std::to_string(i));
  // The body has 16 lines and the kept text 20 characters, far below kIbolBodyLines and
  // kIbolTextChars, so it is the count of Oneliner lines that drops "11" and "12".
  const IbolRead read = ReadIbolPost(Post(body));
  EXPECT_EQ(read.post.author, "First");
  EXPECT_EQ(read.post.source, "One");
  EXPECT_EQ(read.post.text, "1 2 3 4 5 6 7 8 9 10");
}

// Several literals are split after an escape such as "\x07" because a following 'b' or 'c' is a
// hex digit and would be read into the escape.
TEST(ReadIbolPost, HostileTextComesOutBoundedAndClean) {
  struct Case {
    const char* what;
    // A std::string, not a char pointer: the C0 row holds a NUL before its last character and
    // gives its length, 11, since a C string would end at the NUL.
    std::string oneliner;
    std::string text;
  } cases[] = {
      {"CSI sequences", "\x1b[2J\x1b[1;31mred\x1b[0m ok", "red ok"},
      {"a CSI cut short by a control byte",
       "a\x1b[12\x07"
       "b",
       "ab"},
      {"a CSI cut short by a glyph, which stays",
       "a\x1b[1\xb3"
       "b",
       "a\xb3"
       "b"},
      {"a control string to BEL",
       "a\x1b]0;title\x07"
       "b",
       "ab"},
      {"a control string to ESC \\", "a\x1bPq#0;2\x1b\\b", "ab"},
      {"an unended control string takes the rest", "a\x1b]0;title b c", "a"},
      {"a charset selection", "a\x1b(Bb", "ab"},
      {"a two-byte sequence",
       "a\x1b"
       "cb",
       "ab"},
      {"ESC at the end", "ab\x1b", "ab"},
      {"Ctrl-C from the network",
       "\x03"
       "4x\x03",
       "4x"},
      {"Ctrl-C before a pipe code", "\x03|15x", CodedColor('8') + "x"},
      {"C0 and DEL go, a tab is a blank", std::string("a\x01\x02\x07\x08\x0c\x7f\tb\0c", 11),
       "a bc"},
      {"code page 437 glyphs stay", "\xb3\xc4\xdb\x9b\xff", "\xb3\xc4\xdb\x9b\xff"},
  };
  for (const auto& c : cases) {
    const IbolRead read =
        ReadIbolPost(Post({"Author: Ann", "Source: Far BBS", "Oneliner: " + c.oneliner}));
    // No check of `skip` is needed: a skipped message gives an empty text, and no row expects one.
    // In the row with Ctrl-C from the network only the 0x03 byte goes; the "4" behind it stays as
    // plain text.
    EXPECT_EQ(read.post.text, c.text) << c.what;
  }

  // Controls in the author and the source go too.
  IbolRead read = ReadIbolPost(Post({"Author: A\x1b[5mn\x03n",
                                     "Source: F\x07"
                                     "ar\x1b[2J",
                                     "Oneliner: x"}));
  EXPECT_EQ(read.post.author, "Ann");
  EXPECT_EQ(read.post.source, "Far");
  EXPECT_EQ(read.post.coded_source, "Far");

  // 10 kB in one line, in twenty lines; a 300-character author and source.
  const std::string big(10000, 'a');
  // The line is read up to 1024 bytes, which leaves 1014 letters after the ten bytes of "Oneliner:
  // ". That is still more than 609, so here the text bound makes the cut, not the line bound.
  read = ReadIbolPost(Post({"Author: " + std::string(300, 'n'), "Source: " + std::string(300, 's'),
                            "Oneliner: " + big}));
  ASSERT_EQ(read.skip, IbolSkip::kNone);
  EXPECT_EQ(read.post.author, std::string(kIbolAuthorChars, 'n'));
  EXPECT_EQ(read.post.source, std::string(kIbolSourceChars, 's'));
  EXPECT_EQ(read.post.coded_source, std::string(kIbolSourceChars, 's'));
  EXPECT_EQ(read.post.text, std::string(kIbolTextChars, 'a'));
  // The cut has to count over the joined lines: 500 letters, a blank and 108 letters of the second
  // line make 609.
  Body twenty = {"Author: Ann", "Source: Far BBS"};
  for (int i = 0; i < 20; ++i) twenty.push_back("Oneliner: " + std::string(500, 'b'));
  read = ReadIbolPost(Post(twenty));
  EXPECT_EQ(door::codec::StripCodes(read.post.text).size(), kIbolTextChars);
  // Pipe codes count as nothing shown: the cut is by what shows.
  std::string coloured;
  // 200 visible characters in 800 bytes: over kIbolTextChars when bytes are counted, well under it
  // by what shows, and within kIbolLineBytes with the key.
  for (int i = 0; i < 200; ++i) coloured += (i % 2 ? "|15x" : "|14y");
  read = ReadIbolPost(
      Post({"Author: Ann", "Source: |15" + std::string(100, 's'), "Oneliner: " + coloured}));
  EXPECT_EQ(door::codec::StripCodes(read.post.text).size(), 200u);
  // The colour changes at each character, so each one carries its own code: Ctrl-C, the code
  // character and the letter, 200 * 3 = 600 bytes.
  EXPECT_EQ(read.post.text.size(), 600u);
  EXPECT_EQ(read.post.coded_source, CodedColor('8') + std::string(kIbolSourceChars, 's'));
  // A cut that ends on a blank leaves out the blank and the code in front of it.
  read = ReadIbolPost(Post({"Author: Ann", "Source: Far",
                            "Oneliner: " + std::string(kIbolTextChars - 1, 'a') + "|14 b"}));
  // The 609th visible character is the blank after "|14". Once that blank is trimmed the code has
  // no text left to colour, so it goes as well and 608 letters remain.
  EXPECT_EQ(read.post.text, std::string(kIbolTextChars - 1, 'a'));
  // A body of pipe codes alone is no text, however long.
  std::string codes;
  for (int i = 0; i < 3000; ++i) codes += "|15";
  EXPECT_EQ(ReadIbolPost(Post({"Author: Ann", "Source: Far", "Oneliner: " + codes})).skip,
            IbolSkip::kNoText);
  // A body line is looked at up to its bound only: a key past it is not seen.
  EXPECT_EQ(ReadIbolPost(Post({"Author: Ann", "Source: Far",
                               "Oneliner: " + std::string(kIbolLineBytes, ' ') + "late"}))
                .skip,
            IbolSkip::kNoText);
  // Fields past the lines looked at are not read.
  Body padded(kIbolBodyLines, "\x01KLUDGE");
  padded.push_back("Author: Ann");
  padded.push_back("Source: Far");
  EXPECT_EQ(ReadIbolPost(Post(padded)).skip, IbolSkip::kNoAuthor);
  padded.erase(padded.begin());
  EXPECT_EQ(ReadIbolPost(Post(padded)).skip, IbolSkip::kNoSource);
  padded.erase(padded.begin());
  EXPECT_EQ(ReadIbolPost(Post(padded)).skip, IbolSkip::kNoText);
  // The same bound holds for lines inside one given text.
  EXPECT_EQ(ReadIbolPost(Post({std::string(kIbolBodyLines, '\n') + "Author: Ann\rSource: "
                                                                   "Far\rOneliner: x"}))
                .skip,
            IbolSkip::kNoAuthor);
  EXPECT_EQ(ReadIbolPost(Post({std::string(kIbolBodyLines - 3, '\n') + "Author: Ann\rSource: "
                                                                       "Far\rOneliner: x"}))
                .post.text,
            "x");
}

TEST(PipeToColorCodes, EachOfTheTwentyFourCodes) {
  // Foregrounds on black, then backgrounds under grey, each as the nearest
  // board colour; a code alone in front of the text.
  const char expected[] =
      "5751330000910028"
      "0DEGJNRW";
  for (int code = 0; code < 24; ++code) {
    // The zero in front matters: a pipe code is a bar and exactly two digits, so 7 has to be sent
    // as "|07".
    const std::string pipe = "|" + std::string(code < 10 ? "0" : "") + std::to_string(code);
    // The "x" gives the code something to colour; without it the result would hold no code. "|07"
    // asks for the colour the text starts with, yet still yields CodedColor('0'): only text with
    // no pipe code in front goes without one.
    EXPECT_EQ(PipeToColorCodes(pipe + "x"), CodedColor(expected[code]) + "x") << pipe;
    EXPECT_EQ(PipePlain("a" + pipe + "b"), "ab") << pipe;
  }
}

// Bars are read from left to right, taking two digits at most: "||15x" is a bar and then |15, and
// "|015" is |01 followed by the text "5". A blank counts as text, so "|07 |14b" keeps the grey
// code while "|07|14b" drops it.
TEST(PipeToColorCodes, LiteralBarsAndCodesThatColourNothing) {
  struct Case {
    const char* text;
    std::string coded;
    const char* plain;
  } cases[] = {
      {"no codes", "no codes", "no codes"},
      {"|24 |99 |1 |ab |", "|24 |99 |1 |ab |", "|24 |99 |1 |ab |"},
      {"a|", "a|", "a|"},
      {"||15x", "|" + CodedColor('8') + "x", "|x"},
      {"|1|15x", "|1" + CodedColor('8') + "x", "|1x"},
      {"|015", CodedColor('7') + "5", "5"},
      // Fore and back meet in one code; a code that colours nothing is left out.
      {"|15|17x", CodedColor('4') + "x", "x"},
      {"|17|15x", CodedColor('4') + "x", "x"},
      {"x|15", "x", "x"},
      {"|14a|14b", CodedColor('2') + "ab", "ab"},
      {"|14a|07|14b", CodedColor('2') + "ab", "ab"},
      {"|14a|07 |14b", CodedColor('2') + "a" + CodedColor('0') + " " + CodedColor('2') + "b",
       "a b"},
      // A background stays when the foreground changes.
      {"|17a|14b|16c", CodedColor('D') + "a" + CodedColor('A') + "b" + CodedColor('2') + "c",
       "abc"},
  };
  for (const auto& c : cases) {
    // Both functions get the same input, so they have to agree on what is a pipe code and what is
    // a plain bar.
    EXPECT_EQ(PipeToColorCodes(c.text), c.coded) << c.text;
    EXPECT_EQ(PipePlain(c.text), c.plain) << c.text;
  }
}

TEST(NearestColorNumber, EveryTableColourThatDoesNotBlinkIsItsOwnNearest) {
  for (int16_t number = 0; number < 37; ++number) {
    const door::ColorPairValue pair = door::ColorPair(number);
    // Foregrounds from 16 up are the blinking entries, which NearestColorNumber does not give
    // back. For the others the check also shows that no two steady numbers share a pair, since one
    // pair can return only one number.
    if (pair.fore >= 16) continue;
    EXPECT_EQ(NearestColorNumber(pair.fore, pair.back), number) << kCodes[number];
  }
}

TEST(NearestColorNumber, NeverBlinksAndPicksTheClosest) {
  for (int16_t fore = 0; fore < 16; ++fore) {
    for (int16_t back = 0; back < 8; ++back) {
      const int16_t number = NearestColorNumber(fore, back);
      // The range is asserted before `number` is used to look up the colour table and, further
      // down, to index kCodes.
      ASSERT_GE(number, 0);
      ASSERT_LE(number, 36);
      EXPECT_LT(door::ColorPair(number).fore, 16) << fore << " on " << back;
    }
  }
  // The reasons follow from squared RGB distances in the VGA palette. Light red (255,85,85) is 85
  // away from grey (170,170,170) in each channel, and from magenta (170,0,170) too: 3 * 85 * 85 =
  // 21675 both times, so the lower number wins. For red (170,0,0) light red would be nearer than
  // magenta, 21675 against 28900, but in the table it blinks.
  struct Case {
    int16_t fore, back;
    char code;
    const char* why;
  } cases[] = {
      {12, 0, '0', "light red: grey and magenta equally near, the lower number wins"},
      {4, 0, '3', "red: magenta rather than the blinking light red"},
      {0, 0, '5', "black on black: the nearest colour that shows is green"},
      {6, 0, '0', "brown: grey"},
      {9, 1, 'D', "light blue on blue: grey on blue"},
      {0, 1, 'I', "black on blue: black on cyan"},
      {7, 7, 'W', "grey on grey: yellow on grey"},
      {13, 4, 'J', "light magenta on red: white on red"},
      {12, 6, 'S', "light red on brown: yellow on brown"},
      {-3, 9, 'U', "out of range: black on grey"},
      {40, -1, '8', "out of range: white on black"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kCodes[NearestColorNumber(c.fore, c.back)], c.code) << c.why;
  }
}

TEST(WriteIbolPost, EachColourCodeAsItsPipePair) {
  // The pipe pair of each code character, in colour-number order; the
  // blinking ones go out steady.
  const char* pairs[37] = {
      "|07|16", "|11|16", "|14|16", "|05|16", "|15|17", "|02|16", "|12|16", "|01|16",
      "|15|16", "|10|16", "|14|17", "|13|17", "|11|17", "|07|17", "|14|18", "|15|18",
      "|15|19", "|14|19", "|00|19", "|15|20", "|14|20", "|11|20", "|10|20", "|15|21",
      "|14|21", "|00|21", "|00|22", "|11|22", "|14|22", "|15|22", "|00|23", "|01|23",
      "|14|23", "|15|23", "|07|16", "|14|16", "|15|16",
  };
  // Both halves of the pair are written even for a black background, so a colour never inherits
  // the background of the text before it. The last three entries repeat the pairs of '0', '2' and
  // '8', because only blinking tells those colours apart.
  for (int number = 0; number < 37; ++number) {
    const auto message = WriteIbolPost(CodedColor(kCodes[number]) + "hi", "Ann", "Far BBS");
    ASSERT_TRUE(message) << kCodes[number];
    EXPECT_EQ(message->body, (Body{"Author: Ann", "Source: Far BBS",
                                   std::string("Oneliner: ") + pairs[number] + "hi"}))
        << kCodes[number];
  }
  // A code character outside the table is grey on black, as the board shows it.
  EXPECT_EQ(WriteIbolPost(CodedColor('a') + "hi", "Ann", "Far")->body.back(), "Oneliner: |07|16hi");
}

TEST(WriteIbolPost, FieldsAndLinesExactly) {
  const std::string words =  // 78 characters, as long as a caller's line
      "The quick brown fox jumps over the lazy dog and then it runs back home again!!";
  // Guards the wrapping row below: with the six bytes of "|15|16" the line up to "then" takes 58,
  // and " it" would make 61. The blank at the break is dropped, leaving 25 characters for the
  // second line.
  ASSERT_EQ(words.size(), 78u);
  struct Case {
    const char* what;
    std::string board_line;
    // Values only; the loop adds the key. A continuation line has no pipe pair of its own, as the
    // colour carries over when the reader joins the lines. In the row with 58 letters the six-byte
    // pair does not fit into the two bytes left, so it moves whole to the next line.
    Body oneliners;
  } cases[] = {
      {"a short line", CodedColor('4') + "Hello from Zindo", {"|15|17Hello from Zindo"}},
      {"no colour code", "plain", {"plain"}},
      {"codes inside the line",
       CodedColor('2') + "yellow " + CodedColor('9') + "green" + CodedColor('9') + " still",
       {"|14|16yellow |10|16green still"}},
      {"codes in a row: the last counts", CodedColor('4') + CodedColor('2') + "x", {"|14|16x"}},
      {"Ctrl-C last selects nothing", CodedColor('2') + "x\x03", {"|14|16x"}},
      {"blanks around go, inside stay", CodedColor('1') + "   a  b   ", {"|11|16a  b"}},
      {"control bytes and sequences go",
       CodedColor('1') + "a\x1b[2Jb\x07\x7f" + "c",
       {"|11|16abc"}},
      {"a caller's bar goes as it is", CodedColor('1') + "a|b |12", {"|11|16a|b |12"}},
      {"78 characters: wrapped at the last blank within 60",
       CodedColor('8') + words,
       {"|15|16The quick brown fox jumps over the lazy dog and then", "it runs back home again!!"}},
      {"no blank: cut at 60 bytes",
       CodedColor('8') + std::string(70, 'x'),
       {"|15|16" + std::string(54, 'x'), std::string(16, 'x')}},
      {"a blank just past 60 bytes",
       "\x03"
       "8" +
           std::string(54, 'x') + " yz",
       {"|15|16" + std::string(54, 'x'), "yz"}},
      {"a pipe pair is never split",
       std::string(58, 'x') + CodedColor('2') + "yy",
       {std::string(58, 'x'), "|14|16yy"}},
      {"a pipe pair before the wrapping blank",
       std::string(50, 'x') + CodedColor('2') + " " + std::string(20, 'y'),
       {std::string(50, 'x') + "|14|16", std::string(20, 'y')}},
  };
  for (const auto& c : cases) {
    const auto message = WriteIbolPost(c.board_line, "Ann", "Far BBS");
    ASSERT_TRUE(message) << c.what;
    EXPECT_EQ(message->to, "IBBS1LINE");
    EXPECT_EQ(message->from, "Ann");
    EXPECT_EQ(message->subject, "InterBBS Oneliner");
    Body body = {"Author: Ann", "Source: Far BBS"};
    for (const auto& line : c.oneliners) body.push_back("Oneliner: " + line);
    // Comparing whole bodies also catches extra lines and a wrong order, which checks of single
    // lines would miss.
    EXPECT_EQ(message->body, body) << c.what;
  }
}

TEST(WriteIbolPost, NamesAndBoundsAndNothingToPost) {
  auto message = WriteIbolPost(CodedColor('1') + "x", "  " + std::string(300, 'n') + "\x1b[5m",
                               " My\x07 BBS " + std::string(300, 'b'));
  ASSERT_TRUE(message);
  // The blanks in front are removed before the cut, so all 35 places hold letters; cutting first
  // would leave 33.
  EXPECT_EQ(message->from, std::string(kIbolFromChars, 'n'));
  EXPECT_EQ(message->body[0], "Author: " + std::string(kIbolFromChars, 'n'));
  // "My BBS " takes 7 characters once the control byte and the outer blank are gone, which leaves
  // 53 of the 60 for the rest.
  EXPECT_EQ(message->body[1], "Source: My BBS " + std::string(kIbolSourceChars - 7, 'b'));
  // A cut that ends on a blank leaves it out.
  message = WriteIbolPost("x", std::string(34, 'n') + " m", "Far");
  // The name has 36 characters and the cut at 35 falls right after the blank, so trimming has to
  // happen after the cut as well.
  EXPECT_EQ(message->from, std::string(34, 'n'));

  // 10 kB of text: ten lines of 60 bytes at most, no ends in any line.
  std::string big;
  // Neighbouring words have different colour numbers, so pipe pairs fall at many places relative
  // to the 60-byte bound.
  for (int i = 0; i < 1000; ++i) big += CodedColor(kCodes[i % 37]) + "word ";
  message = WriteIbolPost(big + std::string(10000, 'z'), "Ann", "Far");
  ASSERT_TRUE(message);
  // Author and Source plus ten Oneliner lines; the text that does not fit is dropped without
  // making the call fail.
  EXPECT_EQ(message->body.size(), 2 + kIbolOneliners);
  for (const auto& line : message->body) {
    EXPECT_LE(line.size(), std::string("Oneliner: ").size() + kIbolWrapChars) << line;
    // A line end inside a line would split it for a reader, and a leftover Ctrl-C or ESC would
    // mean that a colour code or sequence got through unconverted.
    EXPECT_EQ(line.find_first_of("\r\n\x03\x1b"), std::string::npos) << line;
  }

  // What counts is the field after cleaning: a name of blanks, a BBS name of one control byte or a
  // line of colour codes is as empty as "".
  struct Case {
    const char* what;
    std::string board_line, author, bbs;
  } none[] = {
      {"the board's empty place", " ", "Ann", "Far"},
      {"an empty line", "", "Ann", "Far"},
      {"colour codes and blanks only", CodedColor('4') + "  " + CodedColor('5'), "Ann", "Far"},
      {"control bytes only", CodedColor('4') + "\x1b[2J\x07", "Ann", "Far"},
      {"no author", CodedColor('4') + "hi", "  ", "Far"},
      {"no BBS name", CodedColor('4') + "hi", "Ann", "\x07"},
  };
  for (const auto& c : none) {
    EXPECT_FALSE(WriteIbolPost(c.board_line, c.author, c.bbs)) << c.what;
  }
}

TEST(IbolRoundTrip, WrittenThenReadGivesTheLineBack) {
  // Every colour: the same code back, but for the blinking ones, which come
  // back as the nearest steady colour.
  for (int number = 0; number < 37; ++number) {
    // '6' goes out as |12|16, light red on black. Its only exact match blinks, so the reader picks
    // the nearest steady colour, grey, which is '0'. 'Y', 'Z' and '[' go out with the pairs of
    // '0', '2' and '8' and come back as those.
    char back = kCodes[number];
    if (back == '6') back = '0';
    if (back == 'Y') back = '0';
    if (back == 'Z') back = '2';
    if (back == '[') back = '8';
    const auto message = WriteIbolPost(CodedColor(kCodes[number]) + "Hi there", "Ann", "Far BBS");
    ASSERT_TRUE(message);
    // The message goes in unchanged, so this also shows that the To and subject the writer sets
    // are the ones the reader accepts.
    const IbolRead read = ReadIbolPost(*message);
    ASSERT_EQ(read.skip, IbolSkip::kNone) << kCodes[number];
    EXPECT_EQ(read.post.author, "Ann");
    EXPECT_EQ(read.post.source, "Far BBS");
    EXPECT_EQ(read.post.text, CodedColor(back) + "Hi there") << kCodes[number];
  }
  // Wrapped lines, several colours, code page 437 glyphs, bare CR ends.
  const std::string line = CodedColor('J') + "\xdb\xdb Zindo " + CodedColor('1') +
                           "says hello to every BBS of the network, near and far, " +
                           CodedColor('2') + "and wishes you well";
  const auto message = WriteIbolPost(line, "Ann", "Far BBS");
  ASSERT_TRUE(message);
  // More than three lines means at least two Oneliner lines, so the wrap really is tested. The
  // first one ends after "network," at exactly 60 bytes, two pipe pairs included.
  ASSERT_GT(message->body.size(), 3u);
  IbolMessage ended = *message;
  ended.body = {Ended(message->body, "\r")};
  // The exact line can come back because the wrap falls on a blank, which the reader puts back
  // when it joins the lines. Text cut in mid-word would gain a blank there.
  EXPECT_EQ(ReadIbolPost(*message).post.text, line);
  EXPECT_EQ(ReadIbolPost(ended).post.text, line);
}

}  // namespace
}  // namespace board
