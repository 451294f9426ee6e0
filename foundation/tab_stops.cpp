#include "foundation/tab_stops.h"

namespace {

constexpr int32_t kTabStopStep = 8;
constexpr int32_t kLastTabStop = 248;

}  // namespace

int32_t NextTabStop(int32_t column) {
  if (column >= kLastTabStop) return column;
  if (column < 0) return kTabStopStep;
  return (column / kTabStopStep + 1) * kTabStopStep;
}

int32_t PreviousTabStop(int32_t column) {
  if (column <= kTabStopStep) return 0;
  if (column > kLastTabStop) return kLastTabStop;
  return (column - 1) / kTabStopStep * kTabStopStep;
}
