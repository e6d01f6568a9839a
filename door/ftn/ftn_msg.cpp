/*
 * Reads stored messages, one from bytes or a folder's worth in number order. ReadMsgFolder lists
 * the names, lets MsgFileNumber pick and number them, sorts them, then passes each file's bytes to
 * ReadMsgBytes, which cuts the fixed fields and hands the text to SplitFtnText. A file that fails
 * is noted in `skipped` and does not end the run; only a failed listing does.
 */
#include "door/ftn/ftn_msg.h"

#include <algorithm>
#include <utility>

#include "door/codec/ascii.h"
#include "door/codec/decimal.h"
#include "door/ftn/ftn_bytes.h"
#include "door/platform/file_contents.h"

namespace door::ftn {
namespace {

constexpr size_t kHeaderBytes = 190;
// The name, subject and date fields take 36 + 36 + 72 + 20 = 164 bytes, and thirteen 16-bit
// numbers fill the rest up to 190.
constexpr size_t kNumbersAt = kFromBytes + kToBytes + kSubjectBytes + kDateTimeBytes;

std::string Field(std::string_view bytes, size_t at, size_t width) {
  return NulEnded(bytes.substr(at, width));
}

}  // namespace

std::string ReadMsgBytes(std::string_view bytes, FtnMessage& message, FtnMsgHeader* header) {
  if (bytes.size() < kHeaderBytes) {
    return std::to_string(bytes.size()) + " bytes, a stored message header is 190";
  }
  // Filled apart from `message`, so a refusal above leaves the caller's message and header as they
  // were, and a success replaces all old content.
  FtnMessage read;
  read.from = Field(bytes, 0, kFromBytes);
  read.to = Field(bytes, kFromBytes, kToBytes);
  read.subject = Field(bytes, kFromBytes + kToBytes, kSubjectBytes);
  read.date_text = Field(bytes, kFromBytes + kToBytes + kSubjectBytes, kDateTimeBytes);
  read.date = ParseFtnDateText(read.date_text);
  if (header) {
    // The order is that of the words in the file; moving an entry shifts values into the wrong
    // fields.
    uint16_t* const fields[] = {&header->times_read, &header->dest_node, &header->orig_node,
                                &header->cost,       &header->orig_net,  &header->dest_net,
                                &header->dest_zone,  &header->orig_zone, &header->dest_point,
                                &header->orig_point, &header->reply_to,  &header->attribute,
                                &header->next_reply};
    size_t at = kNumbersAt;
    for (uint16_t* field : fields) {
      *field = Le16(bytes, at);
      at += 2;
    }
  }
  const std::string_view text = bytes.substr(kHeaderBytes);
  // Without a NUL, find gives npos and the text runs to the end of the bytes.
  SplitFtnText(text.substr(0, text.find('\0')), false, read);
  message = std::move(read);
  return {};
}

bool IsHighWaterMark(const FtnMessage& message) {
  return codec::EqualIgnoringAsciiCase(message.subject, "HighWater mark") && message.body.empty() &&
         message.kludges.empty();
}

uint32_t MsgFileNumber(std::string_view name) {
  // The first dot counts, so "1.msg.bak" has the ending ".msg.bak" and is refused.
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot > 10 ||
      !codec::EqualIgnoringAsciiCase(name.substr(dot), ".msg")) {
    return 0;
  }
  return codec::WholeDecimal(name.substr(0, dot), 0xFFFFFFFF).value_or(0);
}

std::string ReadMsgFolder(const std::string& folder, uint32_t after, size_t most,
                          MsgFolderReading& reading) {
  reading = MsgFolderReading();
  std::vector<std::string> names;
  const std::string error = platform::ListDirectory(folder, kMaxMsgFolderNames, names);
  if (!error.empty()) return error;
  std::vector<std::pair<uint32_t, std::string>> numbered;
  for (std::string& name : names) {
    const uint32_t number = MsgFileNumber(name);
    // Names that are no message number 0, which is never above `after`, so they drop out here.
    if (number > after) numbered.emplace_back(number, std::move(name));
  }
  // "2.msg" and "2.MSG" side by side: both are read, in name order.
  std::sort(numbered.begin(), numbered.end());
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const auto& [number, name] : numbered) {
    // Only messages count towards `most`; skipped files and the high-water mark do not.
    if (reading.messages.size() == most) break;
    std::string bytes;
    const std::string path = dir + name;
    std::string why = platform::ReadWholeFile(path, kMaxMsgFileBytes, bytes);
    FtnMessage message;
    if (why.empty()) {
      why = ReadMsgBytes(bytes, message);
      if (!why.empty()) why = path + ": " + why;
    }
    if (!why.empty()) {
      reading.skipped.push_back(why);
      continue;
    }
    // The number is tested too: the same content in 2.msg is returned as a message.
    if (number == 1 && IsHighWaterMark(message)) continue;
    message.number = number;
    reading.messages.push_back(std::move(message));
  }
  return {};
}

}  // namespace door::ftn
