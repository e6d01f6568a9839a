/*
 * Keeps one list of registrations for the whole process: what each is called, how it is reset and
 * which memory it covers. Building a GlobalReset or GlobalKept appends an entry through Add and
 * keeps its index, and Cover then adds one span per object to that entry. Resetting and lookup
 * walk the list in registration order.
 */
#include "door/platform/global_reset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace door::platform {
namespace {

struct Span {
  uintptr_t begin;
  uintptr_t end;
};

struct Entry {
  std::string name;
  void (*reset)() = nullptr;  // nullptr: kept
  std::vector<Span> spans;
};

Span SpanOf(const volatile void* object, size_t size) {
  const auto begin = reinterpret_cast<uintptr_t>(object);
  return Span{begin, begin + size};
}

// Made on first use, so a global registering during start-up, in whatever
// order the objects are initialised, always finds it.
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries = [] {
    std::vector<Entry> made;
    // Only the address and size of `entries` are used, as it is still being built here; this span
    // makes the list count as registered too.
    made.push_back(Entry{"the registry itself", nullptr, {SpanOf(&entries, sizeof entries)}});
    return made;
  }();
  return entries;
}

size_t Add(const char* name, void (*reset)(), const void* registration, size_t size) {
  std::vector<Entry>& entries = Entries();
  // The registration objects are globals too, holding nothing of the door's.
  entries.push_back(Entry{name, reset, {SpanOf(registration, size)}});
  // An index and not a pointer, since a later push_back may move the entries; it stays right
  // because entries are only appended.
  return entries.size() - 1;
}

}  // namespace

GlobalReset::GlobalReset(const char* name, void (*reset)())
    : entry_(Add(name, reset, this, sizeof *this)) {}

void GlobalReset::Cover(const volatile void* object, size_t size) {
  Entries()[entry_].spans.push_back(SpanOf(object, size));
}

GlobalKept::GlobalKept(const char* why) : entry_(Add(why, nullptr, this, sizeof *this)) {}

void GlobalKept::Cover(const volatile void* object, size_t size) {
  Entries()[entry_].spans.push_back(SpanOf(object, size));
}

void ResetGlobals() {
  for (const Entry& entry : Entries()) {
    if (entry.reset) entry.reset();
  }
}

bool ResetGlobal(std::string_view name) {
  bool found = false;
  for (const Entry& entry : Entries()) {
    // Goes on after a match, so entries that share a name are all reset.
    if (entry.name != name || !entry.reset) continue;
    entry.reset();
    found = true;
  }
  return found;
}

bool IsRegisteredGlobal(const volatile void* object, size_t size) {
  const Span wanted = SpanOf(object, size);
  for (const Entry& entry : Entries()) {
    for (const Span& span : entry.spans) {
      // A single span must hold the whole range: with a span from 100 to 104, asking about 100 to
      // 105 fails.
      if (span.begin <= wanted.begin && wanted.end <= span.end) return true;
    }
  }
  return false;
}

}  // namespace door::platform
