// The two generators' states and their one stepping rule.
#include "script/vm/random.h"

#include "foundation/times.h"

namespace {
constexpr int32_t kModulus = 2796203;
constexpr int32_t kMultiplier = 125;
// Both start here: a state of 0 would stay 0, and every draw with it.
constexpr int32_t kStartState = 100001;

int32_t mathState = kStartState;
int32_t secondState = kStartState;

long double Step(int32_t &state, int32_t seedRequest) {
  if (seedRequest < 0)
    state = HundredthsSinceMidnight();
  else if (seedRequest > 0)
    // In 64 bits: a large seed must not wrap into a negative state, which
    // would give negative "random" numbers from then on.
    state = static_cast<int32_t>(static_cast<int64_t>(seedRequest) * kMultiplier % kModulus);
  state = state * kMultiplier % kModulus;  // below 2,796,203 x 125: no overflow
  return static_cast<long double>(state) / kModulus;
}
}  // namespace

long double RandomNext(int32_t seedRequest) { return Step(mathState, seedRequest); }

long double RandomNextSecond(int32_t seedRequest) { return Step(secondState, seedRequest); }
