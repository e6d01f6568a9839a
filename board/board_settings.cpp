/*
 * Finds the board's settings file, checks its keys and tells the sysop what is wrong.
 * LoadBoardSettings calls ReadBoardSettings, which picks the path and opens the file;
 * SettingsFromIni then turns the parsed lines into a BoardSettings, handing [network] values to
 * TakeNetwork. Complaints gather in one problems list, and a single entry there keeps the network
 * off, while accepted values stay in the struct.
 */
#include "board/board_settings.h"

#include <cstdlib>
#include <string_view>

#include "door/codec/ascii.h"
#include "door/ftn/ftn_address.h"
#include "door/platform/files.h"
#include "door/platform/machine.h"
#include "door/session/debug_log.h"
#include "door/session/text_lines.h"

namespace board {
namespace {

namespace codec = door::codec;
namespace platform = door::platform;

// A hand-written settings file is a few dozen lines; this many read is
// plenty, and a huge file costs no more.
constexpr size_t kSettingsLinesRead = 500;
// The packet password's field is eight bytes.
constexpr size_t kLongestPassword = 8;
// Names that go into a message's fields: a BBS name as the source, an
// echo tag.
constexpr size_t kLongestSystem = 60;
constexpr size_t kLongestArea = 60;

std::string At(const std::string& file, size_t line, const std::string& what) {
  return file + " line " + std::to_string(line) + ": " + what;
}

// Bytes are compared as unsigned, so 0x80 and up pass; as negative signed chars they would fall
// below 0x20.
bool HasControlByte(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// yes/no, and the spellings sysops use for them.
bool ParseSwitch(const std::string& value, bool& on) {
  const std::string word = codec::LowerAscii(value);
  if (word == "yes" || word == "true" || word == "on" || word == "1") {
    on = true;
    return true;
  }
  if (word == "no" || word == "false" || word == "off" || word == "0") {
    on = false;
    return true;
  }
  return false;
}

std::vector<std::string> SplitList(const std::string& value) {
  std::vector<std::string> items;
  size_t start = 0;
  // The <= lets the piece after a last comma be looked at too; substr at exactly size() gives "".
  // "Spammer , Bad BBS,," is 19 long with commas at 8, 17 and 18: four pieces, the last starting
  // at 19, and the two without text are dropped.
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    std::string item = value.substr(start, comma - start);
    const size_t first = item.find_first_not_of(" \t");
    if (first != std::string::npos) {
      item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
      items.push_back(item);
    }
    start = comma + 1;
  }
  return items;
}

// Checks one [network] value and stores it; returns what was expected, or
// nothing when it is taken.
std::string TakeNetwork(const door::IniEntry& entry, NetworkSettings& net) {
  const std::string& v = entry.value;
  const std::string& key = entry.key;
  // Stores the value once the checks have passed, so a refused one leaves the field as it was,
  // area's default included. A tab already fails as a control character, which leaves the space
  // for the blank check.
  auto text = [&](std::string& field, size_t longest, bool blanks) -> std::string {
    if (v.empty()) return key + " is empty";
    if (v.size() > longest) return key + " is longer than " + std::to_string(longest);
    if (HasControlByte(v)) return key + " holds a control character";
    if (!blanks && v.find_first_of(" \t") != std::string::npos) return key + " holds a blank";
    field = v;
    return {};
  };
  if (key == "address" || key == "link") {
    std::string& field = key == "address" ? net.address : net.link;
    if (std::string wrong = text(field, kLongestSetting, false); !wrong.empty()) return wrong;
    door::ftn::FtnAddress address;
    if (std::string wrong = door::ftn::ParseFtnAddress(v, address); !wrong.empty()) {
      // text() has stored the value by now, so it is taken out again: an address that does not
      // parse must not stay in the settings.
      field.clear();
      return key + " is no FTN address: " + wrong;
    }
    return {};
  }
  if (key == "system") return text(net.system, kLongestSystem, true);
  if (key == "area") return text(net.area, kLongestArea, false);
  if (key == "packets") return text(net.packets, kLongestSetting, true);
  if (key == "password") return text(net.password, kLongestPassword, false);
  if (key == "echo") return text(net.echo, kLongestSetting, true);
  if (key == "ignore") {
    // Unlike the text fields, ignore may be empty and then gives an empty list.
    if (v.size() > kLongestSetting)
      return key + " is longer than " + std::to_string(kLongestSetting);
    net.ignore = SplitList(v);
    return {};
  }
  return "unknown key \"" + key +
         "\" in [network] (address, system, area, packets, link, password, echo, ignore)";
}

}  // namespace

BoardSettings SettingsFromIni(const door::IniText& ini, const std::string& file) {
  BoardSettings settings;
  settings.file = file;
  for (const door::IniProblem& problem : ini.problems) {
    settings.problems.push_back(At(file, problem.line, problem.what));
  }
  for (const door::IniEntry& section : ini.sections) {
    if (section.section != "board" && section.section != "network") {
      settings.problems.push_back(
          At(file, section.line, "unknown section [" + section.section + "] ([board], [network])"));
    }
  }
  bool authors_given = false;
  std::vector<std::string> seen;
  // 0 stands for no [network] header, as lines count from 1. The first header's line is kept for
  // the message about missing keys.
  size_t network_line = 0;
  for (const door::IniEntry& section : ini.sections) {
    if (section.section == "network" && network_line == 0) network_line = section.line;
  }
  for (const door::IniEntry& entry : ini.entries) {
    // With the section in the name, equal keys in two sections do not clash, while a key repeated
    // under a second [network] header does.
    const std::string name = entry.section + "." + entry.key;
    bool twice = false;
    for (const std::string& s : seen) twice = twice || s == name;
    if (twice) {
      // The first value stands, even if it was refused.
      settings.problems.push_back(At(file, entry.line, entry.key + " is given twice"));
      continue;
    }
    seen.push_back(name);
    std::string wrong;
    if (entry.section == "board") {
      if (entry.key == "authors") {
        if (!ParseSwitch(entry.value, settings.authors)) {
          wrong = "authors is \"" + entry.value + "\", expected yes or no";
        }
        // Set for a refused value too: authors then keeps its false default.
        authors_given = true;
      } else {
        wrong = "unknown key \"" + entry.key + "\" in [board] (authors)";
      }
    } else if (entry.section == "network") {
      wrong = TakeNetwork(entry, settings.net);
    } else {
      continue;  // its section is refused above
    }
    if (!wrong.empty()) settings.problems.push_back(At(file, entry.line, wrong));
  }
  const NetworkSettings& net = settings.net;
  // Without the header, an absent network is no problem. With it four keys need a value; area has
  // a default, and link, password and ignore may be left out. A required value refused above left
  // its field empty and is listed here as well.
  if (network_line != 0) {
    std::string missing;
    for (const auto& [key, value] :
         {std::pair<const char*, const std::string*>{"address", &net.address},
          {"system", &net.system},
          {"packets", &net.packets},
          {"echo", &net.echo}}) {
      if (value->empty()) missing += std::string(missing.empty() ? "" : ", ") + key;
    }
    if (!missing.empty()) {
      settings.problems.push_back(
          At(file, network_line,
             "[network] lacks " + missing + " (it needs address, system, packets and echo)"));
    }
  }
  // A problem in [board] counts too. This must come before the next line, where authors takes the
  // network's final state as its default.
  settings.network = network_line != 0 && settings.problems.empty();
  if (!authors_given) settings.authors = settings.network;
  return settings;
}

BoardSettings ReadBoardSettings(const std::string& directory) {
  const char* named = std::getenv("ZINDO_INI");
  // An empty ZINDO_INI counts as unset, and a path it gives is used without FindFile's search. The
  // directory is joined with no separator, so unless it is "" it must end in one.
  const std::string path =
      named && *named ? std::string(named) : platform::FindFile(directory + "ZINDO.INI");
  // A missing file is no problem, even one ZINDO_INI names: the defaults go back with `file`
  // empty.
  if (platform::LookAt(path).kind == platform::FileInfo::kMissing) return {};
  BoardSettings settings;
  std::string error;
  // The sysop's own file, shared between nodes as art is: a link is read
  // where it leads.
  const platform::FileHandle file = platform::OpenPlainFile(
      path, platform::OpenFor::kRead, false, 0, error, platform::LinkAtName::kFollowed);
  if (file) {
    // The 64 bytes past kLongestSetting leave room for the key and equals sign beside a value of
    // full length; "packets = " takes 10.
    settings = SettingsFromIni(door::ParseIni(door::ReadTextLinesFrom(file.fd(), kSettingsLinesRead,
                                                                      kLongestSetting + 64)),
                               path);
  } else {
    settings.file = path;
    settings.problems.push_back(error);
  }
  return settings;
}

BoardSettings LoadBoardSettings() {
  BoardSettings settings = ReadBoardSettings("");
  auto& screen = platform::Screen();
  for (const std::string& problem : settings.problems) {
    const std::string said = problem + "; the network is off for this run";
    screen.Write(said);
    screen.NewLine();
    door::AppendDebugRecord(said + ".  ");
  }
  return settings;
}

}  // namespace board
