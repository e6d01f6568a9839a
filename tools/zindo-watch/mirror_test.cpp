// The door's mirror (door/platform/mirror_server, local_console) and
// zindo-watch's end of it together, in one process: frames out, keys back,
// viewers that come, go, stall or misbehave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "door/codec/mirror_protocol.h"
#include "door/platform/local_console.h"
#include "door/platform/machine.h"
#include "door/platform/mirror_server.h"
#include "door/platform/mirror_socket.h"
#include "door/platform/process.h"
#include "testing/fake_machine.h"
#include "testing/pipe_keyboard.h"
#include "testing/sample_frames.h"
#include "tools/zindo-watch/mirror_client.h"

namespace door::platform {
namespace {

using door::testing::PipeKeyboard;
using zindo_watch::MirrorClient;

void SleepSeconds(double seconds) {
  timespec ts{
      static_cast<time_t>(seconds),
      static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
  nanosleep(&ts, nullptr);
}

bool Readable(int fd, int ms = 0) {
  pollfd pfd{fd, POLLIN, 0};
  return poll(&pfd, 1, ms) > 0 && (pfd.revents & POLLIN);
}

using door::testing::ExpectSameFrame;

codec::Frame Sample(int seed = 0) {
  return door::testing::SampleFrame(seed);
}

// A plain socket to the door's, for bytes no viewer of ours would send.
int RawConnect(const std::string& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the door hung up on a raw socket (everything sent before skipped).
bool HungUp(int fd) {
  char buffer[65536];
  for (int pass = 0; pass < 200; ++pass) {
    if (!Readable(fd, 10)) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
  }
  return false;
}

// A pid that is certainly gone: a child that has ended and been reaped.
int DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<int>(child);
}

// Leaves a socket file behind, as a killed door does.
void LeaveSocket(const std::string& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

bool Exists(const std::string& name) {
  struct stat st {};
  return lstat(name.c_str(), &st) == 0;
}

// A door's listening end in a temporary node directory, and viewers of it.
class MirrorServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = MirrorServer::Start(".", 0.2);
    ASSERT_NE(server, nullptr);
  }

  std::unique_ptr<MirrorClient> View() {
    std::string error;
    auto client = MirrorClient::Connect(".", getpid(), error);
    EXPECT_NE(client, nullptr) << error;
    return client;
  }

  // The newest frame the viewer has once the door has sent it, the door's
  // Poll run in between so that a frame waiting on a full socket goes on.
  bool NextFrame(MirrorClient& client, codec::Frame& frame, int passes = 200) {
    for (int pass = 0; pass < passes; ++pass) {
      const MirrorClient::Got got = client.Read(frame);
      if (got == MirrorClient::Got::kFrame) return true;
      if (got != MirrorClient::Got::kNothing) return false;
      server->Poll();
      client.Wait(-1, 0.01);
    }
    return false;
  }

  // The last frame of all the viewer gets, once nothing more comes.
  codec::Frame Newest(MirrorClient& client) {
    codec::Frame got;
    codec::Frame newest;
    while (NextFrame(client, got, 20)) newest = got;
    return newest;
  }

  // The key that comes out of the door once what was sent has arrived.
  std::string KeyWithin(Keyboard& keyboard) {
    for (int pass = 0; pass < 200; ++pass) {
      std::string key = keyboard.ReadKey();
      if (!key.empty()) return key;
      SleepSeconds(0.005);
    }
    return {};
  }

  testing::TempDir dir;
  std::unique_ptr<MirrorServer> server;
};

TEST_F(MirrorServerTest, AFrameArrivesAfterPresentAndEqualsTheScreen) {
  auto client = View();
  ASSERT_NE(client, nullptr);
  codec::LocalScreen screen;
  screen.SetColor(14, 1);
  screen.Write("Would you like to enter a one-liner? \xdb\xb1");
  screen.Locate(25, 1);
  screen.SetColor(0, 7);
  screen.Write("Dana Kowalski");
  screen.ShowCursor(false);
  server->Present(screen.frame());
  EXPECT_EQ(server->Viewers(), 1);
  codec::Frame got;
  ASSERT_TRUE(NextFrame(*client, got));
  ExpectSameFrame(got, screen.frame());
}

TEST_F(MirrorServerTest, OnlyAChangedScreenIsSentAgain) {
  auto client = View();
  ASSERT_NE(client, nullptr);
  const codec::Frame first = Sample(1);
  server->Present(first);
  codec::Frame got;
  ASSERT_TRUE(NextFrame(*client, got));
  server->Present(first);
  server->Present(first);
  client->Wait(-1, 0.05);
  EXPECT_EQ(client->Read(got), MirrorClient::Got::kNothing);
  codec::Frame moved = first;
  moved.col = 40;  // a cursor move alone is a change the sysop must see
  server->Present(moved);
  ASSERT_TRUE(NextFrame(*client, got));
  ExpectSameFrame(got, moved);
}

TEST_F(MirrorServerTest, AViewerThatComesLaterGetsTheScreenAtOnce) {
  server->Present(Sample(3));
  auto client = View();
  ASSERT_NE(client, nullptr);
  codec::Frame got;
  ASSERT_TRUE(NextFrame(*client, got));  // Poll alone, no new Present
  ExpectSameFrame(got, Sample(3));
}

TEST_F(MirrorServerTest, KeysSentComeOutOfReadKeyInOrder) {
  auto client = View();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->SendKey("N"));
  ASSERT_TRUE(client->SendKey(std::string("\0D", 2)));
  ASSERT_TRUE(client->SendKey("\r"));
  EXPECT_EQ(KeyWithin(*server), "N");
  EXPECT_EQ(server->ReadKey(), std::string("\0D", 2));
  EXPECT_EQ(server->ReadKey(), "\r");
  EXPECT_EQ(server->ReadKey(), "");
}

TEST_F(MirrorServerTest, WaitFdWakesForAViewerAndForItsKeys) {
  EXPECT_FALSE(Readable(server->WaitFd()));
  auto client = View();
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(Readable(server->WaitFd(), 1000));
  server->Poll();
  EXPECT_FALSE(Readable(server->WaitFd()));  // taken in: the door may sleep again
  ASSERT_TRUE(client->SendKey("x"));
  EXPECT_TRUE(Readable(server->WaitFd(), 1000));
  EXPECT_EQ(server->ReadKey(), "x");
  EXPECT_FALSE(Readable(server->WaitFd()));
}

TEST_F(MirrorServerTest, AViewerSendingGarbageIsDroppedAndTheOthersStay) {
  auto good = View();
  ASSERT_NE(good, nullptr);
  const int bad = RawConnect(server->SocketName());
  ASSERT_GE(bad, 0);
  server->Poll();
  ASSERT_EQ(server->Viewers(), 2);
  // A frame is far longer than any key: no viewer of ours sends one.
  const std::string garbage = codec::EncodeMirrorFrame(Sample());
  ASSERT_EQ(write(bad, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
  EXPECT_EQ(KeyWithin(*server), "");
  EXPECT_TRUE(HungUp(bad));
  EXPECT_EQ(server->Viewers(), 1);
  ASSERT_TRUE(good->SendKey("y"));
  EXPECT_EQ(KeyWithin(*server), "y");
  close(bad);
}

TEST_F(MirrorServerTest, AViewerThatLeavesIsForgotten) {
  {
    auto client = View();
    ASSERT_NE(client, nullptr);
    server->Poll();
    EXPECT_EQ(server->Viewers(), 1);
  }
  EXPECT_TRUE(Readable(server->WaitFd(), 1000));
  server->Poll();
  EXPECT_EQ(server->Viewers(), 0);
  EXPECT_FALSE(Readable(server->WaitFd()));  // no busy wait on a closed viewer
}

TEST_F(MirrorServerTest, ANewViewerTakesThePlaceOfTheOneSilentLongest) {
  std::vector<std::unique_ptr<MirrorClient>> clients;
  for (int i = 0; i < MirrorServer::kMaxViewers; ++i) {
    clients.push_back(View());
    server->Poll();
    SleepSeconds(0.01);
  }
  EXPECT_EQ(server->Viewers(), MirrorServer::kMaxViewers);
  // The first to come types: the second is now the one silent longest.
  ASSERT_TRUE(clients[0]->SendKey("k"));
  std::string key;
  for (int pass = 0; pass < 200 && key.empty(); ++pass) {
    key = server->ReadKey();
    if (key.empty()) SleepSeconds(0.005);
  }
  EXPECT_EQ(key, "k");
  server->Present(Sample(1));
  auto extra = View();
  ASSERT_NE(extra, nullptr);
  codec::Frame frame;
  ASSERT_TRUE(NextFrame(*extra, frame)) << "the newcomer gets the screen";
  ExpectSameFrame(frame, Sample(1));
  EXPECT_EQ(server->Viewers(), MirrorServer::kMaxViewers);
  for (int i = 0; i < MirrorServer::kMaxViewers; ++i) {
    SCOPED_TRACE("viewer " + std::to_string(i));
    MirrorClient::Got got = MirrorClient::Got::kNothing;
    for (int pass = 0; pass < 20; ++pass) {
      got = clients[i]->Read(frame);
      if (got != MirrorClient::Got::kNothing && got != MirrorClient::Got::kFrame) break;
      clients[i]->Wait(-1, 0.01);
    }
    EXPECT_EQ(got == MirrorClient::Got::kEvicted, i == 1);
    EXPECT_NE(got, MirrorClient::Got::kEnded);
    EXPECT_NE(got, MirrorClient::Got::kDropped);
  }
}

TEST_F(MirrorServerTest, AStalledViewerIsDroppedWithoutHoldingTheDoorUp) {
  auto stalled = View();
  auto reading = View();
  ASSERT_NE(stalled, nullptr);
  ASSERT_NE(reading, nullptr);
  // Far more than the sockets hold: a door that waited on the stalled
  // viewer would never get through this loop.
  codec::Frame got;
  codec::Frame last;
  for (int i = 0; i < 400; ++i) {
    last = Sample(i);
    server->Present(last);
    if (i % 50 == 0) (void)reading->Read(got);
  }
  EXPECT_EQ(server->Viewers(), 2);  // behind is not yet stalled
  // The reader catches up and ends with the newest screen.
  ExpectSameFrame(Newest(*reading), last);
  SleepSeconds(0.3);
  server->Present(last);
  EXPECT_EQ(server->Viewers(), 1);
  // The stalled one finds the door hung up once it reads what had come,
  // and that the door is still running: it was dropped, nothing ended.
  MirrorClient::Got result = MirrorClient::Got::kNothing;
  for (int pass = 0; pass < 1000 &&
                     (result == MirrorClient::Got::kNothing || result == MirrorClient::Got::kFrame);
       ++pass) {
    result = stalled->Read(got);
  }
  EXPECT_EQ(result, MirrorClient::Got::kDropped);
  EXPECT_FALSE(stalled->SendKey("x"));
  EXPECT_EQ(stalled->Read(got), MirrorClient::Got::kDropped);
}

// A door killed outright leaves its socket, and its process lingers as a
// zombie until the BBS reaps it: its viewer is told the door has ended.
TEST(MirrorClientRead, ADoorKilledOutrightHasEnded) {
  testing::TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t door = fork();
  if (door == 0) {
    auto server = MirrorServer::Start(".", 60.0);
    if (!server) _exit(1);
    (void)!write(ready[1], "x", 1);
    for (;;) {
      server->Present(Sample());
      SleepSeconds(0.005);
    }
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  std::string error;
  auto client = MirrorClient::Connect(".", door, error);
  ASSERT_NE(client, nullptr) << error;
  codec::Frame got;
  MirrorClient::Got result = MirrorClient::Got::kNothing;
  for (int pass = 0; pass < 500 && result != MirrorClient::Got::kFrame; ++pass) {
    client->Wait(-1, 0.01);
    result = client->Read(got);
  }
  ASSERT_EQ(result, MirrorClient::Got::kFrame);
  kill(door, SIGKILL);
  for (int pass = 0;
       pass < 500 && (result == MirrorClient::Got::kNothing || result == MirrorClient::Got::kFrame);
       ++pass) {
    client->Wait(-1, 0.01);
    result = client->Read(got);
  }
  EXPECT_TRUE(Exists(MirrorSocketName(door)));  // left behind, unlike an ending door's
  EXPECT_EQ(result, MirrorClient::Got::kEnded);
  int status = 0;
  waitpid(door, &status, 0);
}

TEST_F(MirrorServerTest, ALaggingViewerGetsTheNewestScreenNotEveryOne) {
  server.reset();
  server = MirrorServer::Start(".", 60.0);  // never stalled for long enough
  ASSERT_NE(server, nullptr);
  auto client = View();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(server->SecondsUntilLook(), kNoDeadline);  // nothing waits for it
  codec::Frame last;
  for (int i = 0; i < 300; ++i) {
    last = Sample(i);
    server->Present(last);
  }
  // One frame is in flight, unread, and the newest waits behind it: its
  // reading wakes no wait, so the door looks again a gap later.
  EXPECT_LE(server->SecondsUntilLook(), MirrorServer::kFrameGap);
  int frames = 0;
  codec::Frame got;
  codec::Frame newest;
  while (NextFrame(*client, got, 20)) {
    newest = got;
    ++frames;
  }
  ExpectSameFrame(newest, last);
  EXPECT_LT(frames, 300);
  EXPECT_EQ(server->Viewers(), 1);
}

// Reads one whole message from a raw socket to the door: its body.
std::string RawMessage(int fd) {
  codec::MirrorReader reader(codec::kMirrorMaxBody);
  std::string body;
  char buffer[65536];
  for (int pass = 0; pass < 200; ++pass) {
    if (reader.Take(body) == codec::MirrorReader::Next::kMessage) return body;
    if (!Readable(fd, 10)) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) break;
    reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  return {};
}

TEST_F(MirrorServerTest, AViewerIsSentTheWholeScreenFirstThenOnlyWhatChanged) {
  const int fd = RawConnect(server->SocketName());
  ASSERT_GE(fd, 0);
  const codec::Frame first = Sample(2);
  server->Present(first);
  const std::string whole = RawMessage(fd);
  ASSERT_EQ(whole.size(), codec::kMirrorFrameBody);
  EXPECT_EQ(whole[0], codec::kMirrorFrame);
  codec::Frame typed = first;
  typed.at(10, 5) = codec::Cell{'k', 7, 0};
  typed.col = 6;
  // Whatever the gap holds back comes with the door's next looks.
  std::string change;
  for (int pass = 0; pass < 100 && change.empty(); ++pass) {
    server->Present(typed);
    if (Readable(fd, 10)) change = RawMessage(fd);
  }
  codec::Frame shown = first;
  ASSERT_TRUE(codec::ApplyMirrorChanges(change, shown));
  EXPECT_EQ(change.size(), 1u + 4 + 3 + 3);  // one run of one cell, the cursor
  ExpectSameFrame(shown, typed);
  close(fd);
}

TEST_F(MirrorServerTest, ScreensDrawnFasterThanTheGapEndOnTheNewest) {
  auto client = View();
  ASSERT_NE(client, nullptr);
  codec::Frame got;
  server->Present(Sample(1));
  ASSERT_TRUE(NextFrame(*client, got));
  for (int i = 2; i < 50; ++i) server->Present(Sample(i));
  // Fewer screens than were drawn, the last of them the newest, with no
  // Present after it: the door's looks send it.
  int frames = 0;
  codec::Frame newest;
  while (NextFrame(*client, got, 20)) {
    newest = got;
    ++frames;
  }
  ExpectSameFrame(newest, Sample(49));
  EXPECT_LT(frames, 48);
  EXPECT_EQ(server->SecondsUntilLook(), kNoDeadline);  // nothing more waits
}

TEST_F(MirrorServerTest, AtTheDoorsEndEveryViewerGetsTheLastScreen) {
  server.reset();
  server = MirrorServer::Start(".", 5.0, nullptr, 60.0);  // a gap that never ends here
  ASSERT_NE(server, nullptr);
  auto client = View();
  ASSERT_NE(client, nullptr);
  codec::Frame got;
  server->Present(Sample(1));
  ASSERT_TRUE(NextFrame(*client, got));
  server->Present(Sample(2));  // held back by the gap
  server->Stop();
  codec::Frame newest;
  MirrorClient::Got result = MirrorClient::Got::kNothing;
  for (int pass = 0; pass < 200 && result != MirrorClient::Got::kEnded; ++pass) {
    client->Wait(-1, 0.01);
    result = client->Read(got);
    if (result == MirrorClient::Got::kFrame) newest = got;
  }
  EXPECT_EQ(result, MirrorClient::Got::kEnded);
  ExpectSameFrame(newest, Sample(2));
}

// An idle viewer sleeps without a bound of its own: only the door, a key,
// room on its terminal or a signal end the wait (a wait that did not end
// here would hang the test).
TEST_F(MirrorServerTest, AViewersWaitEndsForRoomOnItsTerminalWithoutATimeOfItsOwn) {
  auto client = View();
  ASSERT_NE(client, nullptr);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  client->Wait(-1, kNoDeadline, pipe_fds[1]);  // the pipe has room
  ASSERT_EQ(write(pipe_fds[1], "k", 1), 1);
  client->Wait(pipe_fds[0], kNoDeadline);  // a key waits
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  server->Present(Sample(1));
  client->Wait(-1, kNoDeadline);  // the door sent a screen
  codec::Frame got;
  EXPECT_EQ(client->Read(got), MirrorClient::Got::kFrame);
}

TEST_F(MirrorServerTest, RestoreAllHangsUpAndRemovesTheSocket) {
  auto client = View();
  ASSERT_NE(client, nullptr);
  server->Poll();
  const std::string name = server->SocketName();
  ASSERT_TRUE(Exists(name));
  RestoreAll();
  EXPECT_FALSE(Exists(name));
  codec::Frame frame;
  MirrorClient::Got got = MirrorClient::Got::kNothing;
  for (int pass = 0; pass < 100 && got == MirrorClient::Got::kNothing; ++pass) {
    client->Wait(-1, 0.01);
    got = client->Read(frame);
  }
  EXPECT_EQ(got, MirrorClient::Got::kEnded);
  EXPECT_FALSE(client->SendKey("x"));
  // Nothing is left to wait on or draw to.
  EXPECT_EQ(server->WaitFd(), -1);
  server->Present(Sample());
  EXPECT_EQ(server->ReadKey(), "");
}

TEST_F(MirrorServerTest, StartRemovesSocketsOfDoorsNoLongerAlive) {
  server.reset();
  const std::string dead = MirrorSocketName(DeadPid());
  const std::string alive = MirrorSocketName(1);  // init never ends
  const std::string mine = MirrorSocketName(getpid());
  const std::string file = MirrorSocketName(DeadPid());
  LeaveSocket(dead);
  LeaveSocket(alive);
  LeaveSocket(mine);  // an earlier process with this pid
  dir.Write(file, "not a socket");
  dir.Write("zindo-x.watch", "");
  EXPECT_EQ(MirroredDoors("."), (std::vector<int>{1, getpid()}));
  server = MirrorServer::Start(".");
  ASSERT_NE(server, nullptr);
  EXPECT_FALSE(Exists(dead));
  EXPECT_TRUE(Exists(alive));
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists("zindo-x.watch"));
  auto client = View();  // the door's own socket is a fresh one
  ASSERT_NE(client, nullptr);
  server->Poll();
  EXPECT_EQ(server->Viewers(), 1);
}

TEST(MirrorServerStart, WhatIsAtTheDoorsOwnNameIsRemovedOnlyWhenALinkOrASocketAndSaid) {
  struct Case {
    const char* what;
    bool removed;
    const char* notice;  // after the name
  };
  const Case cases[] = {
      {"link", true, " was a link, not this door's socket: removed"},
      {"dangling link", true, " was a link, not this door's socket: removed"},
      {"socket", true, " was a socket left from before, not this door's socket: removed"},
      {"file", false, " is a file, not this door's socket: left there, no watching"},
      {"directory", false, " is a directory, not this door's socket: left there, no watching"},
      {"fifo", false, " is a FIFO, not this door's socket: left there, no watching"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const std::string name = MirrorSocketName(getpid());
    const std::string what = c.what;
    dir.Write("target", "the sysop's own file");
    int made = 0;
    if (what == "link") made = symlink("target", name.c_str());
    if (what == "dangling link") made = symlink("/nowhere/at/all", name.c_str());
    if (what == "socket") LeaveSocket(name);
    if (what == "file") dir.Write(name, "x");
    if (what == "directory") made = mkdir(name.c_str(), 0700);
    if (what == "fifo") made = mkfifo(name.c_str(), 0600);
    ASSERT_EQ(made, 0) << std::strerror(errno);
    std::string notice;
    auto server = MirrorServer::Start(".", MirrorServer::kStallSeconds, &notice);
    EXPECT_EQ(notice, name + c.notice);
    EXPECT_EQ(dir.Read("target"), "the sysop's own file");
    struct stat st {};
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    if (!c.removed) {
      EXPECT_EQ(server, nullptr);
      EXPECT_FALSE(S_ISSOCK(st.st_mode));
      continue;
    }
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    std::string error;
    EXPECT_NE(MirrorClient::Connect(".", getpid(), error), nullptr) << error;
  }
  // Nothing there: nothing to say.
  testing::TempDir dir;
  std::string notice = "unchanged";
  EXPECT_NE(MirrorServer::Start(".", MirrorServer::kStallSeconds, &notice), nullptr);
  EXPECT_EQ(notice, "");
}

TEST(MirrorClientConnect, AServerThatIsNotTheNamedDoorIsRefusedBeforeAnythingPasses) {
  testing::TempDir dir;
  // A server of this user's under the name of another (gone) process.
  const int pid = DeadPid();
  const std::string name = MirrorSocketName(pid);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  std::string error;
  EXPECT_EQ(MirrorClient::Connect(".", pid, error), nullptr);
  EXPECT_EQ(error, name + " is served by process " + std::to_string(getpid()) + ", not by door " +
                       std::to_string(pid) + ": refused, nothing shown or sent");
  // The server got the connection and nothing on it.
  const int accepted = accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  char byte;
  EXPECT_EQ(recv(accepted, &byte, 1, 0), 0);
  close(accepted);
  close(listener);
}

TEST(MirrorClientConnect, NoDoorThereIsAnError) {
  testing::TempDir dir;
  std::string error;
  EXPECT_EQ(MirrorClient::Connect(".", 12345, error), nullptr);
  EXPECT_EQ(error, "zindo-12345.watch: No such file or directory");
  EXPECT_EQ(MirrorClient::Connect(dir.path() + "/missing", 12345, error), nullptr);
  EXPECT_EQ(error, dir.path() + "/missing: No such file or directory");
}

TEST(MirrorServerStart, AVeryLongNodeDirectoryStillWorks) {
  testing::TempDir dir;
  std::string path = dir.path();
  while (path.size() < 200) {
    path += "/node-directory-with-a-long-name";
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  }
  auto server = MirrorServer::Start(path);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(MirroredDoors(path), std::vector<int>{getpid()});
  std::string error;
  auto client = MirrorClient::Connect(path, getpid(), error);
  ASSERT_NE(client, nullptr) << error;
  ASSERT_TRUE(client->SendKey("k"));
  std::string key;
  for (int pass = 0; pass < 200 && key.empty(); ++pass) {
    key = server->ReadKey();
    if (key.empty()) SleepSeconds(0.005);
  }
  EXPECT_EQ(key, "k");
  server->Stop();
  EXPECT_TRUE(MirroredDoors(path).empty());
}

class RecordingDisplay : public Display {
 public:
  void Present(const codec::Frame& frame) override { frames.push_back(frame); }
  std::vector<codec::Frame> frames;
};

TEST_F(MirrorServerTest, LocalConsoleTakesTerminalKeysFirstThenViewers) {
  PipeKeyboard keyboard;
  LocalConsole console(nullptr, &keyboard, server.get());
  auto client = View();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->SendKey("w"));
  keyboard.Press("t");
  SleepSeconds(0.05);
  EXPECT_EQ(console.ReadKey(), "t");
  EXPECT_EQ(console.ReadKey(), "w");
  EXPECT_EQ(console.ReadKey(), "");
}

TEST_F(MirrorServerTest, LocalConsolePresentsOnTheTerminalAndToViewers) {
  RecordingDisplay display;
  LocalConsole console(&display, nullptr, server.get());
  auto client = View();
  ASSERT_NE(client, nullptr);
  console.Present(Sample(5));
  ASSERT_EQ(display.frames.size(), 1u);
  ExpectSameFrame(display.frames[0], Sample(5));
  codec::Frame got;
  ASSERT_TRUE(NextFrame(*client, got));
  ExpectSameFrame(got, Sample(5));
}

TEST_F(MirrorServerTest, LocalConsoleWaitFdCoversTheTerminalAndTheViewers) {
  PipeKeyboard keyboard;
  LocalConsole console(nullptr, &keyboard, server.get());
  EXPECT_FALSE(Readable(console.WaitFd()));
  keyboard.Press("a");
  EXPECT_TRUE(Readable(console.WaitFd(), 1000));
  char drained;
  ASSERT_EQ(read(keyboard.fds[0], &drained, 1), 1);
  EXPECT_EQ(console.ReadKey(), "a");
  EXPECT_FALSE(Readable(console.WaitFd()));

  auto client = View();
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(Readable(console.WaitFd(), 1000));
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_FALSE(Readable(console.WaitFd()));
  ASSERT_TRUE(client->SendKey("b"));
  EXPECT_TRUE(Readable(console.WaitFd(), 1000));
  EXPECT_EQ(console.ReadKey(), "b");
}

TEST_F(MirrorServerTest, AKeyTakenInByAPresentIsLookedAtAtOnce) {
  auto client = View();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->SendKey("N"));
  ASSERT_TRUE(Readable(server->WaitFd(), 1000));
  // The door draws before it sleeps; the drawing's look at the viewers
  // takes the key in, and the socket has nothing more to wake a wait.
  server->Present(Screen().frame());
  EXPECT_FALSE(Readable(server->WaitFd()));
  EXPECT_EQ(server->SecondsUntilLook(), 0) << "a key in hand must end the wait at once";
  EXPECT_EQ(server->ReadKey(), "N");
  EXPECT_EQ(server->SecondsUntilLook(), kNoDeadline);
}

TEST_F(MirrorServerTest, IdleWakesForAViewersKeyAndTheDoorReadsIt) {
  testing::FakeMachine machine;
  LocalConsole console(nullptr, nullptr, server.get());
  InstallKeyboard(&console);
  InstallDisplay(&console);
  auto client = View();
  ASSERT_NE(client, nullptr);
  Screen().Write("Press a key");
  std::string key;
  for (int pass = 0; pass < 50 && key.empty(); ++pass) {
    key = Keys().ReadKey();
    if (key.empty()) Idle(0.1);
    if (pass == 2) {
      ASSERT_TRUE(client->SendKey("q"));
    }
  }
  EXPECT_EQ(key, "q");
  codec::Frame got;
  ASSERT_TRUE(NextFrame(*client, got));
  EXPECT_EQ(got, Screen().frame());  // Idle presented the screen to the viewer
  InstallKeyboard(nullptr);
  InstallDisplay(nullptr);
}

}  // namespace
}  // namespace door::platform
