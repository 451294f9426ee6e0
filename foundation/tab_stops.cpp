/*
 * Finds stops by integer division for whole columns and by walking them for long doubles, where
 * column 8.5 lies between 8 and 16.
 */
#include "foundation/tab_stops.h"

namespace {

constexpr int32_t kTabStopStep = 8;
constexpr int32_t kLastTabStop = 248;

}  // namespace

int32_t NextTabStop(int32_t column) {
  if (column >= kLastTabStop) return column;
  // Division truncates toward zero, so column -9 would otherwise give stop 0.
  if (column < 0) return kTabStopStep;
  return (column / kTabStopStep + 1) * kTabStopStep;
}

long double NextTabStop(long double column) {
  for (int32_t stop = kTabStopStep; stop <= kLastTabStop; stop += kTabStopStep)
    if (stop > column) return stop;
  return column;
}

int32_t PreviousTabStop(int32_t column) {
  if (column <= kTabStopStep) return 0;
  if (column > kLastTabStop) return kLastTabStop;
  // Subtracting 1 keeps a stop from returning itself: 16 gives 15 / 8 * 8 = 8.
  return (column - 1) / kTabStopStep * kTabStopStep;
}

long double PreviousTabStop(long double column) {
  long double previous = 0;
  for (int32_t stop = kTabStopStep; stop <= kLastTabStop && stop < column; stop += kTabStopStep) previous = stop;
  return previous;
}
