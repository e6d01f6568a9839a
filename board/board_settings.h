// ZINDO.INI, the board's optional settings: whether lines show their
// authors, and the FTN echo the board shares with other BBSes. Without the
// file (or ZINDO_INI's path) nothing changes: the door is what it always
// was. A setting that is wrong turns the network off for the run and is
// told to the sysop; the local board goes on.
#pragma once

#include <string>
#include <vector>

#include "door/session/ini_text.h"

namespace board {

// The echo the board takes part in. Texts as the sysop wrote them.
struct NetworkSettings {
  std::string address;  // this BBS's FTN address
  std::string system;   // the BBS's name, sent as each post's source
  std::string area = "FSX_DAT";
  std::string packets;   // where outgoing packets go for the tosser
  std::string link;      // whom packets are addressed to; empty: our own address
  std::string password;  // packet password, at most 8 characters
  std::string echo;      // the echo area as the tosser keeps it: a JAM base or *.MSG folder
  std::vector<std::string> ignore;  // authors or systems whose posts are not taken
};

struct BoardSettings {
  std::string file;  // the file read; empty when there was none
  bool authors = false;
  bool network = false;  // [network] complete and nothing in the file wrong
  NetworkSettings net;
  // Each "FILE line N: what was expected", in file order.
  std::vector<std::string> problems;
};

// The settings a parsed file gives; `file` names it in the problems.
BoardSettings SettingsFromIni(const door::IniText& ini, const std::string& file);

// The longest value taken: a path or a name past this is a slip.
inline constexpr size_t kLongestSetting = 1024;

// ZINDO_INI's path, or ZINDO.INI in `directory` ("" the current one; any
// case), read; a file that is there but cannot be read is a problem.
BoardSettings ReadBoardSettings(const std::string& directory);

// The door's: those of the current directory, each problem on the sysop's
// screen and in DEBUG.MUL, ending "the network is off for this run".
BoardSettings LoadBoardSettings();

}  // namespace board
