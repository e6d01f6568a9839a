// The board on an FTN echo: a caller's line goes out as an inter-BBS
// one-liner in a packet the BBS's tosser tosses, and the one-liners other
// BBSes posted come in from the echo area the tosser keeps (a JAM base or a
// *.MSG folder). Everything from the network is outside input: bounded,
// cleaned of control bytes, never re-posted. The board's place on the echo
// (the last message read, the last MSGID serial) is ZINDO.NET beside the
// board, changed only under the board's lock. Shows nothing itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board_settings.h"
#include "board/board_store.h"
#include "board/ibol.h"

namespace board {

inline constexpr const char* kNetworkStateName = "ZINDO.NET";

// ZINDO.NET's contents.
struct NetworkState {
  std::string echo;          // the echo area the mark counts in
  uint32_t last_read = 0;    // the number of the last message read there
  uint32_t last_serial = 0;  // the last MSGID serial sent
  std::string last_in;       // the last post taken, as the sysop reads it
  std::string last_out;      // the last post sent
};

std::string NetworkStatePathFor(const std::string& board);
// The state beside the board; a missing or unreadable file is a fresh
// start. A mark for another echo than `echo` counts from its start.
NetworkState ReadNetworkState(const std::string& board, const std::string& echo);
std::string WriteNetworkState(const std::string& board, const NetworkState& state);

// What the tosser keeps at the echo's path, at the end of its links: a
// folder of stored *.MSG files, a JAM base (`path` then its name without
// the endings, as found), or nothing yet; `error` when the links there
// cannot be followed.
struct EchoPlace {
  enum class Kind { kNothing, kMsgFolder, kJamBase } kind = Kind::kNothing;
  std::string path;
  std::string error;
};
EchoPlace FindEcho(const std::string& echo);

// What one taking-in found.
struct NetworkIntake {
  int taken = 0;
  int skipped = 0;    // messages of the echo that gave no line
  std::string error;  // why the echo could not be read (the board is left as it was)
};

// Under the board's lock, from a change: the messages of the echo after
// the mark, each one-liner not ours, not ignored and not on the board yet
// put on top with its author (the newest ends on top, as the board's order
// is), and the mark moved past what was read.
NetworkIntake TakeInPosts(const NetworkSettings& net, LockedBoard& board, NetworkState& state);

// One taking-in as a change of the board at its real place `board`: the
// lock (waited for as `wait` says), TakeInPosts, the board written when
// something came (then `published` with its lines, under the lock still),
// and the mark kept. Each failure in its own field; the board is never
// changed without the mark, nor the mark moved past lines not written.
struct NetworkImport {
  NetworkIntake intake;
  std::string error;          // the change's: the lock, the board
  std::string state_error;    // ZINDO.NET
  std::string authors_error;  // ZINDO.WHO
};
NetworkImport ImportPosts(const std::string& board, const NetworkSettings& net,
                          const LockWait& wait, const BoardWritten& published);

// A network post as a board line: its colour codes (grey when it starts
// with none), its text cut to what a caller's line holds.
std::string BoardLineOf(const IbolPost& post);

// The packet of a caller's saved line, by `author`, written into the
// packets folder, at `now` (seconds since 1970, UTC). The state's serial
// moves on. Returns the failure, "" when the packet is in place (its path
// in `path`).
std::string PostOut(const NetworkSettings& net, const std::string& board_line,
                    const std::string& author, int64_t now, NetworkState& state, std::string& path);

// "YYYY-MM-DDTHH:MM:SSZ" of `seconds` since 1970.
std::string UtcText(int64_t seconds);

}  // namespace board
