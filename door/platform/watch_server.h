// The sysop's window on a running door from any terminal: the door listens
// on a Unix socket in its node directory, sends each watcher the local screen
// when it changes and takes the watchers' keys as local keys. Nothing here
// may ever block the door or end a caller's session: a watcher that stalls
// or misbehaves is dropped, and a socket that cannot be made means no watcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/keyboard.h"
#include "door/platform/machine.h"
#include "door/platform/screen.h"

namespace door::platform {

// The messages between a door and its watchers, both ways: a 4-byte length
// of the body (most significant byte first), then the body, whose first byte
// says what it is:
//   'F' frame, door to watcher: the 80x25 cells row by row, each as its byte,
//       foreground and background, then the cursor's row, column and
//       visibility (1 shown, 0 hidden).
//   'K' key, watcher to door: one PC key, a byte, or byte 0 and a scan code.
//   'B' busy, door to watcher: no room for another watcher; the door hangs up.
//   'E' evicted, door to watcher: a newer watcher took this one's place; the
//       door hangs up.
// A body of a kind the reader does not know is skipped.
inline constexpr char kWatchFrame = 'F';
inline constexpr char kWatchKey = 'K';
inline constexpr char kWatchBusy = 'B';
inline constexpr char kWatchEvicted = 'E';
inline constexpr size_t kWatchFrameBody = 1 + kScreenRows * kScreenCols * 3 + 3;
// Longer than any key's body: a door takes nothing bigger from a watcher.
inline constexpr size_t kWatchMaxKeyBody = 16;
// Room for a frame and for kinds a later door may add.
inline constexpr size_t kWatchMaxBody = 65536;

std::string EncodeWatchFrame(const Frame& frame);
std::string EncodeWatchKey(std::string_view key);
std::string EncodeWatchBusy();
std::string EncodeWatchEvicted();

// A frame body back into a frame; false when the body is no whole frame.
// The cursor is clamped to the screen.
bool DecodeWatchFrame(std::string_view body, Frame& frame);
// The key in a key body; empty when the body holds no single PC key.
std::string DecodeWatchKey(std::string_view body);

// Cuts a byte stream into message bodies. A length of 0 or over `max_body`
// means the stream is broken (the far end is no door or no watcher), and it
// stays broken.
class WatchReader {
 public:
  explicit WatchReader(size_t max_body) : max_body_(max_body) {}
  void Feed(std::string_view bytes);
  enum class Next { kNothing, kMessage, kBroken };
  Next Take(std::string& body);

 private:
  size_t max_body_;
  std::string pending_;
  size_t start_ = 0;  // where the next message begins in pending_
  bool broken_ = false;
};

// The pid that all-digit text names, or 0 for any other text. Nine digits
// are more than any pid has; a longer run names no door.
inline constexpr uint32_t kMostPid = 999999999;
int PidOfText(std::string_view digits);

// The socket's name in the node directory: "zindo-<pid>.watch".
std::string WatchSocketName(int pid);
// The pids of the doors alive and listening in `directory`, lowest first.
std::vector<int> WatchedDoors(const std::string& directory);

// The door's end: the listening socket and its watchers. Everything happens
// inside Present and ReadKey (and Poll), so the door needs no thread.
class WatchServer : public Display, public Keyboard {
 public:
  // Watchers at once. One more who comes takes the place of the one that
  // has been silent longest (typed nothing since it came, or for longest),
  // so watchers that connect and do nothing never keep the sysop out.
  static constexpr int kMaxWatchers = 4;
  // A watcher whose socket takes no byte of a waiting frame for this long
  // has stopped reading, and is dropped.
  static constexpr double kStallSeconds = 5.0;
  // Keys typed by watchers and not yet read by the door; later ones are lost.
  static constexpr size_t kMaxQueuedKeys = 256;

  // Listens in `directory` as zindo-<pid>.watch (mode 0600), first removing
  // the sockets that doors no longer alive left there. Whatever else is at
  // the door's own name is no socket of this door: a link or a socket is
  // removed; anything else stays, and the door has no watchers. Either is
  // said in `notice` (when given) for the sysop's screen. The socket goes
  // away at Stop and on every way out of the process. nullptr when the
  // socket cannot be made.
  static std::unique_ptr<WatchServer> Start(const std::string& directory = ".",
                                            double stall_seconds = kStallSeconds,
                                            std::string* notice = nullptr);
  ~WatchServer() override;
  WatchServer(const WatchServer&) = delete;
  WatchServer& operator=(const WatchServer&) = delete;

  // Sends every watcher that has not got it the frame, as far as its socket
  // takes it now; a watcher still busy with an earlier frame gets only the
  // newest one when it is done.
  void Present(const Frame& frame) override;
  // The next key a watcher typed, or empty.
  std::string ReadKey() override;
  // Readable when a watcher comes, types or goes, or can take more of a
  // waiting frame.
  int WaitFd() const override;
  // Takes in new watchers and what they typed, and sends waiting frames on.
  void Poll();
  int Watchers() const;
  const std::string& SocketName() const;
  // Hangs up on every watcher and removes the socket; safe to call again.
  void Stop();

 private:
  struct State;
  explicit WatchServer(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// The sysop's side of the door as one display and one keyboard: the
// terminal (either may be null) and the watchers (may be null). Keys of the
// terminal come first. Its WaitFd covers the terminal and the watchers, so
// the door's single wait still sleeps on one descriptor. A read that finds
// no key makes the next ones skip the system calls for a moment, until the
// door asks for WaitFd to sleep on it.
class LocalConsole : public Display, public Keyboard {
 public:
  LocalConsole(Display* display, Keyboard* keyboard, WatchServer* watchers);
  ~LocalConsole() override;
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;

  void Present(const Frame& frame) override;
  std::string ReadKey() override;
  int WaitFd() const override;

 private:
  // Keeps the wait set in step with the keyboard's descriptor, which a
  // terminal gives up when it goes away.
  void Track();
  Display* display_;
  Keyboard* keyboard_;
  WatchServer* watchers_;
  int epoll_fd_ = -1;
  int key_fd_ = -1;
  // No look at the keys before this moment (monotonic seconds) after one
  // that found none; WaitFd, asked as a wait begins, clears it.
  mutable double next_look_ = 0;
};

// The watcher's end, for the watcher program.
class WatchClient {
 public:
  // Connects to door `pid` in `directory`; nullptr, with the reason in
  // `error`, when it cannot.
  static std::unique_ptr<WatchClient> Connect(const std::string& directory, int pid,
                                              std::string& error);
  ~WatchClient();
  WatchClient(const WatchClient&) = delete;
  WatchClient& operator=(const WatchClient&) = delete;

  // Connects only to a socket whose server is door `pid` itself, run by this
  // user or by root: the peer's credentials are checked before anything is
  // read or sent, so a socket another user put in a shared node directory
  // can neither show a screen of its own nor take the sysop's keys.
  enum class Got { kNothing, kFrame, kBusy, kEvicted, kEnded };
  // Reads what the door sent, without blocking. kFrame puts the newest frame
  // in `frame`; kEnded once the door has hung up (or sent garbage) and every
  // frame before that has been taken.
  Got Read(Frame& frame);
  // false when the door has gone.
  bool SendKey(const std::string& key);
  // Sleeps until the door sends something, `other_fd` (or -1) is readable,
  // or `seconds` have passed.
  void Wait(int other_fd, double seconds) const;

 private:
  explicit WatchClient(int fd) : fd_(fd) {}
  int fd_;
  WatchReader reader_{kWatchMaxBody};
  bool ended_ = false;
};

}  // namespace door::platform
