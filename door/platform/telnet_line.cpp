#include "door/platform/telnet_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "door/codec/telnet.h"
#include "door/platform/write_all.h"

namespace door::platform {
namespace {

// The most bytes one poll takes from the wrapped line while looking for a
// caller's byte. A client sending nothing but commands would otherwise keep
// a single poll going as long as they come; the rest waits in the line.
constexpr int kMostBytesPerPoll = 1024;

// The bytes of one doubled 255.
constexpr std::string_view kDoubledIac = "\xff\xff";

void LogWindow(const codec::telnet::WindowSize& window) {
  const char* path = std::getenv("DOOR_TELNET_LOG");
  if (path == nullptr || *path == '\0') return;
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return;  // a log that cannot be written costs the caller nothing
  (void)WriteAll(
      fd, "window " + std::to_string(window.columns) + "x" + std::to_string(window.rows) + "\n");
  (void)close(fd);
}

class TelnetLine : public LineLayer {
 public:
  using LineLayer::LineLayer;

  LineOpened OpenPort(const LineRequest& request) override {
    LineOpened opened = LineLayer::OpenPort(request);
    if (opened.failure.empty()) {
      // At once, not with the first screen: the client's answers (its
      // window size among them) are then on their way while the door
      // starts up.
      SendRaw(decoder_.Opening());
      line().Flush();
    }
    return opened;
  }
  bool DataWaiting() override;
  uint8_t ReadByte() override;
  bool SendByte(uint8_t byte) override;
  size_t SendBytes(std::string_view bytes) override;

 private:
  void Restart() override {
    decoder_ = codec::telnet::Decoder{};
    ready_ = -1;
    owed_iac_ = false;
    replies_.clear();
  }
  // Telnet's own bytes (the opening, replies) as they are, nothing doubled.
  // Lost with the carrier like any output.
  void SendRaw(std::string_view bytes);
  // A doubled 255 whose second half did not go has it sent before anything
  // else, or the client would read what follows as a command.
  bool PayOwedIac();

  codec::telnet::Decoder decoder_;
  std::string replies_;
  int ready_ = -1;  // a caller's byte not yet read, or -1
  bool owed_iac_ = false;
};

void TelnetLine::SendRaw(std::string_view bytes) {
  if (!PayOwedIac()) return;
  size_t done = line().SendBytes(bytes);
  while (done < bytes.size() && line().SendByte(static_cast<uint8_t>(bytes[done]))) ++done;
}

bool TelnetLine::PayOwedIac() {
  if (!owed_iac_) return true;
  if (!line().SendByte(codec::telnet::kIac)) return false;
  owed_iac_ = false;
  return true;
}

bool TelnetLine::DataWaiting() {
  if (ready_ >= 0) return true;
  const std::optional<codec::telnet::WindowSize> window_before = decoder_.Window();
  for (int taken = 0; taken < kMostBytesPerPoll && line().DataWaiting(); ++taken) {
    ready_ = decoder_.Take(line().ReadByte(), replies_);
    if (ready_ >= 0) break;
  }
  if (!replies_.empty()) {
    SendRaw(replies_);
    replies_.clear();
  }
  if (decoder_.Window() && decoder_.Window() != window_before) LogWindow(*decoder_.Window());
  return ready_ >= 0;
}

uint8_t TelnetLine::ReadByte() {
  if (!DataWaiting()) return 0;
  const uint8_t byte = static_cast<uint8_t>(ready_);
  ready_ = -1;
  return byte;
}

bool TelnetLine::SendByte(uint8_t byte) {
  if (!PayOwedIac()) return false;
  if (byte != codec::telnet::kIac) return line().SendByte(byte);
  if (!line().SendByte(codec::telnet::kIac)) return false;
  // The first half is on its way: the byte counts as sent, and the second
  // half goes before anything else does.
  if (!line().SendByte(codec::telnet::kIac)) owed_iac_ = true;
  return true;
}

size_t TelnetLine::SendBytes(std::string_view bytes) {
  if (!PayOwedIac()) return 0;
  size_t done = 0;
  while (done < bytes.size()) {
    // The run up to the next 255 goes to the wrapped line in one piece.
    size_t end = bytes.find(static_cast<char>(codec::telnet::kIac), done);
    if (end == std::string_view::npos) end = bytes.size();
    if (end > done) {
      const size_t taken = line().SendBytes(bytes.substr(done, end - done));
      done += taken;
      if (done < end) return done;
    }
    if (end == bytes.size()) break;
    const size_t halves = line().SendBytes(kDoubledIac);
    if (halves == 0) return done;  // the door sends this one byte by byte
    ++done;
    if (halves == 1) {
      owed_iac_ = true;
      return done;
    }
  }
  return done;
}

}  // namespace

std::unique_ptr<CallerLine> MakeTelnetLine(std::unique_ptr<CallerLine> line) {
  return std::make_unique<TelnetLine>(std::move(line));
}

}  // namespace door::platform
