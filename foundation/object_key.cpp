// The comparison routine keyed collections take from `CIntKey`.
#include "foundation/object_key.h"

#include <cstring>

int32_t CompareIntKeys(const void *first, const void *second) {
  int32_t a = 0, b = 0;
  std::memcpy(&a, first, sizeof a);
  std::memcpy(&b, second, sizeof b);
  // Keys stay far from the limits (-300 to a few hundred), so the
  // difference cannot overflow.
  return a - b;
}
