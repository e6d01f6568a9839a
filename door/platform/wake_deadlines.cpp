#include "door/platform/wake_deadlines.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "door/platform/global_reset.h"

namespace door::platform {
namespace {

// Made on first use: a source made while the program starts up finds it
// whatever the order of initialisation.
std::vector<const WakeDeadline*>& Sources() {
  static std::vector<const WakeDeadline*> sources;
  return sources;
}
const GlobalKept sources_kept("the wait's sources of moments: each takes itself out as it ends",
                              Sources());

}  // namespace

WakeDeadline::WakeDeadline(std::function<double()> seconds_to_moment)
    : source_(std::move(seconds_to_moment)) {
  Sources().push_back(this);
}

WakeDeadline::~WakeDeadline() {
  std::erase(Sources(), this);
}

double WakeDeadline::SecondsToMoment() const {
  const double seconds = source_ ? source_() : kNoDeadline;
  // Past, or no number at all: nothing to wake for.
  return seconds > 0 ? seconds : kNoDeadline;
}

double SecondsToNextDeadline() {
  double earliest = kNoDeadline;
  for (const WakeDeadline* source : Sources())
    earliest = std::min(earliest, source->SecondsToMoment());
  return earliest;
}

}  // namespace door::platform
