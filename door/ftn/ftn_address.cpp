#include "door/ftn/ftn_address.h"

#include "door/codec/decimal.h"

namespace door::ftn {
namespace {

// Longest quoted piece of a refused text: enough to recognise it, and a
// megabyte of junk still gives a one-line reason.
constexpr size_t kQuotedBytes = 40;
// Network names are short words ("fidonet", "fsxnet"); longer is junk.
constexpr size_t kMaxDomainBytes = 32;

std::string Quoted(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text.substr(0, kQuotedBytes)) {
    // A control byte from a message would act on the sysop's terminal.
    shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  }
  if (text.size() > kQuotedBytes) shown += "...";
  return shown + "\"";
}

bool DomainByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || codec::IsDecimalDigit(c) || c == '-' ||
         c == '_';
}

// One number at `at`, moving past it; false (with `why`) when there is
// none or it is over 65535.
bool Number(std::string_view text, size_t& at, const char* what, uint16_t& value,
            std::string& why) {
  uint32_t number = 0;
  const size_t digits = codec::LeadingDecimal(text.substr(at), 0x10000, number);
  if (digits == 0) {
    why = std::string("no ") + what;
    return false;
  }
  if (number > 0xFFFF) {
    why = std::string(what) + " out of range 0-65535";
    return false;
  }
  at += digits;
  value = static_cast<uint16_t>(number);
  return true;
}

std::string Check(std::string_view text, FtnAddress& parsed) {
  std::string why;
  size_t at = 0;
  if (text.empty()) return "empty";
  if (!Number(text, at, "zone", parsed.zone, why)) return why;
  if (at == text.size() || text[at] != ':') {
    return text.find('/') != std::string_view::npos ? "no zone" : "no net/node";
  }
  ++at;
  if (at == text.size()) return "no net/node";
  if (!Number(text, at, "net", parsed.net, why)) return why;
  if (at == text.size() || text[at] != '/') return "no net/node";
  ++at;
  if (!Number(text, at, "node", parsed.node, why)) return why;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!Number(text, at, "point", parsed.point, why)) return why;
  }
  if (at < text.size() && text[at] == '@') {
    const std::string_view domain = text.substr(at + 1);
    if (domain.empty()) return "empty domain";
    size_t length = 0;
    while (length < domain.size() && DomainByte(domain[length])) ++length;
    if (length < domain.size()) return "junk in the domain";
    if (length > kMaxDomainBytes) return "domain longer than 32 bytes";
    parsed.domain = std::string(domain);
    at = text.size();
  }
  if (at != text.size()) return "trailing junk";
  return {};
}

}  // namespace

std::string ParseFtnAddress(std::string_view text, FtnAddress& address) {
  FtnAddress parsed;
  const std::string why = Check(text, parsed);
  if (!why.empty()) return Quoted(text) + ": " + why;
  address = parsed;
  return {};
}

std::string FtnAddressText(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

}  // namespace door::ftn
